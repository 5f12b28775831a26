/*
 * Drives the hex editor core without a real window: a fake host supplies the window measurements
 * and counts the calls made back to it. The fixture loads a known byte pattern, then each test
 * feeds keys, mouse points, scroll requests, wheel turns or pastes and reads back bytes, caret,
 * selection and scroll position. The core lives through a whole test, so later steps and table
 * rows often start from the state left by earlier ones. Pixel values follow from the fixture's
 * fixed cell size and client area, and have to be worked out again if either changes.
 */
#include "FakeHexHost.h"
#include "HexEditCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fq::hexedit {
namespace {

// Cell 8 x 16, client 600 x 200: text rectangle (5,5)-(595,195), 11 full rows
// plus a 14-pixel partial row; with 6 address digits the hex column starts at
// x = 5 + 53.
class HexEditCoreTest : public testing::Test {
 protected:
  // Sets the layout options first, then the data and focus, and lets Resized apply the host's
  // current metrics; a test that wants another window size changes the metrics before this call or
  // calls Resized again. The pattern i * 7 gives different values in the first 256 bytes, so a
  // byte read from a wrong offset shows up in short buffers.
  void Load(uint32_t length, bool focused = true) {
    bytes_.resize(length);
    for (uint32_t i = 0; i < length; ++i) {
      bytes_[i] = static_cast<uint8_t>(i * 7);
    }
    core_.SetRowLength(16);
    core_.SetAddressDigits(6);
    core_.ShowAddressColumn(true);
    core_.ShowCharColumn(true);
    core_.AssignData(bytes_.data(), length);
    core_.SetFocused(focused);
    core_.Resized();
  }
  // Client point over the high digit of byte column `column` in visible row `row`.
  static Point Cell(int row, int column) { return Point{58 + 24 * column + 1, 5 + 16 * row + 3}; }

  // Takes a snapshot by value, so a test can compare the contents before and after an edit.
  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(core_.data(), core_.data() + core_.length());
  }
  // Goes through the same thumb request as a user's drag, so the row is limited to the maximum top
  // row.
  void ScrollTo(uint32_t row) { core_.ScrollVertical(ScrollRequest::kThumbTrack, row); }

  // The host is declared before the core, which gets its address: members are built in this order
  // and destroyed in reverse, so the host outlives the core. The vector keeps the loaded bytes
  // unchanged, because the core edits its own copy, and serves as the reference for later
  // comparisons.
  FakeHexHost host_;
  HexEditCore core_{&host_};
  std::vector<uint8_t> bytes_;
};

// Changing the source after the call must not show in the core, which proves that the bytes were
// copied. Old selection and caret offsets could lie past the end of a shorter buffer, so both are
// reset.
TEST_F(HexEditCoreTest, AssignDataCopiesAndResetsCaretAndSelection) {
  Load(20);
  core_.SelectWhole();
  core_.PositionCaret(7, false);
  std::vector<uint8_t> other{1, 2, 3};
  core_.AssignData(other.data(), 3);
  other[0] = 99;
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_NE(core_.data(), other.data());
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_FALSE(core_.selection().HasAnchor());
  EXPECT_EQ(core_.caretOffset(), 0u);
  EXPECT_TRUE(core_.caretOnHighDigit());

  core_.AssignData(nullptr, 0);
  EXPECT_EQ(core_.data(), nullptr);
  EXPECT_EQ(core_.length(), 0u);
  EXPECT_FALSE(core_.caret().shown);
}

TEST_F(HexEditCoreTest, ScrollBarsFollowTheLayout) {
  Load(1600);
  ScrollBarState v = core_.VerticalBar();
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.page, 11);
  // 1600 bytes make 100 rows, of which 11 fit, so the top row goes up to 89. The bar's range ends
  // at page - 1 + 89 = 99, because a scroll bar's thumb reaches at most max - page + 1.
  EXPECT_EQ(v.max, 11 - 1 + 89);
  EXPECT_FALSE(core_.HorizontalBar().visible);

  host_.metrics.clientWidth = 300;
  core_.Resized();
  const ScrollBarState h = core_.HorizontalBar();
  EXPECT_TRUE(h.visible);
  EXPECT_EQ(h.page, 290);
  // The text area is 290 pixels wide (300 less 5 on either side) and the content 562, leaving 272
  // to scroll.
  EXPECT_EQ(h.max, 290 - 1 + 272);

  Load(20);
  host_.metrics.clientWidth = 600;
  core_.Resized();
  EXPECT_FALSE(core_.VerticalBar().visible);
  EXPECT_FALSE(core_.HorizontalBar().visible);
  EXPECT_GT(host_.syncPosts, 0);
}

// A top row that was valid can end up past the new maximum when more rows fit or fewer exist. It
// is then lowered to that maximum; a top row still within range stays.
TEST_F(HexEditCoreTest, GrowingTheWindowOrShorterDataLowersTheTopRow) {
  Load(1600);
  ScrollTo(89);
  EXPECT_EQ(core_.topRow(), 89u);
  host_.metrics.clientHeight = 330;  // 20 full rows: maximum top row 80
  core_.Resized();
  EXPECT_EQ(core_.layout().maxTopRow, 80u);
  EXPECT_EQ(core_.topRow(), 80u);

  ScrollTo(30);
  std::vector<uint8_t> shorter(800);  // 50 rows: maximum top row 30
  core_.AssignData(shorter.data(), 800);
  // AssignData only leaves the layout to be redone, so it is brought up to date before the top row
  // is read.
  core_.EnsureLayout();
  EXPECT_EQ(core_.topRow(), 30u);
  std::vector<uint8_t> shortest(500);  // 32 rows: maximum top row 12
  core_.AssignData(shortest.data(), 500);
  core_.EnsureLayout();
  EXPECT_EQ(core_.topRow(), 12u);
}

