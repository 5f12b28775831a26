/*
 * Holds the state behind the hex view (bytes, selection, caret, scroll position and undo history)
 * and changes it in response to keys, mouse, scrolling and commands. An input is turned into a
 * byte offset and digit, the selection is updated, the view is scrolled to show the target, and
 * the caret is placed last because its geometry depends on the scroll position. Layout is computed
 * lazily: setters only mark it stale, and code that reads it calls EnsureLayout first. Calls to
 * the host are guarded, so the state can change without one. Edits overwrite bytes in place and
 * never change the buffer length.
 */
#include "HexEditCore.h"

#include "AsciiText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fq::hexedit {

namespace {

// End and Home jump by this much: the whole buffer for anything up to 128 MiB.
constexpr int64_t kLongJump = 134217728;

// Takes a signed 64-bit value so callers can subtract freely: row 0 minus 1 arrives as -1 and
// becomes 0 instead of wrapping to a huge row.
uint32_t ClampToU32(int64_t value, uint32_t max) {
  if (value < 0) {
    return 0;
  }
  return value > int64_t{max} ? max : static_cast<uint32_t>(value);
}

}  // namespace

const HexEditCore::KeyBinding HexEditCore::kKeyTable[] = {
    {NavKey::kPageUp, &HexEditCore::OnPageUp}, {NavKey::kPageDown, &HexEditCore::OnPageDown},
    {NavKey::kUp, &HexEditCore::OnUp},         {NavKey::kDown, &HexEditCore::OnDown},
    {NavKey::kEnd, &HexEditCore::OnEnd},       {NavKey::kHome, &HexEditCore::OnHome},
    {NavKey::kLeft, &HexEditCore::OnLeft},     {NavKey::kRight, &HexEditCore::OnRight},
};

// Replaces the buffer with a copy of the source. Both history stacks must go with the old bytes,
// because Replay writes at recorded offsets without checking them against the length. A non-null
// source of length 0 still leaves a non-null, empty buffer.
void HexEditCore::AssignData(const uint8_t* source, uint32_t length) {
  selection_.ClearAll();
  wheelRemainder_ = 0;
  undo_.clear();
  redo_.clear();
  data_.reset();
  length_ = 0;
  if (source != nullptr) {
    data_.reset(new uint8_t[length]);
    if (length != 0) {
      std::memcpy(data_.get(), source, length);
    }
    length_ = length;
  }
  layoutDirty_ = true;
  Repaint();
  PositionCaret(0, true);
}

void HexEditCore::ShowAddressColumn(bool show) {
  settings_.showAddress = show;
  layoutDirty_ = true;
  if (host_ != nullptr) {
    PositionCaret(caretOffset_, caretHigh_);
    Repaint();
  }
}

void HexEditCore::SetAddressDigits(uint32_t digits) {
  // At least one digit is kept, so a request for 0 gives 1.
  settings_.addressDigits = std::clamp<uint32_t>(digits, 1, kMaxAddressDigits);
  layoutDirty_ = true;
  if (host_ != nullptr) {
    PositionCaret(caretOffset_, caretHigh_);
    Repaint();
  }
}

void HexEditCore::ShowCharColumn(bool show) {
  settings_.showChars = show;
  layoutDirty_ = true;
  if (host_ != nullptr) {
    PositionCaret(caretOffset_, caretHigh_);
    Repaint();
  }
}

// A length of 0 is stored as given; RowLength() turns it into 1 wherever it is used as a step or
// divisor.
void HexEditCore::SetRowLength(uint32_t bytes) {
  settings_.rowLength = std::min(bytes, kMaxRowLength);
  layoutDirty_ = true;
  if (host_ != nullptr) {
    PositionCaret(caretOffset_, caretHigh_);
    Repaint();
  }
}

uint32_t HexEditCore::RowLength() const {
  return settings_.rowLength == 0 ? 1 : settings_.rowLength;
}

// Without a host there is nothing to measure with, so the stale flag stays set and the layout is
// computed once a host is present.
void HexEditCore::ComputeLayout() {
  if (host_ == nullptr) {
    return;
  }
  layoutDirty_ = false;
  layout_ = fq::hexedit::ComputeLayout(settings_, host_->Measure(), length_);
  // A wider row or a shorter buffer can lower the limits, so the old scroll position is pulled
  // back inside them.
  topRow_ = std::min(topRow_, layout_.maxTopRow);
  horizontalOffset_ = std::min(horizontalOffset_, layout_.maxHorizontalOffset);
  host_->PostScrollSync();
}

