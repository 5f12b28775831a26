/*
 * Draws the request form through a QPainter and supplies its font and cell size. The painter's
 * font must be set before the canvas is built, since the ascent is measured only then.
 */
#include "QtFormCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace fq::project {

QtFormCanvas::QtFormCanvas(QPainter& painter)
    : painter_(painter), ascent_(QFontMetrics(painter.font()).ascent()) {}

void QtFormCanvas::TextOut(int x, int y, std::string_view utf8) {
  // drawText puts the baseline at y, so adding the ascent moves the text's top to y.
  painter_.drawText(QPoint(x, y + ascent_),
                    QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void QtFormCanvas::Line(int x1, int y1, int x2, int y2) {
  painter_.drawLine(x1, y1, x2, y2);
}

QFont FormFont(int unitsPerInch) {
  static const QString family = QFontDatabase::hasFamily(QStringLiteral("Courier New"))
                                    ? QStringLiteral("Courier New")
                                    : QStringLiteral("Liberation Mono");
  QFont font(family);
  font.setStyleHint(QFont::TypeWriter);
  // At 96 units per inch 9 points become 12 pixels, at 600 they become 75.
  font.setPixelSize(static_cast<int>(std::lround(9.0 * unitsPerInch / 72.0)));
  return font;
}

FormCell FormCellOf(const QFont& font) {
  const QFontMetrics metrics(font);
  return {metrics.horizontalAdvance(QLatin1Char('0')), metrics.height()};
}

}  // namespace fq::project
