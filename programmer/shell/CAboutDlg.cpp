/*
 * Fills the About box from a set of facts collected by the caller. The controls are created from a
 * table first, because the texts are then put in by control id. The adapter is asked at most once,
 * during construction, so the box shows the state at the moment it was opened.
 */
#include "CAboutDlg.h"

#include "Adapter.h"
#include "Banner.h"
#include "Dialog.h"
#include "Fonts.h"
#include "MainWindowLayout.h"
#include "Texts.h"

#include <QLabel>
#include <QPushButton>

#include <array>

namespace fq::shell {

CAboutDlg::CAboutDlg(const Facts& facts, QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(platform::DialogFont());
  CreateControls();
  FillTexts(facts);
}

void CAboutDlg::CreateControls() {
  platform::SizeDialog(this, kAboutSize.cx, kAboutSize.cy);
  platform::CreateControls(this, AboutControls());
  QWidget* icon = platform::FindControl(this, texts::id::kAboutIcon);
  // The smaller side is used so that the square icon fits a label of other proportions.
  qobject_cast<QLabel*>(icon)->setPixmap(ProgramIcon().pixmap(qMin(icon->width(), icon->height())));
  connect(qobject_cast<QPushButton*>(platform::FindControl(this, texts::id::kOk)),
          &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::FillTexts(const Facts& facts) {
  AdapterAnswer adapter;
  std::array<std::uint8_t, VANTIC_CARROW_INFO_SIZE> record{};
  // The library makes no promise that it may be entered while a worker is
  // inside it, so a running operation is never interrupted by this query.
  if (!facts.adapterBusy) {
    adapter.result = adapter::Adapter().GetCarrowInformation(record.data());
    // The pointer leads into the local array, which must live until BuildAboutLines has returned.
    adapter.record = record.data();
  }
  const AboutLines lines =
      BuildAboutLines(facts.appVersionText, facts.libraryVersionText, adapter, facts.companyText);
  // The pairs point to the members of `lines` and copy nothing, so `lines` has to outlive the
  // loop.
  const std::pair<int, const std::string*> texts[] = {
      {texts::id::kAboutApplication, &lines.application},
      {texts::id::kAboutLibrary, &lines.library},
      {texts::id::kAboutFirmware, &lines.firmware},
      {texts::id::kAboutHardware, &lines.hardware},
      {texts::id::kAboutMaker, &lines.maker},
  };
  for (const auto& [controlId, text] : texts) {
    platform::SetControlText(platform::FindControl(this, controlId), QString::fromStdString(*text));
  }
  const texts::TextTable* about = texts::FindByKey(texts::SystemMenuTexts, texts::kSystemMenuAbout);
  setWindowTitle(QString::fromUtf8(about != nullptr ? texts::TextFor(*about) : "") +
                 QLatin1Char(' ') + QString::fromStdString(facts.appName));
}

}  // namespace fq::shell