// A digit's x is 58 + 8 * (3 * column + digit), and y is 6 + 16 * row. Offset 191 is row 11,
// column 15, low digit: x = 58 + 46 * 8 and y = 182, where only 13 pixels remain above the text
// bottom at 195. Offset 192 is in row 12 and stays hidden, since placing the caret this way does
// not scroll.
TEST_F(HexEditCoreTest, CaretGeometry) {
  Load(1600);
  struct Case {
    uint32_t offset;
    bool high;
    bool shown;
    int32_t x, y, w, h;
  };
  const Case cases[] = {
      {0, true, true, 58, 6, 8, 15},
      {17, true, true, 82, 22, 8, 15},
      {17, false, true, 90, 22, 8, 15},
      {191, false, true, 58 + 46 * 8, 6 + 11 * 16, 8, 13},  // partial bottom row
      {192, true, false, 0, 0, 0, 0},                       // below the view
  };
  for (const Case& c : cases) {
    core_.PositionCaret(c.offset, c.high);
    const CaretGeometry& g = core_.caret();
    EXPECT_EQ(g.shown, c.shown) << c.offset;
    if (c.shown) {
      EXPECT_EQ(g.x, c.x) << c.offset;
      EXPECT_EQ(g.y, c.y) << c.offset;
      EXPECT_EQ(g.width, c.w) << c.offset;
      EXPECT_EQ(g.height, c.h) << c.offset;
    }
  }

  // Without focus the caret stays hidden, even at an offset that is in view.
  core_.SetFocused(false);
  core_.PositionCaret(0, true);
  EXPECT_FALSE(core_.caret().shown);
}

// The caret may reach two pixels beyond the text on either side, so its limits here are 3 and 297.
// Clipping on the left moves x and shortens the width by the same amount, which keeps the right
// edge: from 2 with width 8 to 3 with width 7, both ending at 10.
TEST_F(HexEditCoreTest, CaretIsClippedAtTheTextEdges) {
  host_.metrics.clientWidth = 300;  // text rectangle 5..295, content 562 wide
  Load(64);
  // Byte column 1 high digit sits at 58 + 24 = 82; scrolled 80 it is 2,
  // three pixels left of the text edge minus 2.
  core_.ScrollHorizontal(ScrollRequest::kThumbTrack, 80);
  core_.PositionCaret(1, true);
  EXPECT_TRUE(core_.caret().shown);
  EXPECT_EQ(core_.caret().x, 3);
  EXPECT_EQ(core_.caret().width, 8 + 2 + (2 - 5));
  core_.PositionCaret(0, true);  // wholly left of the text
  EXPECT_FALSE(core_.caret().shown);

  core_.ScrollHorizontal(ScrollRequest::kThumbTrack, 0);
  core_.PositionCaret(10, true);  // x = 58 + 240 = 298: right of 295
  EXPECT_FALSE(core_.caret().shown);
  core_.ScrollHorizontal(ScrollRequest::kThumbTrack, 6);
  core_.PositionCaret(10, true);  // x = 292 and 8 wide: cut at 297
  EXPECT_TRUE(core_.caret().shown);
  EXPECT_EQ(core_.caret().x, 292);
  EXPECT_EQ(core_.caret().width, 5);
}

// The horizontal position is rounded to the nearest digit cell: x = 61 gives (3 + 4) / 8 = 0 and x
// = 62 gives (4 + 4) / 8 = 1. Points outside the hex column or the rows are pulled to the nearest
// byte, so a drag that leaves the text still yields a usable offset.
TEST_F(HexEditCoreTest, PointToOffset) {
  Load(40);
  struct Case {
    Point point;
    uint32_t offset;
    bool high;
  };
  const Case cases[] = {
      {{60, 8}, 0, true},       // first digit of byte 0
      {{66, 8}, 0, false},      // second digit (half cell rounds on)
      {{61, 8}, 0, true},       // left half of the first digit
      {{62, 8}, 0, false},      // right half counts for the next digit
      {{82, 24}, 17, true},     // row 1, column 1
      {{10, 24}, 16, true},     // address column: row's first byte
      {{500, 24}, 31, false},   // character column: row's last byte
      {{60, -40}, 0, true},     // above the text: first row
      {{82, 40}, 33, true},     // row 2
      {{82, 60}, 39, false},    // past the data: last byte, low digit
      {{82, 1000}, 39, false},  // far below
  };
  for (const Case& c : cases) {
    const OffsetHit hit = core_.PointToOffset(c.point);
    EXPECT_EQ(hit.offset, c.offset) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hit.highDigit, c.high) << c.point.x << "," << c.point.y;
  }
}

// Only the 11 full rows count as visible, not the partial one at the bottom. Offset 176 is in row
// 11, so the top row has to move from 0 to 1.
TEST_F(HexEditCoreTest, RevealRangeScrollsOnlyAsFarAsNeeded) {
  Load(1600);
  struct Case {
    uint32_t top;
    uint32_t first, last;
    uint32_t newTop;
  };
  const Case cases[] = {
      {0, 20, 20, 0},       // in view
      {0, 176, 176, 1},     // one below the full rows
      {10, 20, 20, 1},      // above
      {10, 0, 1599, 10},    // covers the view
      {0, 100, 1000, 6},    // taller than the view: its first row on top
      {50, 100, 1000, 50},  // covers the view from above and below
      {0, 1599, 1599, 89},  // clamped to the maximum
  };
  for (const Case& c : cases) {
    ScrollTo(c.top);
    // For 100 to 1000 the rows are 6 to 62. From top row 0 the range does not fill the view, so
    // row 6 goes on top; from top row 50 it does, so nothing moves.
    core_.RevealRange(c.first, c.last, false);
    EXPECT_EQ(core_.topRow(), c.newTop) << c.first << ".." << c.last << " from " << c.top;
  }
}

