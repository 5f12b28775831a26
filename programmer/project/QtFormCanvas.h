// The request form on a QPainter: the canvas adapter, the form's font and
// the character cell (a, b) the form's grid is measured in.
#pragma once

#include "RequestForm.h"

#include <QFont>

class QPainter;
class QPaintDevice;

namespace fq::project {

// Draws the form's texts from their top-left point and its lines with the
// painter's current font, pen and colours.
class QtFormCanvas : public FormCanvas {
 public:
  explicit QtFormCanvas(QPainter& painter);
  void TextOut(int x, int y, std::string_view utf8) override;
  void Line(int x1, int y1, int x2, int y2) override;

 private:
  QPainter& painter_;
  int ascent_;
};

// "Courier New", or Liberation Mono (the same metrics) where Courier New is
// not installed, at 9 points on a device with `unitsPerInch` units per inch
// (the size is set in device units so that a scaled painter keeps it).
QFont FormFont(int unitsPerInch);

// The width and height of "0" in `font`: the form's grid cell.
struct FormCell {
  int a = 0;
  int b = 0;
};
FormCell FormCellOf(const QFont& font);

}  // namespace fq::project
