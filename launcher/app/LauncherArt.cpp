/*
 * Paints the strip and the window icon at run time, so neither needs a picture file. The icon's
 * shapes are fractions of its size, which lets one routine serve all sizes. The strip is computed
 * pixel by pixel and ends in the window's background colour, so that it merges with the window.
 */
#include "LauncherArt.h"

#include "LauncherLayout.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace toolharbor::app {

namespace {

int Mix(int from, int to, double t) {
  // A t of 0 gives `from` and 1 gives `to`, rounded to the nearest whole number: from 24 to 64 at
  // 0.25 is 34.
  return static_cast<int>(std::lround(from + (to - from) * t));
}

QPixmap IconPixmap(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap holds undefined pixels, which would otherwise show outside the rounded corners.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(24, 64, 120));
  painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
  // An anchor-like mark: a ring, a shank and a curved arm.
  QPen pen(QColor(240, 236, 250), std::max(1.5, s / 12));
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(s / 2, s * 0.22), s * 0.09, s * 0.09);
  painter.drawLine(QPointF(s / 2, s * 0.31), QPointF(s / 2, s * 0.80));
  painter.drawLine(QPointF(s * 0.34, s * 0.42), QPointF(s * 0.66, s * 0.42));
  QPainterPath arm;
  arm.moveTo(s * 0.22, s * 0.58);
  arm.quadTo(s * 0.28, s * 0.82, s / 2, s * 0.80);
  arm.quadTo(s * 0.72, s * 0.82, s * 0.78, s * 0.58);
  painter.drawPath(arm);
  return pixmap;
}

}  // namespace

QImage makeStripImage() {
  QImage image(kStripWidth, kStripHeight, QImage::Format_RGB888);
  // Deep blue at the top fading to the window's background at the bottom,
  // crossed by faint waves.
  const QColor top(24, 64, 120);
  const QColor bottom(kBackgroundRed, kBackgroundGreen, kBackgroundBlue);
  for (int y = 0; y < kStripHeight; ++y) {
    // Dividing by the height less one makes t exactly 1 in the last row.
    const double t = static_cast<double>(y) / (kStripHeight - 1);
    for (int x = 0; x < kStripWidth; ++x) {
      const double wave = std::sin((y + 6.0 * std::sin(x / 4.0)) / 9.0);
      const double shade = wave > 0.85 ? 0.12 : 0.0;
      // A wave moves the colour 12 percent of the remaining way to the background: t = 0.5 becomes
      // 0.56, and at t = 1 the wave vanishes.
      const double k = std::min(1.0, t + shade * (1.0 - t));
      image.setPixelColor(
          x, y,
          QColor(Mix(top.red(), bottom.red(), k), Mix(top.green(), bottom.green(), k),
                 Mix(top.blue(), bottom.blue(), k)));
    }
  }
  return image;
}

QIcon makeWindowIcon() {
  QIcon icon;
  for (int size : {16, 32, 48})
    icon.addPixmap(IconPixmap(size));
  return icon;
}

}  // namespace toolharbor::app