TEST_F(HexEditCoreTest, RevealRangeScrollsSideways) {
  host_.metrics.clientWidth = 300;
  Load(64);
  core_.RevealRange(15, 15, false);  // hi = 58 + 47*8 = 434 past 295
  // Byte 15 ends at 434, which is 139 past the right edge, and 5 more pixels of margin give an
  // offset of 144.
  EXPECT_EQ(core_.horizontalOffset(), 434u - 295u + 5u);
  core_.RevealRange(0, 0, false);  // lo = 58 - 144: byte 0 comes back to x = 5
  // Byte 0 starts at 58 unscrolled, so an offset of 53 puts it exactly at the left text edge, 5.
  EXPECT_EQ(core_.horizontalOffset(), 53u);
  ASSERT_FALSE(host_.horizontalPositions.empty());
  EXPECT_EQ(host_.horizontalPositions.back(), 53u);
  core_.RevealRange(3, 3, false);  // in view: no change
  EXPECT_EQ(core_.horizontalOffset(), 53u);
}

// Left and Right step by digit, so a byte takes two presses. Up and Down past the first or last
// row do not keep the column but go to the very first or very last digit. A page is 11 full rows,
// or 176 bytes: 300 - 176 = 124.
TEST_F(HexEditCoreTest, CaretKeys) {
  Load(1600);
  struct Case {
    const char* name;
    uint32_t offset;
    bool high;
    NavKey key;
    uint32_t wantOffset;
    bool wantHigh;
  };
  const Case cases[] = {
      {"left at 0 stays", 0, true, NavKey::kLeft, 0, true},
      {"left from high", 5, true, NavKey::kLeft, 4, false},
      {"left from low", 5, false, NavKey::kLeft, 5, true},
      {"right from high", 5, true, NavKey::kRight, 5, false},
      {"right from low", 5, false, NavKey::kRight, 6, true},
      {"right at the last low digit", 1599, false, NavKey::kRight, 1599, false},
      {"up in the first row", 3, false, NavKey::kUp, 0, true},
      {"down in the last row", 1595, true, NavKey::kDown, 1599, false},
      {"page down", 0, true, NavKey::kPageDown, 176, true},
      {"page up", 300, false, NavKey::kPageUp, 124, false},
      {"end", 7, true, NavKey::kEnd, 1599, false},
      {"home", 700, false, NavKey::kHome, 0, true},
      {"other key", 9, false, NavKey::kOther, 9, false},
  };
  for (const Case& c : cases) {
    // Sets offset and digit anew for each row of the table, so no case depends on where the key
    // before it left the caret.
    core_.PositionCaret(c.offset, c.high);
    core_.KeyDown(c.key, false);
    EXPECT_EQ(core_.caretOffset(), c.wantOffset) << c.name;
    EXPECT_EQ(core_.caretOnHighDigit(), c.wantHigh) << c.name;
  }
}

TEST_F(HexEditCoreTest, DownFromTheLastFullRowScrollsOneRow) {
  Load(1600);
  core_.PositionCaret(160, true);  // column 0 of row 10, the last full row
  core_.KeyDown(NavKey::kDown, false);
  EXPECT_EQ(core_.caretOffset(), 176u);
  EXPECT_EQ(core_.topRow(), 1u);
  // The caret stays on the same screen line, the eleventh, because the view moved down along with
  // it.
  EXPECT_EQ(core_.caret().y, 6 + 10 * 16);
  ASSERT_FALSE(host_.verticalPositions.empty());
  EXPECT_EQ(host_.verticalPositions.back(), 1u);
}

// The selection runs between the anchor's byte and the caret's byte, both included, whichever
// digit the caret is on. So the first Shift+Right selects byte 5 although the caret has not left
// it, and going left past the anchor keeps byte 5 in the range.
TEST_F(HexEditCoreTest, ShiftRightTwiceSelectsFromTheAnchor) {
  Load(64);
  core_.PositionCaret(5, true);
  core_.KeyDown(NavKey::kRight, true);
  EXPECT_TRUE(core_.selection().Is(5, 5));
  EXPECT_EQ(core_.caretOffset(), 5u);
  EXPECT_FALSE(core_.caretOnHighDigit());
  core_.KeyDown(NavKey::kRight, true);
  EXPECT_TRUE(core_.selection().Is(5, 6));
  EXPECT_EQ(core_.caretOffset(), 6u);
  EXPECT_TRUE(core_.caretOnHighDigit());

  core_.KeyDown(NavKey::kLeft, true);  // back onto 5's low digit
  EXPECT_TRUE(core_.selection().Is(5, 5));
  core_.KeyDown(NavKey::kLeft, true);
  core_.KeyDown(NavKey::kLeft, true);  // 4's low digit: the range turns round
  EXPECT_TRUE(core_.selection().Is(4, 5));

  // A move without Shift drops the anchor as well as the range, so a later Shift move starts from
  // a new place.
  core_.KeyDown(NavKey::kRight, false);
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_FALSE(core_.selection().HasAnchor());
}

