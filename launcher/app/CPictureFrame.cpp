/*
 * Paints a stored pixmap over a black frame; setting or clearing it only requests a repaint, and
 * paintEvent later draws whatever is stored.
 */
#include "CPictureFrame.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace toolharbor::app {

CPictureFrame::CPictureFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CPictureFrame::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void CPictureFrame::clearPicture() {
  picture_ = QPixmap();
  update();
}

void CPictureFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.setPen(Qt::black);
  // The outline reaches one pixel beyond the given width and height, so a 100 by 80 widget passes
  // 99 by 79 to keep its right and bottom edges visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // The widget's own bounds cut a picture larger than the area.
  if (!picture_.isNull())
    painter.drawPixmap(0, 0, picture_);
}

QPixmap loadPictureFile(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  if (image.isNull())
    return {};
  return QPixmap::fromImage(image);
}

}  // namespace toolharbor::app
