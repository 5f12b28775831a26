#pragma once

#include <cstdint>

namespace fq::hexedit {

// Largest row length whose hex text ("XX " per byte less the trailing space,
// plus a terminator) fits the 1024-character row buffer.
constexpr uint32_t kMaxRowLength = 341;
// The formatted address is built in a 32-character buffer.
constexpr uint32_t kMaxAddressDigits = 31;
// The text rectangle is the client area inset by this many pixels.
constexpr int32_t kTextInset = 5;

// Edges in the platform's convention: right and bottom are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// What the owner asks for; the setters of the control clamp into the ranges
// the row buffers allow.
struct LayoutSettings {
  uint32_t rowLength = 16;
  uint32_t addressDigits = 8;
  bool showAddress = false;
  bool showChars = false;
};

// Font cell and client size, measured by whoever hosts the control.
struct ViewMetrics {
  int32_t charWidth = 0;
  int32_t lineHeight = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
};

// Geometry of the three columns and of the scrollable range; x positions are
// relative to the text rectangle, before the horizontal offset is applied.
struct Layout {
  uint32_t fullRows = 0;
  int32_t lastRowHeight = 0;
  uint32_t visibleRows = 0;
  int32_t lineHeight = 0;
  int32_t charWidth = 0;
  uint32_t bytesPerRow = 0;
  int32_t hexX = 0;
  int32_t hexWidth = 0;
  int32_t charX = 0;
  int32_t charColumnWidth = 0;
  int32_t addressX = 0;
  int32_t addressWidth = 0;
  int32_t contentWidth = 0;
  Rect text;
  uint32_t maxTopRow = 0;
  uint32_t maxHorizontalOffset = 0;
};

// Computes the column geometry and scroll limits for a buffer of `length`
// bytes. Pure: the same inputs always give the same layout, and no input can
// make it divide by zero (a zero line height or character width counts as 1).
Layout ComputeLayout(const LayoutSettings& settings, const ViewMetrics& metrics, uint32_t length);

// Number of rows a buffer of `length` bytes needs at `bytesPerRow` bytes a row.
uint64_t DataRows(uint32_t length, uint32_t bytesPerRow);

}  // namespace fq::hexedit