// A digit replaces only the half of the byte under the caret and then moves on by one digit: 0x00
// becomes 0xA0, then 0xA5. Each accepted digit reports one change; refused characters report none.
TEST_F(HexEditCoreTest, TypingOverwritesNibblesAndNotifies) {
  Load(20);
  core_.PositionCaret(0, true);
  EXPECT_TRUE(core_.TypeHexDigit('a', false));
  EXPECT_EQ(core_.data()[0], 0xA0);
  EXPECT_FALSE(core_.caretOnHighDigit());
  EXPECT_TRUE(core_.TypeHexDigit('5', false));
  EXPECT_EQ(core_.data()[0], 0xA5);
  EXPECT_EQ(core_.caretOffset(), 1u);
  EXPECT_TRUE(core_.caretOnHighDigit());
  EXPECT_EQ(host_.changes, 2);

  EXPECT_TRUE(core_.TypeHexDigit('F', false));  // upper case counts too
  EXPECT_EQ(core_.data()[1] >> 4, 0xF);
  // The last value is 0x131. Cut to eight bits it would read as '1', so the check has to be made
  // on the full character code.
  for (uint32_t refused : {uint32_t{'g'}, uint32_t{' '}, uint32_t{8}, uint32_t{0x100 + '1'}}) {
    EXPECT_FALSE(core_.TypeHexDigit(refused, false)) << refused;
  }
  EXPECT_EQ(host_.changes, 3);

  // Byte 19 is the last one. Its low digit is written, but the caret has nowhere to go and stays,
  // so more typing would overwrite that same digit.
  core_.PositionCaret(19, false);
  const uint8_t before = core_.data()[19];
  EXPECT_TRUE(core_.TypeHexDigit('c', false));
  EXPECT_EQ(core_.data()[19], (before & 0xF0) | 0x0C);
  EXPECT_EQ(core_.caretOffset(), 19u);
  EXPECT_FALSE(core_.caretOnHighDigit());
}

// The lock is checked before anything else happens: the caret does not advance and the host hears
// of no change.
TEST_F(HexEditCoreTest, TypingUnderTheLockChangesNothing) {
  Load(20);
  const std::vector<uint8_t> before = Bytes();
  core_.SetEditLock(true);
  EXPECT_FALSE(core_.TypeHexDigit('a', false));
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(core_.caretOffset(), 0u);
  EXPECT_EQ(host_.changes, 0);
}

// Typing works at the caret and merely clears the selection, unlike a paste, which starts at the
// selection's first byte.
TEST_F(HexEditCoreTest, TypingClearsTheSelectionWithoutShift) {
  Load(20);
  core_.SelectWhole();
  core_.PositionCaret(3, true);
  EXPECT_TRUE(core_.TypeHexDigit('1', false));
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_EQ(core_.data()[3] >> 4, 1);
  EXPECT_EQ(core_.data()[0], 0);  // the selection was not the target
}

// A length of 0 comes with a non-null pointer here, so a check on the pointer alone would let
// input through. With unsigned offsets, length - 1 would wrap to 0xFFFFFFFF and End or a click
// could put the caret far outside the buffer. Keys, typing, paste, mouse and copy must all do
// nothing.
TEST_F(HexEditCoreTest, EmptyBufferWithPointerIsNeverTouched) {
  const uint8_t byte = 0x42;
  core_.AssignData(&byte, 0);
  core_.SetFocused(true);
  core_.Resized();
  ASSERT_NE(core_.data(), nullptr);
  for (NavKey key : {NavKey::kLeft, NavKey::kRight, NavKey::kUp, NavKey::kDown, NavKey::kEnd,
                     NavKey::kHome, NavKey::kPageDown, NavKey::kPageUp}) {
    core_.KeyDown(key, false);
    EXPECT_EQ(core_.caretOffset(), 0u);
  }
  EXPECT_FALSE(core_.TypeHexDigit('a', false));
  const uint8_t block[] = {1, 0, 0, 0, 0x77};
  core_.Paste(block, sizeof block);
  core_.MousePress(Cell(0, 0), 4, 4);
  core_.MouseMove(Cell(0, 3), true);
  core_.DoubleClick(Cell(0, 0));
  core_.PrepareContextMenu(Cell(0, 0), false);
  core_.SelectWhole();
  EXPECT_EQ(core_.caretOffset(), 0u);
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_FALSE(core_.caret().shown);
  EXPECT_EQ(host_.changes, 0);
  ClipboardPayload payload;
  EXPECT_FALSE(core_.CopySelection(&payload));
}

TEST_F(HexEditCoreTest, CopyAfterSelectWhole) {
  Load(20);
  core_.SelectWhole();
  EXPECT_TRUE(core_.selection().Is(0, 19));
  EXPECT_EQ(core_.caretOffset(), 0u);
  ClipboardPayload payload;
  ASSERT_TRUE(core_.CopySelection(&payload));
  // Sixteen bytes take 16 * 3 - 1 = 47 characters before the line break; the remaining four take
  // 11 and a break of their own.
  EXPECT_EQ(payload.text.find('\n'), 47u);
  EXPECT_EQ(payload.text.size(), 47u + 1 + 11 + 1);
  ASSERT_EQ(payload.block.size(), 24u);
  EXPECT_EQ(payload.block[0], 20);
  EXPECT_EQ(std::vector<uint8_t>(payload.block.begin() + 4, payload.block.end()), Bytes());

  core_.KeyDown(NavKey::kRight, false);
  // The move without Shift cleared the selection, and copying nothing reports failure.
  EXPECT_FALSE(core_.CopySelection(&payload));
}

// A paste overwrites and does not grow the buffer. Of 10 bytes at offset 60 of 64, four are
// written; those four become the selection, and the caret goes to the low digit of the last one.
// The whole paste counts as one change.
TEST_F(HexEditCoreTest, PasteWritesOnlyWhatFits) {
  Load(64);
  const std::vector<uint8_t> block{10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  core_.PositionCaret(60, true);
  core_.Paste(block.data(), block.size());
  const std::vector<uint8_t> bytes = Bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 60, bytes.end()),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(bytes[59], bytes_[59]);
  EXPECT_TRUE(core_.selection().Is(60, 63));
  EXPECT_EQ(core_.caretOffset(), 63u);
  EXPECT_FALSE(core_.caretOnHighDigit());
  EXPECT_EQ(core_.length(), 64u);
  EXPECT_EQ(host_.changes, 1);
}

