/*
 * Turns display settings, font cell and client size into pixel geometry, keeping no state.
 * Unusable inputs are replaced first, so the divisions get a nonzero divisor. Columns are then
 * placed left to right, and their total width and the row count yield the scroll limits.
 */
#include "HexLayout.h"

namespace fq::hexedit {

uint64_t DataRows(uint32_t length, uint32_t bytesPerRow) {
  if (bytesPerRow == 0) {
    bytesPerRow = 1;
  }
  // Rounds up in 64 bits because the sum can exceed 32: 17 bytes at 16 a row give 32 / 16 = 2.
  return (uint64_t{length} + bytesPerRow - 1) / bytesPerRow;
}

Layout ComputeLayout(const LayoutSettings& settings, const ViewMetrics& metrics, uint32_t length) {
  Layout l;
  l.charWidth = metrics.charWidth > 0 ? metrics.charWidth : 1;
  l.lineHeight = metrics.lineHeight > 0 ? metrics.lineHeight : 1;
  const int32_t w = l.charWidth;
  const int32_t h = l.lineHeight;

  l.text = Rect{kTextInset, kTextInset, metrics.clientWidth - kTextInset,
                metrics.clientHeight - kTextInset};
  if (l.text.right < l.text.left) {
    l.text.right = l.text.left;
  }
  if (l.text.bottom < l.text.top) {
    l.text.bottom = l.text.top;
  }

  const int32_t textHeight = l.text.Height();
  l.fullRows = static_cast<uint32_t>(textHeight / h);
  const int32_t rest = textHeight % h;
  // A cut-off bottom row counts as visible: height 100 with 16-pixel lines gives 6 full rows, 7
  // visible, the last 4 pixels high.
  l.visibleRows = rest > 0 ? l.fullRows + 1 : l.fullRows;
  l.lastRowHeight = rest > 0 ? rest : h;

  uint32_t digits = settings.addressDigits;
  if (digits > kMaxAddressDigits) {
    digits = kMaxAddressDigits;
  }
  l.addressX = 0;
  l.addressWidth = settings.showAddress ? static_cast<int32_t>(digits) * w + 5 : 0;

  uint32_t r = settings.rowLength == 0 ? 1 : settings.rowLength;
  if (r > kMaxRowLength) {
    r = kMaxRowLength;
  }
  l.bytesPerRow = r;
  const int32_t bytes = static_cast<int32_t>(r);

  l.hexX = l.addressWidth;
  l.hexWidth = (3 * bytes - 1) * w + 5;
  if (settings.showChars) {
    l.charX = l.addressWidth + l.hexWidth;
    l.charColumnWidth = bytes * w;
    l.contentWidth = l.addressWidth + l.hexWidth + bytes * w;
  } else {
    l.contentWidth = l.addressWidth + (3 * bytes - 1) * w;
  }

  const uint64_t rows = DataRows(length, r);
  // Counts full rows only, so the last data row can scroll completely into view.
  l.maxTopRow = rows > l.fullRows ? static_cast<uint32_t>(rows - l.fullRows) : 0;

  const int32_t excess = l.contentWidth - l.text.Width();
  l.maxHorizontalOffset = excess > 0 ? static_cast<uint32_t>(excess) : 0;
  return l;
}

}  // namespace fq::hexedit