void HexEditCore::Resized() {
  ComputeLayout();
  PositionCaret(caretOffset_, caretHigh_);
}

ScrollBarState HexEditCore::VerticalBar() {
  topRow_ = std::min(topRow_, layout_.maxTopRow);
  ScrollBarState bar;
  bar.visible = layout_.maxTopRow != 0;
  bar.page = layout_.fullRows;
  // The range counts the page itself, so the last reachable position is max - page + 1. With 10
  // full rows and a maxTopRow of 90, max is 99 and the top row stops at 90.
  bar.max = int64_t{layout_.fullRows} - 1 + layout_.maxTopRow;
  bar.position = topRow_;
  return bar;
}

ScrollBarState HexEditCore::HorizontalBar() {
  horizontalOffset_ = std::min(horizontalOffset_, layout_.maxHorizontalOffset);
  ScrollBarState bar;
  const int64_t width = layout_.text.Width();
  bar.visible = layout_.maxHorizontalOffset != 0;
  bar.page = width;
  bar.max = width - 1 + layout_.maxHorizontalOffset;
  bar.position = horizontalOffset_;
  return bar;
}

void HexEditCore::SetFocused(bool focused) {
  focused_ = focused;
  if (focused) {
    if (data_ != nullptr) {
      PositionCaret(caretOffset_, caretHigh_);
      Repaint();
    }
    return;
  }
  HideCaret();
  Repaint();
}

// Tells the host only when a caret was really showing, so repeated calls cause no extra
// notifications.
void HexEditCore::HideCaret() {
  if (caret_.shown) {
    caret_ = CaretGeometry{};
    if (host_ != nullptr) {
      host_->CaretChanged();
    }
  }
}

// Stores the logical caret, then works out whether and where it can be drawn. The offset is kept
// and reported even when the caret is hidden by lost focus or scrolling, so calling this again
// with the stored values after a scroll or layout change brings it back. It never scrolls; callers
// that need the caret visible use RevealRange first.
void HexEditCore::PositionCaret(uint32_t offset, bool highDigit) {
  caretOffset_ = offset;
  caretHigh_ = highDigit;
  if (host_ != nullptr) {
    host_->CaretOffsetSet();
  }
  if (!HasBytes()) {
    // Nothing to point at: a caret left over from earlier bytes would
    // otherwise stay on an empty view.
    HideCaret();
    return;
  }
  EnsureLayout();
  const Layout& l = layout_;
  const uint64_t r = l.bytesPerRow;
  const uint64_t firstShown = uint64_t{topRow_} * r;
  const uint64_t endShown = (uint64_t{topRow_} + l.visibleRows) * r;
  if (!focused_ || offset < firstShown || offset >= endShown) {
    HideCaret();
    return;
  }
  const auto row = static_cast<int32_t>((offset - firstShown) / r);
  const auto column = static_cast<int32_t>(offset % r);
  // A byte takes three character cells: high digit, low digit, blank. The low digit of column 2 is
  // therefore cell 7.
  int32_t x = l.text.left + l.addressWidth - static_cast<int32_t>(horizontalOffset_) +
              (3 * column + (highDigit ? 0 : 1)) * l.charWidth;
  const int32_t y = l.text.top + 1 + row * l.lineHeight;
  int32_t w = l.charWidth;
  // The caret may stick out two pixels past either side of the text; beyond that it is hidden, and
  // a partly covered one is cut to fit.
  if (!(x + w > l.text.left - 2 && x <= l.text.right)) {
    HideCaret();
    return;
  }
  // Cuts the left part and keeps the right edge. With text.left 10, a width of 8 and x = 5, the
  // caret becomes x = 8 and w = 5, still ending at 13.
  if (x < l.text.left - 2) {
    w = l.charWidth + 2 + (x - l.text.left);
    x = l.text.left - 2;
  }
  if (x + w > l.text.right + 2) {
    w = l.text.right + 2 - x;
  }
  // The last visible row may be cut off by the window, so it has its own height. One pixel is
  // taken off because y starts one below the top of the row.
  const int32_t h =
      (static_cast<uint32_t>(row) + 1 == l.visibleRows ? l.lastRowHeight : l.lineHeight) - 1;
  caret_ = CaretGeometry{true, x, y, w, h};
  if (host_ != nullptr) {
    host_->CaretChanged();
  }
}

