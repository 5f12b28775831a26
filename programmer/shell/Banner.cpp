/*
 * Paints the banner and the icon from plain QPainter shapes, both with the chip first and the
 * quill over it. The chip and quill helpers take their measures as fractions of the box they are
 * given, so the same code serves each size. They leave their own pen and brush set on the painter,
 * so a caller has to set its colours again before it draws anything further.
 */
#include "Banner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace fq::shell {
namespace {

// A chip seen from above with four rows of pins, centred in `box`.
void DrawChip(QPainter& painter, const QRectF& box, const QColor& body, const QColor& pins) {
  const qreal side = qMin(box.width(), box.height());
  // The body is 0.64 of the side, hence 0.32 to either side of the centre. In a box of 100 it
  // spans 18 to 82, and the pins of 14 reach out to 4 and 96, still inside the box.
  const QRectF chip(box.center().x() - side * 0.32, box.center().y() - side * 0.32, side * 0.64,
                    side * 0.64);
  painter.setPen(Qt::NoPen);
  painter.setBrush(pins);
  const int pinCount = 4;
  const qreal pinLength = side * 0.14;
  // Pins and gaps are equally wide. A body of 64 gives pins of 8 that start 4, 20, 36 and 52 from
  // its edge, which leaves 4 free at both ends.
  const qreal pinWidth = chip.width() / (pinCount * 2.0);
  for (int i = 0; i < pinCount; ++i) {
    const qreal offset = chip.left() + pinWidth * (0.5 + 2 * i);
    painter.drawRect(QRectF(offset, chip.top() - pinLength, pinWidth, pinLength));
    painter.drawRect(QRectF(offset, chip.bottom(), pinWidth, pinLength));
    const qreal down = chip.top() + pinWidth * (0.5 + 2 * i);
    painter.drawRect(QRectF(chip.left() - pinLength, down, pinLength, pinWidth));
    painter.drawRect(QRectF(chip.right(), down, pinLength, pinWidth));
  }
  painter.setBrush(body);
  painter.drawRoundedRect(chip, side * 0.06, side * 0.06);
}

// A quill stroke: a slim feather leaning to the right, as the program's mark.
void DrawQuill(QPainter& painter, const QRectF& box, const QColor& colour) {
  QPainterPath feather;
  // The second curve returns to this starting point, so the outline is closed and can be filled.
  feather.moveTo(box.left() + box.width() * 0.22, box.bottom());
  feather.cubicTo(box.left() + box.width() * 0.30, box.top() + box.height() * 0.55,
                  box.left() + box.width() * 0.55, box.top() + box.height() * 0.15, box.right(),
                  box.top());
  feather.cubicTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.40,
                  box.left() + box.width() * 0.52, box.top() + box.height() * 0.70,
                  box.left() + box.width() * 0.22, box.bottom());
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPath(feather);
}

}  // namespace

QPixmap DrawBanner(QSize size) {
  QPixmap pixmap(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, size.width(), 0);
  sky.setColorAt(0.0, QColor(0x0B, 0x2A, 0x4A));
  sky.setColorAt(0.6, QColor(0x12, 0x4E, 0x78));
  sky.setColorAt(1.0, QColor(0x1B, 0x7A, 0x9C));
  // A new QPixmap has undefined pixels; this fill covers them all, so it must come before the
  // other drawing.
  painter.fillRect(pixmap.rect(), sky);

  // Faint circuit traces across the right half.
  painter.setPen(QPen(QColor(255, 255, 255, 38), 1.2));
  const int h = size.height();
  for (int i = 0; i < 5; ++i) {
    // The traces start between 0.18 and 0.82 of the height and drop by 0.12, so the lowest ends at
    // 0.94, still on the banner.
    const qreal y = h * (0.18 + 0.16 * i);
    const qreal x0 = size.width() * (0.50 + 0.04 * i);
    painter.drawLine(QPointF(x0, y), QPointF(x0 + h * 0.8, y));
    painter.drawLine(QPointF(x0 + h * 0.8, y), QPointF(x0 + h * 1.1, y + h * 0.12));
    painter.drawLine(QPointF(x0 + h * 1.1, y + h * 0.12), QPointF(size.width(), y + h * 0.12));
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawEllipse(QPointF(x0, y), 2.0, 2.0);
  }

  const QRectF mark(h * 0.25, h * 0.1, h * 0.8, h * 0.8);
  DrawChip(painter, mark, QColor(0x1E, 0x1E, 0x24), QColor(0xC8, 0xA0, 0x4A));
  DrawQuill(painter, mark.adjusted(h * 0.18, h * 0.12, -h * 0.08, -h * 0.18),
            QColor(0xF4, 0xF1, 0xE8));

  QFont title(QStringLiteral("DejaVu Sans"));
  // A height of 60 gives a title of 24 pixels and a subtitle of 12; the lower limits keep the text
  // from vanishing on a very low banner.
  title.setPixelSize(qMax(10, h * 2 / 5));
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(0xF4, 0xF1, 0xE8));
  const qreal textLeft = mark.right() + h * 0.3;
  painter.drawText(QRectF(textLeft, 0, size.width() - textLeft, h * 0.62),
                   Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("FlashQuill"));

  QFont subtitle(QStringLiteral("DejaVu Sans"));
  subtitle.setPixelSize(qMax(8, h / 5));
  painter.setFont(subtitle);
  painter.setPen(QColor(0xB8, 0xD8, 0xE8));
  painter.drawText(QRectF(textLeft, h * 0.62, size.width() - textLeft, h * 0.38),
                   Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("In-circuit flash programmer  \u00b7  Cortex-M0"));
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is drawn afresh, so the small icons are not scaled copies of a large one.
  for (int side : {16, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x12, 0x4E, 0x78));
    painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.18, side * 0.18);
    DrawChip(painter, QRectF(0, 0, side, side), QColor(0x1E, 0x1E, 0x24), QColor(0xC8, 0xA0, 0x4A));
    DrawQuill(painter, QRectF(side * 0.30, side * 0.22, side * 0.48, side * 0.52),
              QColor(0xF4, 0xF1, 0xE8));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace fq::shell
