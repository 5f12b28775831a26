#pragma once

#include <algorithm>
#include <cstdint>

namespace fq::hexedit {

// The inclusive byte range [start, end] and the anchor a selection grows
// from. Either end (or the anchor) at all ones means "none"; a selection
// exists only when both ends are set.
class HexSelection {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  bool Exists() const { return start_ != kNone && end_ != kNone; }
  uint32_t start() const { return start_; }
  uint32_t end() const { return end_; }
  bool Contains(uint32_t offset) const { return Exists() && offset >= start_ && offset <= end_; }
  bool Is(uint32_t start, uint32_t end) const { return start_ == start && end_ == end; }

  void Set(uint32_t start, uint32_t end) {
    start_ = start;
    end_ = end;
  }
  void Clear() { start_ = end_ = kNone; }
  // A button press drops only the start: enough to end the selection.
  void ClearStart() { start_ = kNone; }

  bool HasAnchor() const { return anchor_ != kNone; }
  uint32_t anchor() const { return anchor_; }
  void SetAnchor(uint32_t offset) { anchor_ = offset; }
  void ClearAnchor() { anchor_ = kNone; }

  // Selects from the anchor to `offset`, in whichever order; no-op without
  // an anchor.
  void ExtendTo(uint32_t offset) {
    if (HasAnchor()) {
      Set(std::min(anchor_, offset), std::max(anchor_, offset));
    }
  }
  void ClearAll() {
    Clear();
    ClearAnchor();
  }

 private:
  uint32_t start_ = kNone;
  uint32_t end_ = kNone;
  uint32_t anchor_ = kNone;
};

}  // namespace fq::hexedit