// Maps a point to a byte and digit, clamping points outside the hex column to its nearest edge.
// Callers must have checked HasBytes(), since length_ - 1 would wrap on an empty buffer, and must
// have brought the layout up to date.
OffsetHit HexEditCore::PointToOffset(Point point) const {
  const Layout& l = layout_;
  const int32_t w = l.charWidth > 0 ? l.charWidth : 1;
  const int32_t h = l.lineHeight > 0 ? l.lineHeight : 1;
  // Adding half a character rounds to the nearest cell boundary: with a width of 8, a point 3
  // pixels into a high digit stays on it, while one 5 pixels in goes to the low digit.
  int64_t x = int64_t{point.x} + horizontalOffset_ - kTextInset + w / 2;
  int64_t y = int64_t{point.y} - l.text.top;
  const int64_t bottom = int64_t{l.visibleRows} * h;
  // The upper bound is included, so a point below the text lands on the row just after the last
  // visible one. A drag held there reaches into the next row.
  y = std::clamp<int64_t>(y, 0, bottom);
  x = std::clamp<int64_t>(x, l.addressWidth, int64_t{l.addressWidth} + l.hexWidth - 5);
  const int64_t k = (x - l.addressWidth) / w;
  OffsetHit hit;
  // Cell 0 of each group of three is the high digit; cells 1 and 2, the low digit and the blank,
  // both count as the low digit.
  hit.highDigit = k % 3 == 0;
  const uint64_t r = l.bytesPerRow == 0 ? 1 : l.bytesPerRow;
  const uint64_t offset =
      (uint64_t{topRow_} + static_cast<uint64_t>(y / h)) * r + static_cast<uint64_t>(k / 3);
  if (offset >= length_) {
    hit.offset = length_ - 1;
    hit.highDigit = false;
  } else {
    hit.offset = static_cast<uint32_t>(offset);
  }
  return hit;
}

// Neither clamps nor repaints: callers pass a row no greater than maxTopRow and redraw themselves.
void HexEditCore::SetTopRow(uint32_t row) {
  if (host_ != nullptr) {
    host_->SetVerticalBarPosition(row);
  }
  topRow_ = row;
}

// Scrolls as little as needed to show the inclusive range, counting only fully visible rows.
// Callers that pass repaint = false draw once themselves after placing the caret and selection.
void HexEditCore::RevealRange(uint32_t first, uint32_t last, bool repaint) {
  EnsureLayout();
  const Layout& l = layout_;
  const uint64_t r = l.bytesPerRow == 0 ? 1 : l.bytesPerRow;
  const uint64_t s = uint64_t{topRow_} * r;
  const uint64_t span = uint64_t{l.fullRows} * r;
  const uint64_t e = s + span;
  bool hasTarget = false;
  uint64_t target = 0;
  // The range already fills the view, so any scrolling would show no more of it.
  if (first <= s && last >= e) {
    hasTarget = false;
  } else if (uint64_t{last} - first > span) {
    hasTarget = true;
    // The range is longer than the view: if it starts at or above the top its end is shown,
    // otherwise its start.
    target = first <= s ? last + r - span : first;
  } else if (first < s) {
    hasTarget = true;
    target = first;
  } else if (last >= e) {
    hasTarget = true;
    // Puts the last byte's row at the bottom. With 16 bytes a row, 10 full rows and last = 200,
    // the target is 200 + 16 - 160 = 56, so row 3 goes on top and row 12, which holds byte 200, is
    // the last full row. The subtraction cannot wrap, as last is at least one span here.
    target = last + r - span;
  }
  if (hasTarget) {
    SetTopRow(static_cast<uint32_t>(std::min<uint64_t>(target / r, l.maxTopRow)));
  }

  const int64_t w = l.charWidth;
  const int64_t hoff = horizontalOffset_;
  const int64_t x1 = l.text.left + l.addressWidth + 3 * int64_t(first % r) * w - hoff;
  const int64_t x2 = l.text.left + l.addressWidth + (3 * int64_t(last % r) + 2) * w - hoff;
  // On different rows the last byte may sit in a column left of the first one, so the two edges
  // are sorted.
  const int64_t lo = std::min(x1, x2);
  const int64_t hi = std::max(x1, x2);
  bool moveHorizontally = false;
  int64_t newOffset = hoff;
  if (lo > l.text.left && hi >= l.text.right) {
    moveHorizontally = true;
    newOffset = hoff + (hi - l.text.right) + l.text.left;
  } else if (lo < l.text.left && hi < l.text.right) {
    moveHorizontally = true;
    newOffset = hoff - (l.text.left - lo);
  }
  if (moveHorizontally) {
    horizontalOffset_ = ClampToU32(newOffset, l.maxHorizontalOffset);
    if (host_ != nullptr) {
      host_->SetHorizontalBarPosition(horizontalOffset_);
    }
  }
  if (repaint) {
    Repaint();
  }
}

