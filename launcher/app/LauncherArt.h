// The launcher's own pictures, drawn in code: the decorative strip along the
// window's left edge and the window icon (also shown in the About box).
#pragma once

#include <QIcon>
#include <QImage>

namespace toolharbor::app {

// A 30 x 583 picture, 24 bits a pixel (QImage::Format_RGB888).
QImage makeStripImage();
// The window icon in the sizes 16, 32 and 48.
QIcon makeWindowIcon();

}  // namespace toolharbor::app