TEST_F(HexEditCoreTest, PasteGoesToTheSelectionStart) {
  Load(64);
  core_.PositionCaret(40, true);
  // The double click selects the single byte under the point, here byte 2. The paste starts there,
  // but its own length decides how far it goes: three bytes cover 2 to 4, past the end of the old
  // selection.
  core_.DoubleClick(Cell(0, 2));
  ASSERT_TRUE(core_.selection().Is(2, 2));
  const std::vector<uint8_t> block{3, 0, 0, 0, 0xAA, 0xBB, 0xCC};
  core_.Paste(block.data(), block.size());
  EXPECT_EQ(core_.data()[2], 0xAA);
  EXPECT_EQ(core_.data()[4], 0xCC);
  EXPECT_TRUE(core_.selection().Is(2, 4));
  EXPECT_EQ(core_.caretOffset(), 4u);
}

TEST_F(HexEditCoreTest, BogusBlocksNeitherOverreadNorMisplaceTheCaret) {
  Load(64);
  const std::vector<uint8_t> before = Bytes();
  core_.PositionCaret(10, true);

  // Claims 1000 bytes but holds 3: only the 3 are written.
  std::vector<uint8_t> shortBlock{0xE8, 0x03, 0, 0, 0x11, 0x22, 0x33};
  core_.Paste(shortBlock.data(), shortBlock.size());
  EXPECT_EQ(core_.data()[12], 0x33);
  EXPECT_EQ(core_.data()[13], before[13]);
  EXPECT_TRUE(core_.selection().Is(10, 12));
  // The caret follows the bytes written, 10 + 3 - 1 = 12, and not the claimed count of 1000.
  EXPECT_EQ(core_.caretOffset(), 12u);
  EXPECT_EQ(host_.changes, 1);

  // A count of 0 writes nothing and leaves caret and selection alone.
  core_.KeyDown(NavKey::kHome, false);
  const std::vector<uint8_t> zero{0, 0, 0, 0, 0x99};
  core_.Paste(zero.data(), zero.size());
  // Taking start + count - 1 with a count of 0 would wrap below offset 0, so an empty paste has to
  // return before the caret is placed.
  EXPECT_EQ(core_.caretOffset(), 0u);
  EXPECT_LT(core_.caretOffset(), core_.length());
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_EQ(core_.data()[0], before[0]);
  EXPECT_EQ(host_.changes, 1);

  // Too short to hold a count.
  const std::vector<uint8_t> stub{1, 0};
  core_.Paste(stub.data(), stub.size());
  EXPECT_EQ(core_.data()[0], before[0]);
  EXPECT_EQ(host_.changes, 1);
}

TEST_F(HexEditCoreTest, PasteUnderTheLockDoesNothing) {
  Load(64);
  core_.SetEditLock(true);
  const std::vector<uint8_t> block{1, 0, 0, 0, 0xEE};
  core_.Paste(block.data(), block.size());
  EXPECT_EQ(core_.data()[0], bytes_[0]);
  EXPECT_EQ(host_.changes, 0);
  EXPECT_FALSE(core_.selection().Exists());
}

// A press sets the anchor but selects nothing until the pointer has moved far enough, so a
// slightly shaky click leaves no selection. Once the drag has begun the distance no longer
// matters, and returning to the first byte selects that byte.
TEST_F(HexEditCoreTest, MouseDragSelectsPastTheThreshold) {
  Load(64);
  core_.MousePress(Cell(0, 2), 4, 4);
  EXPECT_EQ(core_.caretOffset(), 2u);
  EXPECT_TRUE(core_.selection().HasAnchor());
  EXPECT_FALSE(core_.selection().Exists());

  Point inside = Cell(0, 2);
  inside.x += 1;
  core_.MouseMove(inside, true);
  EXPECT_FALSE(core_.selection().Exists());

  core_.MouseMove(Cell(1, 4), true);
  EXPECT_TRUE(core_.selection().Is(2, 20));
  core_.MouseMove(Cell(0, 2), true);  // back near the press: now it counts
  EXPECT_TRUE(core_.selection().Is(2, 2));
  core_.MouseMove(Cell(0, 0), false);  // button up: ignored
  EXPECT_TRUE(core_.selection().Is(2, 2));

  core_.MouseRelease();
  // The anchor outlives the release, and the range does too until the next press clears it.
  EXPECT_TRUE(core_.selection().HasAnchor());
  core_.MousePress(Cell(2, 0), 4, 4);
  EXPECT_FALSE(core_.selection().Exists());
}