void HexEditCore::ApplyShift(uint32_t offset, bool shift) {
  if (!shift) {
    selection_.ClearAll();
  } else {
    selection_.ExtendTo(offset);
  }
}

// Scrolls before placing the caret, because PositionCaret hides a caret whose row is out of view.
// The offset is not checked here; callers pass one inside the buffer.
void HexEditCore::MoveCaretTo(uint32_t offset, bool highDigit, bool shift) {
  ApplyShift(offset, shift);
  RevealRange(offset, offset, true);
  PositionCaret(offset, highDigit);
}

// Moves the caret by whole bytes and stops at the buffer's ends. A step past the end lands on the
// low digit of the last byte, one before the start on the high digit of byte 0. With 100 bytes,
// moving 16 down from 95 gives 99.
void HexEditCore::StepCaret(int64_t delta, bool highDigit, bool shift) {
  if (!HasBytes()) {
    return;
  }
  if (!shift) {
    selection_.ClearAll();
  }
  int64_t p = caretOffset_;
  if (delta > 0) {
    if (p + delta < int64_t{length_}) {
      p += delta;
    } else {
      p = int64_t{length_} - 1;
      highDigit = false;
    }
  } else if (delta < 0) {
    if (-delta <= p) {
      p += delta;
    } else {
      p = 0;
      highDigit = true;
    }
  }
  const auto offset = static_cast<uint32_t>(p);
  if (shift) {
    selection_.ExtendTo(offset);
  }
  RevealRange(offset, offset, true);
  PositionCaret(offset, highDigit);
}

// The anchor has to be set before the handler moves the caret, so that a Shift selection starts
// from the old position. Later Shift moves find an anchor and keep it.
void HexEditCore::KeyDown(NavKey key, bool shift) {
  if (shift && !selection_.HasAnchor()) {
    selection_.SetAnchor(caretOffset_);
  }
  for (const KeyBinding& binding : kKeyTable) {
    if (binding.key == key) {
      (this->*binding.handler)(shift);
      return;
    }
  }
}

void HexEditCore::OnPageUp(bool shift) {
  EnsureLayout();
  // One row less than is visible, so that a row of the old page stays in sight as the caret moves
  // on.
  const int64_t rows = layout_.visibleRows > 0 ? int64_t{layout_.visibleRows} - 1 : 0;
  StepCaret(-rows * RowLength(), caretHigh_, shift);
}

void HexEditCore::OnPageDown(bool shift) {
  EnsureLayout();
  const int64_t rows = layout_.visibleRows > 0 ? int64_t{layout_.visibleRows} - 1 : 0;
  StepCaret(rows * RowLength(), caretHigh_, shift);
}

void HexEditCore::OnUp(bool shift) {
  // Widened before the minus sign; negating the unsigned row length would give a large positive
  // step.
  StepCaret(-int64_t{RowLength()}, caretHigh_, shift);
}

void HexEditCore::OnDown(bool shift) {
  StepCaret(RowLength(), caretHigh_, shift);
}

void HexEditCore::OnEnd(bool shift) {
  // Relies on StepCaret to stop at the last byte when the jump goes past it.
  StepCaret(kLongJump - 1, false, shift);
}

