/*
 * Does the integer arithmetic that turns dialog units into pixels. A font's measures first become
 * BaseUnits, and DuToPixels then scales a rectangle by them. The scaling goes through MulDiv, so
 * its rounding and its -1 for failure reach the results unchanged.
 */
#include "DialogUnits.h"

#include <climits>
#include <cstdint>

namespace platform {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0)
    return -1;
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t d = denominator;
  // With the sign moved to the product, one test of it picks the rounding direction: -5 * 1 / 2
  // has half = 1 and gives (-5 - 1) / 2 = -3.
  if (d < 0) {
    d = -d;
    product = -product;
  }
  // Half away from zero: add half the divisor in the direction of the sign.
  const std::int64_t half = d / 2;
  const std::int64_t result = product >= 0 ? (product + half) / d : (product - half) / d;
  if (result > INT_MAX || result < INT_MIN)
    return -1;
  return static_cast<int>(result);
}

BaseUnits BaseUnitsFromFont(int widthOf52Letters, int fontHeight) {
  // A width of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
  return BaseUnits{(widthOf52Letters / 26 + 1) / 2, fontHeight};
}

std::optional<int> TypoMetricsFontHeight(std::span<const std::uint8_t> os2Table, int unitsPerEm,
                                         int pixelsPerEm) {
  // Offsets of the fields in every version of the table.
  constexpr std::size_t kFsSelection = 62;
  constexpr std::size_t kWinAscent = 74;
  constexpr std::size_t kWinDescent = 76;
  constexpr unsigned kUseTypoMetrics = 1u << 7;
  if (os2Table.size() < kWinDescent + 2 || unitsPerEm <= 0 || pixelsPerEm <= 0)
    return std::nullopt;
  auto field = [&](std::size_t at) { return (os2Table[at] << 8) | os2Table[at + 1]; };
  if ((field(kFsSelection) & kUseTypoMetrics) == 0)
    return std::nullopt;
  // Rounding each part can differ from rounding the sum: two parts of 1.5 pixels give 2 + 2 = 4,
  // not 3.
  return MulDiv(field(kWinAscent), pixelsPerEm, unitsPerEm) +
         MulDiv(field(kWinDescent), pixelsPerEm, unitsPerEm);
}

PixelRect DuToPixels(const DuRect& rect, BaseUnits units) {
  return PixelRect{DuToPixelsX(rect.x, units), DuToPixelsY(rect.y, units),
                   DuToPixelsX(rect.cx, units), DuToPixelsY(rect.cy, units)};
}

}  // namespace platform
