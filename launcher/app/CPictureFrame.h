// A black-framed picture area of the launcher window. It keeps the picture
// it was given and draws it at its own size from the area's top-left
// corner, blended over the background where the picture has alpha and cut
// at the area's edges; without a picture only the frame shows.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace toolharbor::app {

class CPictureFrame : public QWidget {
  Q_OBJECT
 public:
  explicit CPictureFrame(QWidget* parent = nullptr);

  void setPicture(const QPixmap& picture);
  void clearPicture();
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

// Loads a picture file, recognising its format from the content whatever
// the file's name says; a null pixmap when the file is missing or is not a
// picture.
QPixmap loadPictureFile(const QString& path);

}  // namespace toolharbor::app
