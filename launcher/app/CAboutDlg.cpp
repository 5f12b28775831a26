/*
 * Builds a fixed modal dialog whose layout is given in dialog units, which the constructor turns
 * into pixels from the dialog's own font. The font from aboutFont is therefore set before the
 * units are taken, and those units then place the icon, the labels and the button.
 */
#include "CAboutDlg.h"

#include "Dialog.h"
#include "LauncherArt.h"
#include "LauncherLayout.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace toolharbor::app {

QFont aboutFont() {
  const QStringList families = QFontDatabase::families();
  const QStringList preferred = {
      QStringLiteral("新細明體"), QStringLiteral("PMingLiU"), QStringLiteral("WenQuanYi Micro Hei"),
      QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC")};
  QFont font;
  // Earlier entries win, so the loop stops at the first installed family; with none installed, the
  // font keeps the application's default family.
  for (const QString& family : preferred) {
    if (families.contains(family, Qt::CaseInsensitive)) {
      font.setFamily(family);
      break;
    }
  }
  font.setPointSize(9);
  return font;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(aboutFont());
  setWindowTitle(QStringLiteral("關於 ToolHarbor"));
  setModal(true);
  const platform::BaseUnits units = platform::DialogBaseUnits(font());
  platform::SizeDialog(this, kAboutWidthDu, kAboutHeightDu);

  // The dialog is the parent of each control, so Qt deletes them with it.
  auto* icon = new QLabel(this);
  icon->setPixmap(makeWindowIcon().pixmap(32, 32));
  // Only the position scales with the font; the size stays at 32 pixels to match the pixmap.
  icon->setGeometry(platform::DuToPixelsX(kAboutIconX, units),
                    platform::DuToPixelsY(kAboutIconY, units), 32, 32);

  auto* title = new QLabel(QStringLiteral("ToolHarbor, 1.0 版"), this);
  platform::SetControlId(title, kIdAboutStatic);
  platform::PlaceControl(title, kAboutTitleRect, units);
  auto* notice = new QLabel(QStringLiteral("版權所有 (C) Vaveradad"), this);
  platform::SetControlId(notice, kIdAboutStatic);
  platform::PlaceControl(notice, kAboutNoticeRect, units);

  auto* ok = new QPushButton(QStringLiteral("確定"), this);
  ok->setDefault(true);
  platform::SetControlId(ok, kIdAboutOk);
  platform::PlaceControl(ok, kAboutOkRect, units);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace toolharbor::app