void HexEditCore::OnHome(bool shift) {
  if (!HasBytes()) {
    return;
  }
  const uint32_t p = caretOffset_ < kLongJump ? 0 : static_cast<uint32_t>(caretOffset_ - kLongJump);
  MoveCaretTo(p, true, shift);
}

// Moves by one digit: from low to high within a byte, then to the low digit of the byte before. At
// the first digit of the buffer it stays put but still applies the Shift rule.
void HexEditCore::OnLeft(bool shift) {
  if (!HasBytes()) {
    return;
  }
  if (!caretHigh_) {
    MoveCaretTo(caretOffset_, true, shift);
    return;
  }
  if (caretOffset_ == 0) {
    MoveCaretTo(0, true, shift);
    return;
  }
  MoveCaretTo(caretOffset_ - 1, false, shift);
}

// The mirror of OnLeft. On the low digit of the last byte StepCaret runs into the end and leaves
// the caret where it is.
void HexEditCore::OnRight(bool shift) {
  if (!caretHigh_) {
    StepCaret(1, true, shift);
    return;
  }
  if (!HasBytes()) {
    return;
  }
  MoveCaretTo(caretOffset_, false, shift);
}

// Overwrites one half of the caret's byte and moves to the next digit. Typing A then 5 on the high
// digit of 0x3C gives 0xAC, then 0xA5, with the caret on the next byte. Each digit is an undo step
// of its own. Returns false, with nothing changed, for other characters, an empty buffer or a
// locked editor.
bool HexEditCore::TypeHexDigit(uint32_t character, bool shift) {
  // Larger codes must be refused before the cast to char: 0x141 would be cut to 0x41 and pass as
  // 'A'.
  if (character >= 256 || !HasBytes() || editLock_) {
    return false;
  }
  const char c = platform::AsciiToLower(static_cast<char>(character));
  uint8_t value = 0;
  if (c >= 'a' && c <= 'f') {
    value = static_cast<uint8_t>(c - 'a' + 10);
  } else if (c >= '0' && c <= '9') {
    value = static_cast<uint8_t>(c - '0');
  } else {
    return false;
  }
  // The old byte and caret are saved before the write and the move below, as both overwrite them.
  EditStep step;
  step.offset = caretOffset_;
  step.caretBefore = caretOffset_;
  step.highBefore = caretHigh_;
  step.before.assign(1, data_[caretOffset_]);
  uint8_t& byte = data_[caretOffset_];
  if (!caretHigh_) {
    byte = static_cast<uint8_t>((byte & 0xF0) | value);
    StepCaret(1, true, shift);
  } else {
    byte = static_cast<uint8_t>((byte & 0x0F) | (value << 4));
    MoveCaretTo(caretOffset_, false, shift);
  }
  step.after.assign(1, byte);
  step.caretAfter = caretOffset_;
  step.highAfter = caretHigh_;
  Record(std::move(step));
  Repaint();
  if (host_ != nullptr) {
    host_->NotifyChanged();
  }
  return true;
}

// Places the caret and makes it the anchor that MouseMove extends from. The rectangle around the
// point is the distance the pointer must travel before a drag begins; for an odd size the extra
// pixel goes right and down, so width 5 at x = 100 spans 98 to 103.
void HexEditCore::MousePress(Point point, int32_t dragWidth, int32_t dragHeight) {
  if (!HasBytes()) {
    return;
  }
  EnsureLayout();
  const OffsetHit hit = PointToOffset(point);
  PositionCaret(hit.offset, hit.highDigit);
  dragThreshold_ =
      Rect{point.x - dragWidth / 2, point.y - dragHeight / 2,
           point.x + dragWidth / 2 + dragWidth % 2, point.y + dragHeight / 2 + dragHeight % 2};
  selection_.ClearStart();
  selection_.SetAnchor(caretOffset_);
}

void HexEditCore::DragTo(Point point) {
  const OffsetHit hit = PointToOffset(point);
  PositionCaret(hit.offset, hit.highDigit);
  selection_.ExtendTo(caretOffset_);
  Repaint();
}

