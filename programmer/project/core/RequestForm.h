// The request form: a one-page summary of a saved project drawn on a grid
// of character cells. The drawing is toolkit-free over FormCanvas, so the
// preview, the printer and tests draw the very same texts and lines at the
// very same positions.
#pragma once

#include "vantic.h"

#include <string>
#include <string_view>

namespace fq::project {

// Where the form goes. Texts are drawn from their top-left point with the
// canvas's own font, colour and pen; the form sets none of them.
class FormCanvas {
 public:
  virtual ~FormCanvas() = default;
  virtual void TextOut(int x, int y, std::string_view utf8) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
};

// Grid positions: column `col` is x = col * a; row `row` is y = b * row in
// double precision, truncated toward zero (so half rows land the same way on
// every device).
int FormX(double col, int a);
int FormY(double row, int b);

// Rows the preview's bitmap holds; the form ends at row 64.
inline constexpr int kFormRows = 75;

// The value text of a list option (ISP/IAP memory sizes in kilobytes, other
// options the text of the choice whose number matches; empty when none).
std::string ListOptionValueText(const OptionEntry& entry, std::int32_t value,
                                std::int32_t unitSize);

// Draws the whole form for `ctx` and its part; `a` and `b` are the width and
// height of the text "0" in the canvas's font.
void DrawRequestForm(FormCanvas& canvas, const TargetContext& ctx, const PartRecord& part, int a,
                     int b);

}  // namespace fq::project
