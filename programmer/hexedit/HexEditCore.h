#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HexAutoScroll.h"
#include "HexClipboardData.h"
#include "HexLayout.h"
#include "HexSearch.h"
#include "HexSelection.h"

namespace fq::hexedit {

// What the core needs from the window that shows it. Every call is a request
// the window carries out at once, except PostScrollSync, which must run the
// scroll-bar update later, after the current event has been handled.
class HexEditHost {
 public:
  virtual ~HexEditHost() = default;
  virtual ViewMetrics Measure() = 0;
  virtual void Repaint() = 0;
  virtual void PostScrollSync() = 0;
  virtual void SetVerticalBarPosition(uint32_t topRow) = 0;
  virtual void SetHorizontalBarPosition(uint32_t offset) = 0;
  virtual void NotifyChanged() = 0;
  virtual void StartAutoScrollTimer() = 0;
  virtual void StopAutoScrollTimer() = 0;
  // The block caret moved, changed size or was hidden.
  virtual void CaretChanged() = 0;
  // The caret offset was set, whether or not the caret is drawn.
  virtual void CaretOffsetSet() {}
};

// Block caret in client coordinates; drawn only when `shown`.
struct CaretGeometry {
  bool shown = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

enum class CopyFormat { kCArray, kHexText };

struct OffsetHit {
  uint32_t offset = 0;
  bool highDigit = true;
};

// Caret keys; Tab and the Ctrl shortcuts are handled before they get here.
enum class NavKey { kPageUp, kPageDown, kUp, kDown, kEnd, kHome, kLeft, kRight, kOther };

// Scroll-bar requests in the platform's terms.
enum class ScrollRequest {
  kLineBack,
  kLineForward,
  kPageBack,
  kPageForward,
  kThumbTrack,
  kThumbPosition,
  kOther
};

// One scroll bar as the platform sets it: positions min..max, of which
// `page` are in view at once.
struct ScrollBarState {
  bool visible = false;
  int64_t min = 0;
  int64_t max = 0;
  int64_t page = 0;
  int64_t position = 0;
};

// The byte viewer/editor without any toolkit: owns a copy of the bytes, the
// layout, the caret, the selection and the scroll position, and turns input
// (already decoded into offsets, keys and pixel points) into changes of that
// state plus requests to the host. Guarantees: the buffer's length never
// changes through editing; while there are bytes the caret offset is below
// the length; no operation reads or writes outside the buffer, also for an
// empty buffer or a malformed clipboard block.
class HexEditCore {
 public:
  static constexpr uint32_t kNone = HexSelection::kNone;

  explicit HexEditCore(HexEditHost* host = nullptr) : host_(host) {}
  HexEditCore(const HexEditCore&) = delete;
  HexEditCore& operator=(const HexEditCore&) = delete;

  // Without a host the core behaves as a control whose window does not
  // exist yet: nothing is repainted or notified.
  void SetHost(HexEditHost* host) { host_ = host; }

  // Copies `length` bytes; null clears the buffer. Selection and anchor are
  // dropped, the undo and redo steps forgotten and the caret goes to offset
  // 0; the scroll position is only clamped, at the next layout.
  void AssignData(const uint8_t* source, uint32_t length);
  const uint8_t* data() const { return data_.get(); }
  uint32_t length() const { return length_; }
  // Bytes to show, move over and edit: a non-null, non-empty buffer.
  bool HasBytes() const { return data_ != nullptr && length_ != 0; }

  void ShowAddressColumn(bool show);
  void SetAddressDigits(uint32_t digits);
  void ShowCharColumn(bool show);
  void SetRowLength(uint32_t bytes);
  const LayoutSettings& settings() const { return settings_; }
  void SetEditLock(bool locked) { editLock_ = locked; }
  bool editLock() const { return editLock_; }

  // A font change: the next paint or caret placement recomputes the layout.
  void MarkLayoutDirty() { layoutDirty_ = true; }
  bool layoutDirty() const { return layoutDirty_; }
  void ComputeLayout();
  void EnsureLayout() {
    if (layoutDirty_) {
      ComputeLayout();
    }
  }
  const Layout& layout() const { return layout_; }
  // The client area changed size.
  void Resized();
  // Scroll-bar values for the current layout; lowers the scroll position to
  // its maximum first.
  ScrollBarState VerticalBar();
  ScrollBarState HorizontalBar();

  uint32_t topRow() const { return topRow_; }
  uint32_t horizontalOffset() const { return horizontalOffset_; }
  uint32_t caretOffset() const { return caretOffset_; }
  bool caretOnHighDigit() const { return caretHigh_; }
  const CaretGeometry& caret() const { return caret_; }
  const HexSelection& selection() const { return selection_; }
  const HexAutoScroll& autoScroll() const { return autoScroll_; }
  bool focused() const { return focused_; }