void HexEditCore::MouseMove(Point point, bool leftButtonDown) {
  if (!leftButtonDown || !HasBytes() || !selection_.HasAnchor()) {
    return;
  }
  if (dragThreshold_.Contains(point.x, point.y)) {
    return;
  }
  // Once the drag has begun the threshold is dropped, so moving back near the press point still
  // changes the selection.
  dragThreshold_ = Rect{-1, -1, -1, -1};
  EnsureLayout();
  const Rect& c = layout_.text;
  if (c.Contains(point.x, point.y)) {
    if (autoScroll_.Stop() && host_ != nullptr) {
      host_->StopAutoScrollTimer();
    }
  } else {
    // Only leaving above or below starts the timer; to the left or right the direction stays 0 and
    // the drag just extends the selection.
    int32_t direction = 0;
    int32_t distance = 0;
    if (point.y < c.top) {
      direction = -1;
      distance = c.top - point.y;
    } else if (point.y > c.bottom) {
      direction = 1;
      distance = point.y - c.bottom;
    }
    if (direction != 0 && length_ != 0) {
      // Arm returns true only when the timer was not running, so further moves outside change the
      // pace without starting it twice. At 20 pixels the reload is 3, one row every four ticks.
      if (autoScroll_.Arm(direction, HexAutoScroll::ReloadFor(distance)) && host_ != nullptr) {
        host_->StartAutoScrollTimer();
      }
    }
    autoScroll_.Remember(point);
  }
  DragTo(point);
}

// Scrolls one row and repeats the drag at the remembered point, since a pointer held still sends
// no move events. The same point now falls on another row, which is what makes the selection grow.
void HexEditCore::AutoScrollTick() {
  if (!autoScroll_.running() || !HasBytes()) {
    return;
  }
  if (!autoScroll_.Tick()) {
    return;
  }
  EnsureLayout();
  const int64_t row = int64_t{topRow_} + autoScroll_.direction();
  SetTopRow(ClampToU32(row, layout_.maxTopRow));
  DragTo(autoScroll_.point());
}

void HexEditCore::MouseRelease() {
  if (autoScroll_.Stop() && host_ != nullptr) {
    host_->StopAutoScrollTimer();
  }
  Repaint();
}

void HexEditCore::DoubleClick(Point point) {
  if (!HasBytes()) {
    return;
  }
  EnsureLayout();
  const OffsetHit hit = PointToOffset(point);
  PositionCaret(hit.offset, hit.highDigit);
  selection_.Set(caretOffset_, caretOffset_);
  Repaint();
}

void HexEditCore::Wheel(int32_t delta) {
  EnsureLayout();
  // A change of direction drops the leftover, which would otherwise swallow part of the first
  // movement the other way.
  if ((delta < 0 && wheelRemainder_ > 0) || (delta > 0 && wheelRemainder_ < 0)) {
    wheelRemainder_ = 0;
  }
  // One wheel notch is 120 units. Smaller deltas add up: three of 50 make 150, which scrolls one
  // row up and leaves 30 for the next event.
  const int64_t total = int64_t{wheelRemainder_} + delta;
  const int64_t rows = -(total / 120);
  wheelRemainder_ = static_cast<int32_t>(total % 120);
  const uint32_t row = ClampToU32(int64_t{topRow_} + rows, layout_.maxTopRow);
  if (host_ != nullptr) {
    host_->SetVerticalBarPosition(row);
  }
  if (row != topRow_) {
    topRow_ = row;
    Repaint();
  }
  PositionCaret(caretOffset_, caretHigh_);
}

// A click inside the selection leaves it alone so that Copy can act on it; a click elsewhere
// clears it and moves the caret, which is where Paste then writes. Opened from the keyboard, the
// menu changes nothing.
void HexEditCore::PrepareContextMenu(Point point, bool fromKeyboard) {
  if (fromKeyboard || !HasBytes()) {
    return;
  }
  EnsureLayout();
  const OffsetHit hit = PointToOffset(point);
  if (selection_.Contains(hit.offset)) {
    return;
  }
  if (selection_.Exists()) {
    selection_.Clear();
    Repaint();
  }
  PositionCaret(hit.offset, true);
}

bool HexEditCore::CopySelection(ClipboardPayload* out) const {
  if (!selection_.Exists() || data_ == nullptr || selection_.end() >= length_ ||
      selection_.start() > selection_.end()) {
    return false;
  }
  *out = BuildClipboardPayload(data_.get(), selection_.start(), selection_.end(), RowLength());
  return true;
}

