#include "DialogUnits.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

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

// An OS/2 table as stored: fsSelection, usWinAscent and usWinDescent set,
// everything else zero.
std::vector<std::uint8_t> Os2Table(std::uint16_t fsSelection, std::uint16_t winAscent,
                                   std::uint16_t winDescent, std::size_t size = 78) {
  std::vector<std::uint8_t> table(size, 0);
  const std::array<std::pair<std::size_t, std::uint16_t>, 3> fields{
      {{62, fsSelection}, {74, winAscent}, {76, winDescent}}};
  for (const auto& [at, value] : fields) {
    if (at + 1 < size) {
      table[at] = static_cast<std::uint8_t>(value >> 8);
      table[at + 1] = static_cast<std::uint8_t>(value);
    }
  }
  return table;
}

TEST(DialogUnits, FontsWithTypographicMetricsTakeTheirWindowsHeight) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> table;
    int unitsPerEm, pixelsPerEm;
    std::optional<int> expected;
  };
  // Tahoma: usWinAscent 2049, usWinDescent 423 in 2048 units, typographic
  // metrics asked for; 8 points at 96 dpi is 11 pixels per em.
  const Case cases[] = {
      {"Tahoma 8", Os2Table(0xC0, 2049, 423), 2048, 11, 13},   // 11.005 + 2.27
      {"Tahoma 16", Os2Table(0xC0, 2049, 423), 2048, 22, 27},  // 22.01 + 4.54
      {"bit 7 clear", Os2Table(0x40, 2049, 423), 2048, 11, std::nullopt},
      {"version 0 table, 78 bytes", Os2Table(0x80, 1000, 200, 78), 1000, 10, 12},
      {"too short for usWinDescent", Os2Table(0xC0, 2049, 423, 77), 2048, 11, std::nullopt},
      {"no table", {}, 2048, 11, std::nullopt},
      {"no units per em", Os2Table(0xC0, 2049, 423), 0, 11, std::nullopt},
      {"no pixel size", Os2Table(0xC0, 2049, 423), 2048, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypoMetricsFontHeight(c.table, c.unitsPerEm, c.pixelsPerEm), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace platform