  void SetFocused(bool focused);

  void PositionCaret(uint32_t offset, bool highDigit);
  OffsetHit PointToOffset(Point point) const;
  void RevealRange(uint32_t first, uint32_t last, bool repaint);
  void StepCaret(int64_t delta, bool highDigit, bool shift);
  void KeyDown(NavKey key, bool shift);
  // True when the character was a hex digit and changed a byte.
  bool TypeHexDigit(uint32_t character, bool shift);

  void MousePress(Point point, int32_t dragWidth, int32_t dragHeight);
  void MouseMove(Point point, bool leftButtonDown);
  void MouseRelease();
  void DoubleClick(Point point);
  void AutoScrollTick();
  // One row per 120 of the deltas added up; the remainder waits for the
  // next event in the same direction.
  void Wheel(int32_t delta);
  // Caret and selection before the context menu opens at `point`.
  void PrepareContextMenu(Point point, bool fromKeyboard);

  // False (and `out` untouched) without a selection.
  bool CopySelection(ClipboardPayload* out) const;
  // Writes a "BinaryData" block at the selection start or the caret.
  void Paste(const uint8_t* block, size_t size);
  void SelectWhole();
  // The selection as text in `format`; false (and `out` untouched) without
  // a selection.
  bool CopySelectionAs(CopyFormat format, std::string* out) const;

  // Caret to `offset` (high digit), selection dropped, offset brought into
  // view. False, with nothing changed, when the offset is not in the buffer.
  bool GoTo(uint32_t offset);

  // Selects and reveals the next match of `pattern` after the current one
  // (or from the caret without a selection), going round the buffer's ends;
  // the pattern is kept for FindAgain. Nothing moves when not found.
  FindHit Find(const std::vector<uint8_t>& pattern, bool forward);
  // Find with the last pattern; not found when there was none.
  FindHit FindAgain(bool forward);
  const std::vector<uint8_t>& findPattern() const { return findPattern_; }

  // Every typed digit is one step, every paste another: typing is not
  // merged, so Undo takes back exactly what the last key or paste did.
  // Both refuse (false) under the edit lock or with nothing to take back.
  bool CanUndo() const { return !undo_.empty() && !editLock_; }
  bool CanRedo() const { return !redo_.empty() && !editLock_; }
  bool Undo();
  bool Redo();

  void ScrollVertical(ScrollRequest request, int64_t trackPosition);
  void ScrollHorizontal(ScrollRequest request, int64_t trackPosition);

 private:
  // One edit: the bytes at `offset` before and after it, and where the
  // caret stood on either side.
  struct EditStep {
    uint32_t offset = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    uint32_t caretBefore = 0;
    bool highBefore = true;
    uint32_t caretAfter = 0;
    bool highAfter = true;
  };

  using KeyHandler = void (HexEditCore::*)(bool shift);
  struct KeyBinding {
    NavKey key;
    KeyHandler handler;
  };
  static const KeyBinding kKeyTable[];

  void OnPageUp(bool shift);
  void OnPageDown(bool shift);
  void OnUp(bool shift);
  void OnDown(bool shift);
  void OnEnd(bool shift);
  void OnHome(bool shift);
  void OnLeft(bool shift);
  void OnRight(bool shift);

  void ApplyShift(uint32_t offset, bool shift);
  void MoveCaretTo(uint32_t offset, bool highDigit, bool shift);
  uint32_t RowLength() const;
  void HideCaret();
  void SetTopRow(uint32_t row);
  void DragTo(Point point);
  void Repaint();
  void Record(EditStep step);
  // Writes one side of a step back and puts the caret where it stood.
  void Replay(const EditStep& step, bool forward);

  HexEditHost* host_;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t length_ = 0;
  LayoutSettings settings_;
  Layout layout_;
  bool layoutDirty_ = true;
  bool editLock_ = false;
  bool focused_ = false;

  uint32_t topRow_ = 0;
  // Wheel steps not yet worth a row: fine-resolution wheels send less than
  // 120 per event. Reset when the direction turns.
  int32_t wheelRemainder_ = 0;
  uint32_t horizontalOffset_ = 0;
  uint32_t caretOffset_ = 0;
  bool caretHigh_ = true;
  CaretGeometry caret_;
  HexSelection selection_;

  // Moves inside this rectangle around the last press do not select yet;
  // all -1 once the pointer has left it.
  Rect dragThreshold_;
  HexAutoScroll autoScroll_;

  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
  std::vector<uint8_t> findPattern_;
};

}  // namespace fq::hexedit
