// Dialog units to pixels, as dialogs built from templates place controls: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height, rounded the way MulDiv rounds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

struct BaseUnits {
  int width = 0;   // average character width of the dialog font, pixels
  int height = 0;  // character height of the dialog font, pixels
};

// Rectangles in dialog units: position and size.
struct DuRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// number * numerator / denominator with a 64-bit intermediate, rounded half
// away from zero; -1 when denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// Base units from a font's measures: `widthOf52Letters` is the width of the
// text "A".."Z" "a".."z" in pixels; the width is (widthOf52Letters / 26 + 1) / 2.
BaseUnits BaseUnitsFromFont(int widthOf52Letters, int fontHeight);

// The character height template dialogs give a TrueType font whose OS/2
// table (`os2Table`, big-endian as stored) asks for typographic line metrics
// (fsSelection bit 7): the Windows ascent and descent (usWinAscent,
// usWinDescent) at `pixelsPerEm`, each rounded as MulDiv rounds. Toolkits
// that honour the bit draw such a font shorter than the templates were laid
// out for. nullopt when the table does not ask for it, is too short to hold
// the fields, or the sizes are not positive: the toolkit's height holds then.
std::optional<int> TypoMetricsFontHeight(std::span<const std::uint8_t> os2Table, int unitsPerEm,
                                         int pixelsPerEm);

inline int DuToPixelsX(int x, BaseUnits units) {
  return MulDiv(x, units.width, 4);
}
inline int DuToPixelsY(int y, BaseUnits units) {
  return MulDiv(y, units.height, 8);
}
// Each of position and size is mapped on its own, as template controls are.
PixelRect DuToPixels(const DuRect& rect, BaseUnits units);

}  // namespace platform
