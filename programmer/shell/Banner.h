// The program's own artwork, drawn in code: the banner across the top of the
// main window and the program icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace fq::shell {

// The banner at `size` device-independent pixels.
QPixmap DrawBanner(QSize size);
// The program icon in the usual sizes.
QIcon ProgramIcon();

}  // namespace fq::shell
