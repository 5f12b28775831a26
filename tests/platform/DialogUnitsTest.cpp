#include "DialogUnits.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace platform;

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {10, 6, 4, 15},
      {5, 6, 4, 8},
      {3, 6, 4, 5},  // 7.5 -> 8, 4.5 -> 5
      {1, 7, 4, 2},
      {1, 5, 4, 1},
      {-5, 6, 4, -8},  // 1.75 -> 2, 1.25 -> 1, -7.5 -> -8
      {5, -6, 4, -8},
      {5, 6, -4, -8},
      {-5, -6, -4, -8},
      {7, 1, 0, -1},                         // division by zero
      {INT_MAX, 2, 1, -1},                   // does not fit
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // 64-bit intermediate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(DialogUnits, BaseUnitsAndRectangles) {
  // Tahoma 8 at 96 dpi: the 52 letters are 301 pixels wide, 13 pixels high.
  const BaseUnits units = BaseUnitsFromFont(301, 13);
  EXPECT_EQ(units.width, 6);  // (301 / 26 + 1) / 2 = (11 + 1) / 2
  EXPECT_EQ(units.height, 13);
  EXPECT_EQ(BaseUnitsFromFont(260, 16).width, 5);  // (10 + 1) / 2

  EXPECT_EQ(DuToPixelsX(229, units), 344);  // 229 * 6 / 4 = 343.5
  EXPECT_EQ(DuToPixelsY(115, units), 187);  // 115 * 13 / 8 = 186.875
  // Position and size are mapped on their own, as template controls are.
  EXPECT_EQ(DuToPixels(DuRect{7, 7, 50, 14}, units), (PixelRect{11, 11, 75, 23}));
  EXPECT_EQ(DuToPixels(DuRect{}, units), PixelRect{});
}

}  // namespace