// Writes the block's bytes over existing ones, from the start of the selection or else from the
// caret. The selection's length does not limit the write; the end of the buffer does: 20 bytes
// pasted at offset 250 of 256 write 6.
void HexEditCore::Paste(const uint8_t* block, size_t size) {
  if (editLock_ || !HasBytes()) {
    return;
  }
  BinaryBlock decoded;
  if (!DecodeBinaryBlock(block, size, &decoded)) {
    return;
  }
  const uint32_t d = selection_.Exists() ? selection_.start() : caretOffset_;
  if (d >= length_) {
    return;
  }
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(decoded.usable, length_ - d));
  if (n == 0) {
    // An empty block writes nothing; caret and selection stay where they are.
    Repaint();
    return;
  }
  EditStep step;
  step.offset = d;
  step.caretBefore = caretOffset_;
  step.highBefore = caretHigh_;
  // Must be taken before the memcpy below, as these are the bytes Undo puts back.
  step.before.assign(data_.get() + d, data_.get() + d + n);
  step.after.assign(decoded.bytes, decoded.bytes + n);
  step.caretAfter = d + n - 1;
  step.highAfter = false;
  Record(std::move(step));
  std::memcpy(data_.get() + d, decoded.bytes, n);
  const uint32_t last = d + n - 1;
  // The pasted bytes become the selection, with the caret on the last one, matching the caretAfter
  // recorded for Redo.
  if (!selection_.Is(d, last)) {
    selection_.Set(std::min(d, length_ - 1), std::min(last, length_ - 1));
    RevealRange(selection_.start(), selection_.end(), false);
  }
  PositionCaret(last, false);
  Repaint();
  if (host_ != nullptr) {
    host_->NotifyChanged();
  }
}

void HexEditCore::SelectWhole() {
  if (!HasBytes() || selection_.Is(0, length_ - 1)) {
    return;
  }
  selection_.Set(0, length_ - 1);
  Repaint();
}

bool HexEditCore::CopySelectionAs(CopyFormat format, std::string* out) const {
  if (!selection_.Exists() || data_ == nullptr || selection_.end() >= length_ ||
      selection_.start() > selection_.end()) {
    return false;
  }
  *out = format == CopyFormat::kCArray
             ? FormatCArray(data_.get(), selection_.start(), selection_.end())
             : FormatHexText(data_.get(), selection_.start(), selection_.end());
  return true;
}

// Refuses an offset outside the buffer and leaves caret and selection as they were.
bool HexEditCore::GoTo(uint32_t offset) {
  if (!HasBytes() || offset >= length_) {
    return false;
  }
  selection_.ClearAll();
  MoveCaretTo(offset, true, false);
  Repaint();
  return true;
}

FindHit HexEditCore::Find(const std::vector<uint8_t>& pattern, bool forward) {
  // Remembered even when there are no bytes to search, so FindAgain can use it after data is
  // assigned.
  findPattern_ = pattern;
  if (!HasBytes()) {
    return {};
  }
  // Step off the match already selected so that repeating the search moves on.
  int64_t from = caretOffset_;
  if (selection_.Exists()) {
    // Signed, because searching backward from a match at offset 0 starts at -1.
    from = int64_t{selection_.start()} + (forward ? 1 : -1);
  }
  const FindHit hit = FindPattern(data_.get(), length_, pattern, from, forward);
  if (hit.found) {
    const auto last = static_cast<uint32_t>(hit.offset + pattern.size() - 1);
    // With no anchor left, the next Shift+arrow takes a new one at the match instead of extending
    // from an older position.
    selection_.ClearAnchor();
    selection_.Set(hit.offset, last);
    RevealRange(hit.offset, last, false);
    PositionCaret(hit.offset, true);
    Repaint();
  }
  return hit;
}

FindHit HexEditCore::FindAgain(bool forward) {
  if (findPattern_.empty()) {
    return {};
  }
  // Find assigns its argument to findPattern_, so it is given a separate copy and not a reference
  // to that member.
  const std::vector<uint8_t> pattern = findPattern_;
  return Find(pattern, forward);
}

// A new edit makes the undone steps invalid: their saved bytes and carets belong to a state that
// can no longer be reached.
void HexEditCore::Record(EditStep step) {
  redo_.clear();
  undo_.push_back(std::move(step));
}

