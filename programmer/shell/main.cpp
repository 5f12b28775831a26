// FlashQuill: runs the main window as a modal dialog; the program ends when
// it closes.
#include "CFlashQuillDlg.h"
#include "Fonts.h"
#include "QtMessageDispatcher.h"
#include "QtMessageService.h"
#include "ShellEnvironment.h"
#include "VersionNote.h"

#if FQ_FLASH_PAGE
#include "FlashPageExtension.h"
#endif
#if FQ_JOB_COMMANDS
#include "JobExtension.h"
#endif

#include <QApplication>

VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "velquor Technology Co., Ltd.");

namespace {

int StartApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  // Tahoma lives outside fontconfig's folders; the dialogs are drawn for it.
  platform::LoadApplicationFonts();
  platform::QtMessageService messages;
  platform::ScopedMessageService installed(&messages);
  // Progress messages from the worker thread reach the window through it.
  platform::QtMessageDispatcher dispatcher;

#if FQ_JOB_COMMANDS
  // Declared first: the window's hooks call into them until the window ends.
  fq::FlashPageExtension flashPage;
  fq::JobExtension job(flashPage);
  fq::CFlashQuillDlg window(fq::ShellEnvironment::FromProcess(), job.Hooks(flashPage.Hooks()));
  flashPage.Attach(window);
  job.Attach(window);
#elif FQ_FLASH_PAGE
  // Declared first: the window's hooks call into it until the window ends.
  fq::FlashPageExtension flashPage;
  fq::CFlashQuillDlg window(fq::ShellEnvironment::FromProcess(), flashPage.Hooks());
  flashPage.Attach(window);
#else
  fq::CFlashQuillDlg window(fq::ShellEnvironment::FromProcess());
#endif
  window.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv);
}
