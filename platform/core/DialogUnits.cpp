#include "DialogUnits.h"

#include <climits>
#include <cstdint>

namespace platform {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0)
    return -1;
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t d = denominator;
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
  return BaseUnits{(widthOf52Letters / 26 + 1) / 2, fontHeight};
}

PixelRect DuToPixels(const DuRect& rect, BaseUnits units) {
  return PixelRect{DuToPixelsX(rect.x, units), DuToPixelsY(rect.y, units),
                   DuToPixelsX(rect.cx, units), DuToPixelsY(rect.cy, units)};
}

}  // namespace platform