// Writes one side of a step back and restores the caret that belongs to it. It needs at least one
// byte for the range end below; typing and Paste record no empty steps.
void HexEditCore::Replay(const EditStep& step, bool forward) {
  const std::vector<uint8_t>& bytes = forward ? step.after : step.before;
  std::memcpy(data_.get() + step.offset, bytes.data(), bytes.size());
  selection_.ClearAll();
  const uint32_t caret = forward ? step.caretAfter : step.caretBefore;
  RevealRange(step.offset, static_cast<uint32_t>(step.offset + bytes.size() - 1), false);
  // Done second so the caret wins when it and the changed bytes do not both fit, or when typing
  // had moved it on to the next row.
  RevealRange(caret, caret, false);
  PositionCaret(caret, forward ? step.highAfter : step.highBefore);
  Repaint();
  if (host_ != nullptr) {
    host_->NotifyChanged();
  }
}

// Takes the newest step off one stack, replays its old bytes and moves it to the other, so Redo
// can apply it again.
bool HexEditCore::Undo() {
  if (!CanUndo()) {
    return false;
  }
  EditStep step = std::move(undo_.back());
  undo_.pop_back();
  Replay(step, false);
  redo_.push_back(std::move(step));
  return true;
}

bool HexEditCore::Redo() {
  if (!CanRedo()) {
    return false;
  }
  EditStep step = std::move(redo_.back());
  redo_.pop_back();
  Replay(step, true);
  undo_.push_back(std::move(step));
  return true;
}

// Moves the view and leaves the caret's offset alone; PositionCaret then shows or hides it for the
// new top row.
void HexEditCore::ScrollVertical(ScrollRequest request, int64_t trackPosition) {
  if (data_ == nullptr) {
    return;
  }
  EnsureLayout();
  const int64_t top = topRow_;
  const int64_t page = layout_.fullRows;
  int64_t row = top;
  switch (request) {
    case ScrollRequest::kLineBack:
      row = top - 1;
      break;
    case ScrollRequest::kLineForward:
      row = top + 1;
      break;
    case ScrollRequest::kPageBack:
      row = top - page;
      break;
    case ScrollRequest::kPageForward:
      row = top + page;
      break;
    case ScrollRequest::kThumbTrack:
      row = trackPosition;
      break;
    // The end of a thumb drag needs no action, as kThumbTrack handles the positions.
    case ScrollRequest::kThumbPosition:
    case ScrollRequest::kOther:
      return;
  }
  const uint32_t newTop = ClampToU32(row, layout_.maxTopRow);
  if (host_ != nullptr) {
    host_->SetVerticalBarPosition(newTop);
  }
  if (newTop != topRow_) {
    topRow_ = newTop;
    Repaint();
  }
  PositionCaret(caretOffset_, caretHigh_);
}

// Works like ScrollVertical but in pixels: a line step is one character width and a page is the
// width of the text area.
void HexEditCore::ScrollHorizontal(ScrollRequest request, int64_t trackPosition) {
  if (data_ == nullptr) {
    return;
  }
  EnsureLayout();
  const int64_t offset = horizontalOffset_;
  const int64_t page = layout_.text.Width();
  int64_t value = offset;
  switch (request) {
    case ScrollRequest::kLineBack:
      value = offset - layout_.charWidth;
      break;
    case ScrollRequest::kLineForward:
      value = offset + layout_.charWidth;
      break;
    case ScrollRequest::kPageBack:
      value = offset - page;
      break;
    case ScrollRequest::kPageForward:
      value = offset + page;
      break;
    case ScrollRequest::kThumbTrack:
      value = trackPosition;
      break;
    case ScrollRequest::kThumbPosition:
    case ScrollRequest::kOther:
      return;
  }
  const uint32_t newOffset = ClampToU32(value, layout_.maxHorizontalOffset);
  if (host_ != nullptr) {
    host_->SetHorizontalBarPosition(newOffset);
  }
  if (newOffset != horizontalOffset_) {
    horizontalOffset_ = newOffset;
    Repaint();
    PositionCaret(caretOffset_, caretHigh_);
  }
}

void HexEditCore::Repaint() {
  if (host_ != nullptr) {
    host_->Repaint();
  }
}

}  // namespace fq::hexedit