// Farther from the text means a shorter wait. The listed values fit 7 - (distance + 1) / 5 with a
// floor of 1: 28 gives 7 - 5 = 2 and 29 gives 7 - 6 = 1.
TEST_F(HexEditCoreTest, AutoScrollPaceFollowsTheDistance) {
  struct Case {
    int32_t distance;
    uint16_t reload;
  };
  const Case cases[] = {{1, 7},  {3, 7},  {4, 6},  {9, 5},  {24, 2},
                        {28, 2}, {29, 1}, {30, 1}, {500, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(HexAutoScroll::ReloadFor(c.distance), c.reload) << c.distance;
  }
}

// A reload of n lets n ticks pass and scrolls on the next. At 30 pixels the reload is 1, so a row
// takes 2 ticks; at 2 pixels it is 7, so a row takes 8.
TEST_F(HexEditCoreTest, AutoScrollMovesOneRowEveryReloadPlusOneTicks) {
  struct Case {
    int32_t above;
    int ticksPerRow;
  };
  for (const Case& c : {Case{30, 2}, Case{2, 8}}) {
    Load(1600);
    ScrollTo(50);
    core_.MousePress(Cell(3, 3), 4, 4);
    // The host's counters run on through both passes of the loop, so the start is measured against
    // the count taken here.
    const int starts = host_.timerStarts;
    core_.MouseMove(Point{100, 5 - c.above}, true);
    EXPECT_TRUE(core_.autoScroll().running());
    EXPECT_EQ(host_.timerStarts, starts + 1);
    for (int i = 1; i < c.ticksPerRow; ++i) {
      core_.AutoScrollTick();
    }
    EXPECT_EQ(core_.topRow(), 50u) << c.above;
    core_.AutoScrollTick();
    EXPECT_EQ(core_.topRow(), 49u) << c.above;
    for (int i = 0; i < 3 * c.ticksPerRow; ++i) {
      core_.AutoScrollTick();
    }
    EXPECT_EQ(core_.topRow(), 46u) << c.above;
    // The selection follows the view up.
    EXPECT_EQ(core_.selection().start(), core_.caretOffset());
    EXPECT_LT(core_.caretOffset(), 47u * 16);

    core_.MouseMove(Cell(2, 2), true);  // back inside: stops
    EXPECT_FALSE(core_.autoScroll().running());
    // A tick that arrives after the stop, as a queued timer message could, must not scroll.
    core_.AutoScrollTick();
    EXPECT_EQ(core_.topRow(), 46u);
    core_.MouseRelease();
  }
}

// The pointer is 40 pixels below the text, so 20 ticks ask for 10 rows, but only one is left
// before the maximum of 89. The point lies past the last row and therefore selects up to the last
// byte.
TEST_F(HexEditCoreTest, AutoScrollDownStopsAtTheEndAndOnRelease) {
  Load(1600);
  ScrollTo(88);
  core_.MousePress(Cell(1, 1), 4, 4);
  core_.MouseMove(Point{100, 195 + 40}, true);
  for (int i = 0; i < 20; ++i) {
    core_.AutoScrollTick();
  }
  EXPECT_EQ(core_.topRow(), 89u);
  EXPECT_EQ(core_.caretOffset(), 1599u);
  const int stops = host_.timerStops;
  core_.MouseRelease();
  EXPECT_FALSE(core_.autoScroll().running());
  // The release has to stop the host's timer once; otherwise it would go on ticking with no drag
  // under way.
  EXPECT_EQ(host_.timerStops, stops + 1);
}

// One notch is 120 units and moves one row; positive values scroll up. The rows of the table run
// on from each other, so -360 goes from 10 to 13. Large turns stop at the ends: 2400 asks for 20
// rows up from 13 and ends at 0.
TEST_F(HexEditCoreTest, WheelScrollsWholeNotchesOnly) {
  Load(1600);
  ScrollTo(10);
  struct Case {
    int32_t delta;
    uint32_t top;
  };
  const Case cases[] = {{-120, 11}, {60, 11},   {-60, 11}, {120, 10},
                        {-360, 13}, {-119, 13}, {2400, 0}, {-100000, 89}};
  for (const Case& c : cases) {
    core_.Wheel(c.delta);
    EXPECT_EQ(core_.topRow(), c.top) << c.delta;
  }
}

// Fine-resolution wheels send parts of a notch; they add up to rows.
TEST_F(HexEditCoreTest, WheelAddsUpPartialNotches) {
  struct Case {
    const char* name;
    std::vector<int32_t> deltas;
    uint32_t top;  // from row 10
  };
  const Case cases[] = {
      {"one half notch", {60}, 10},
      {"two half notches up", {60, 60}, 9},
      {"four quarter notches down", {-30, -30, -30, -30}, 11},
      {"a turn forgets the part before it", {-60, 60}, 10},
      {"a turn then a whole notch", {-90, 120}, 9},
      {"the remainder carries on", {-100, -100, -100, -100, -80}, 14},
      {"one and a half, then a half", {180, 60}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(1600);
    ScrollTo(10);
    for (const int32_t delta : c.deltas) {
      core_.Wheel(delta);
    }
    EXPECT_EQ(core_.topRow(), c.top);
  }
}

// A click inside the selection keeps it, so that a menu command can act on it. When the menu comes
// from the keyboard the point is ignored, even though it lies outside the selection.
TEST_F(HexEditCoreTest, RightClickKeepsOrReplacesTheSelection) {
  Load(64);
  core_.MousePress(Cell(0, 2), 4, 4);
  core_.MouseMove(Cell(0, 6), true);
  core_.MouseRelease();
  ASSERT_TRUE(core_.selection().Is(2, 6));
  const uint32_t caret = core_.caretOffset();

  core_.PrepareContextMenu(Cell(0, 4), false);
  EXPECT_TRUE(core_.selection().Is(2, 6));
  EXPECT_EQ(core_.caretOffset(), caret);

  core_.PrepareContextMenu(Cell(1, 9), true);  // from the keyboard
  EXPECT_TRUE(core_.selection().Is(2, 6));

  Point lowDigit = Cell(1, 9);
  lowDigit.x += 8;
  core_.PrepareContextMenu(lowDigit, false);
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_EQ(core_.caretOffset(), 25u);
  // The click was on the low digit, but the caret goes to the start of the byte.
  EXPECT_TRUE(core_.caretOnHighDigit());
}

// The steps run on from each other. A page is 11 rows, so the top row goes from 1 to 12. Only
// thumb tracking uses the track value; the final thumb position is ignored and the row stays at
// 70.
TEST_F(HexEditCoreTest, ScrollBarRequests) {
  Load(1600);
  struct Case {
    ScrollRequest request;
    int64_t track;
    uint32_t top;
  };
  const Case cases[] = {
      {ScrollRequest::kLineForward, 0, 1},    {ScrollRequest::kPageForward, 0, 12},
      {ScrollRequest::kLineBack, 0, 11},      {ScrollRequest::kPageBack, 0, 0},
      {ScrollRequest::kLineBack, 0, 0},       {ScrollRequest::kThumbTrack, 70, 70},
      {ScrollRequest::kThumbPosition, 3, 70}, {ScrollRequest::kOther, 3, 70},
      {ScrollRequest::kThumbTrack, 500, 89},  {ScrollRequest::kPageForward, 0, 89},
  };
  for (const Case& c : cases) {
    core_.ScrollVertical(c.request, c.track);
    EXPECT_EQ(core_.topRow(), c.top) << static_cast<int>(c.request);
  }

  host_.metrics.clientWidth = 300;
  core_.Resized();
  core_.ScrollHorizontal(ScrollRequest::kLineForward, 0);
  EXPECT_EQ(core_.horizontalOffset(), 8u);
  core_.ScrollHorizontal(ScrollRequest::kPageForward, 0);
  // A line is one cell of 8 pixels. A page is the text width of 290, so 8 + 290 = 298 is cut to
  // the maximum of 272.
  EXPECT_EQ(core_.horizontalOffset(), 272u);
  core_.ScrollHorizontal(ScrollRequest::kPageBack, 0);
  EXPECT_EQ(core_.horizontalOffset(), 0u);
}

// Values out of range are brought to the nearest limit and not refused. Zero address digits become
// 1, so there is no empty address column by this route.
TEST_F(HexEditCoreTest, SettersClampToTheRowBuffers) {
  core_.SetRowLength(5000);
  EXPECT_EQ(core_.settings().rowLength, kMaxRowLength);
  core_.SetAddressDigits(64);
  EXPECT_EQ(core_.settings().addressDigits, kMaxAddressDigits);
  core_.SetAddressDigits(0);
  EXPECT_EQ(core_.settings().addressDigits, 1u);
  EXPECT_TRUE(core_.layoutDirty());
}

// An offset equal to the length, 1600, is already refused, and a refused call leaves the caret
// alone. In an empty buffer even offset 0 is out of range.
TEST_F(HexEditCoreTest, GoToMovesTheCaretIntoViewAndRefusesOutOfRange) {
  Load(1600);
  core_.SelectWhole();
  ASSERT_TRUE(core_.GoTo(0x3A5));
  EXPECT_EQ(core_.caretOffset(), 0x3A5u);
  EXPECT_TRUE(core_.caretOnHighDigit());
  EXPECT_FALSE(core_.selection().Exists());
  // 0x3A5 is 933, in row 58, so the top row must be between 48 and 58 for the row to be fully in
  // view.
  const uint32_t row = 0x3A5 / 16;
  EXPECT_LE(core_.topRow(), row);
  EXPECT_GT(core_.topRow() + 11, row);

  for (uint32_t bad : {1600u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(core_.GoTo(bad)) << bad;
    EXPECT_EQ(core_.caretOffset(), 0x3A5u);
  }
  EXPECT_TRUE(core_.GoTo(1599));
  core_.AssignData(nullptr, 0);
  EXPECT_FALSE(core_.GoTo(0));
}

TEST_F(HexEditCoreTest, FindSelectsMatchesAndRepeatsBothWays) {
  Load(64);
  // Bytes are i * 7: 0x15 0x1C sit at 3 and 4 only; plant two more copies.
  const std::vector<uint8_t> pattern{0x15, 0x1C};
  const std::vector<uint8_t> block{2, 0, 0, 0, 0x15, 0x1C};
  for (uint32_t at : {20u, 50u}) {
    // Without this the second paste would start at the bytes selected by the first one, at 20, and
    // not at 50.
    ASSERT_TRUE(core_.GoTo(at));  // also drops the last paste's selection
    core_.Paste(block.data(), block.size());
  }
  ASSERT_TRUE(core_.GoTo(10));

  struct Step {
    bool forward;
    uint32_t offset;
    bool wrapped;
  };
  const Step steps[] = {{true, 20, false}, {true, 50, false},  {true, 3, true},
                        {false, 50, true}, {false, 20, false}, {false, 3, false}};
  FindHit hit = core_.Find(pattern, true);
  for (const Step& step : steps) {
    // The loop variable refers to the array element itself, so comparing addresses picks out the
    // first step, whose hit came from Find; the others repeat the stored pattern.
    if (&step != &steps[0]) {
      hit = core_.FindAgain(step.forward);
    }
    // A repeat has to move off the match it stands on, or it would find the same one again. After
    // 50 nothing follows, so the search goes on from the start, finds 3 and reports the wrap;
    // going back from 3 wraps to 50.
    ASSERT_TRUE(hit.found) << step.offset;
    EXPECT_EQ(hit.offset, step.offset);
    EXPECT_EQ(hit.wrapped, step.wrapped) << step.offset;
    EXPECT_TRUE(core_.selection().Is(step.offset, step.offset + 1));
    EXPECT_EQ(core_.caretOffset(), step.offset);
  }
  EXPECT_EQ(core_.findPattern(), pattern);
}

TEST_F(HexEditCoreTest, FindNotFoundLeavesCaretAndSelection) {
  Load(64);
  EXPECT_FALSE(core_.FindAgain(true).found);  // no pattern yet
  core_.PositionCaret(9, false);
  // The buffer holds a single 0x00, at offset 0, so two in a row do not occur.
  const std::vector<uint8_t> missing{0x00, 0x00};
  const FindHit hit = core_.Find(missing, false);
  EXPECT_FALSE(hit.found);
  EXPECT_EQ(core_.caretOffset(), 9u);
  EXPECT_FALSE(core_.caretOnHighDigit());
  EXPECT_FALSE(core_.selection().Exists());
  EXPECT_FALSE(core_.FindAgain(true).found);
  // A pattern that was not found is still remembered for the next repeat.
  EXPECT_EQ(core_.findPattern(), missing);

  // ASCII text is searched as its bytes: 0x38 '8' sits at offset 8 (8 * 7).
  const std::string text = "8";
  EXPECT_EQ(core_.Find(std::vector<uint8_t>(text.begin(), text.end()), true).offset, 8u);
}

TEST_F(HexEditCoreTest, UndoAndRedoWalkTypingAndPastesInOrder) {
  Load(32);
  const std::vector<uint8_t> original = Bytes();
  core_.PositionCaret(1, true);
  ASSERT_TRUE(core_.TypeHexDigit('f', false));
  ASSERT_TRUE(core_.TypeHexDigit('e', false));
  const std::vector<uint8_t> afterTyping = Bytes();
  const std::vector<uint8_t> block{3, 0, 0, 0, 0xC0, 0xC1, 0xC2};
  core_.PositionCaret(0, true);
  core_.Paste(block.data(), block.size());  // overwrites the typed byte too
  const std::vector<uint8_t> afterPaste = Bytes();
  ASSERT_EQ(afterPaste[1], 0xC1);
  // Clears the count left by the typing and the paste, so that only undo and redo are measured
  // below.
  host_.changes = 0;

  // Each typed digit is its own step; every step tells the owner.
  ASSERT_TRUE(core_.Undo());
  EXPECT_EQ(Bytes(), afterTyping);
  EXPECT_EQ(core_.caretOffset(), 0u);
  EXPECT_FALSE(core_.selection().Exists());
  ASSERT_TRUE(core_.Undo());
  // Undoing the second digit brings back only that half: byte 1 goes from 0xFE to 0xF7, and the
  // caret returns to the low digit where it was typed.
  EXPECT_EQ(core_.data()[1], (original[1] & 0x0F) | 0xF0);
  EXPECT_EQ(core_.caretOffset(), 1u);
  EXPECT_FALSE(core_.caretOnHighDigit());
  ASSERT_TRUE(core_.Undo());
  EXPECT_EQ(Bytes(), original);
  EXPECT_EQ(core_.caretOffset(), 1u);
  EXPECT_TRUE(core_.caretOnHighDigit());
  EXPECT_FALSE(core_.Undo());
  EXPECT_EQ(host_.changes, 3);

  ASSERT_TRUE(core_.Redo());
  ASSERT_TRUE(core_.Redo());
  EXPECT_EQ(Bytes(), afterTyping);
  // Redo puts the caret where the edit had left it, here on byte 2 after the two digits of byte 1,
  // whereas undo puts it where the edit began.
  EXPECT_EQ(core_.caretOffset(), 2u);
  EXPECT_TRUE(core_.caretOnHighDigit());
  ASSERT_TRUE(core_.Redo());
  EXPECT_EQ(Bytes(), afterPaste);
  EXPECT_EQ(core_.caretOffset(), 2u);
  EXPECT_FALSE(core_.Redo());
  EXPECT_EQ(host_.changes, 6);
  EXPECT_EQ(core_.length(), 32u);
}

TEST_F(HexEditCoreTest, NewEditsDropRedoAndNewBuffersDropBoth) {
  Load(32);
  core_.PositionCaret(4, true);
  // Byte 4 is 0x1C, so this digit leaves its value as it was, yet it still makes an undo step of
  // its own; two undos are needed further down.
  ASSERT_TRUE(core_.TypeHexDigit('1', false));
  ASSERT_TRUE(core_.TypeHexDigit('2', false));
  ASSERT_TRUE(core_.Undo());
  EXPECT_TRUE(core_.CanRedo());
  ASSERT_TRUE(core_.TypeHexDigit('3', false));  // the caret is back on 4's low digit
  EXPECT_EQ(core_.data()[4], 0x13);
  EXPECT_FALSE(core_.CanRedo());
  ASSERT_TRUE(core_.Undo());
  ASSERT_TRUE(core_.Undo());
  EXPECT_EQ(core_.data()[4], bytes_[4]);

  ASSERT_TRUE(core_.Redo());
  // Undo and redo count as edits and are refused under the lock, but the history is kept and can
  // be used once the lock is off.
  core_.SetEditLock(true);
  EXPECT_FALSE(core_.Undo());
  EXPECT_FALSE(core_.Redo());
  core_.SetEditLock(false);
  EXPECT_TRUE(core_.CanUndo());
  EXPECT_TRUE(core_.CanRedo());

  const uint8_t other[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The recorded steps belong to the old contents; replayed on a new, shorter buffer they could
  // write wrong bytes or reach past its end.
  core_.AssignData(other, sizeof other);
  EXPECT_FALSE(core_.CanUndo());
  EXPECT_FALSE(core_.CanRedo());
  EXPECT_FALSE(core_.Undo());
  EXPECT_EQ(Bytes(), std::vector<uint8_t>(other, other + sizeof other));
}

TEST_F(HexEditCoreTest, CopySelectionAsText) {
  Load(20);
  std::string text = "untouched";
  EXPECT_FALSE(core_.CopySelectionAs(CopyFormat::kHexText, &text));
  // A copy without a selection fails and leaves the caller's string as it was.
  EXPECT_EQ(text, "untouched");
  core_.PositionCaret(1, true);
  // Three digit steps from the high digit of byte 1 end on the low digit of byte 2, so bytes 1 and
  // 2, with values 7 and 14, are selected.
  core_.KeyDown(NavKey::kRight, true);
  core_.KeyDown(NavKey::kRight, true);
  core_.KeyDown(NavKey::kRight, true);
  ASSERT_TRUE(core_.selection().Is(1, 2));
  ASSERT_TRUE(core_.CopySelectionAs(CopyFormat::kHexText, &text));
  EXPECT_EQ(text, "07 0E\n");
  ASSERT_TRUE(core_.CopySelectionAs(CopyFormat::kCArray, &text));
  EXPECT_EQ(text, "const unsigned char data[2] = {\n    0x07, 0x0e\n};\n");
}

}  // namespace
}  // namespace fq::hexedit
