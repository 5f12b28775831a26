// FlashQuill: runs the main window as a modal dialog; the program ends when
// it closes.
#include "CFlashQuillDlg.h"
#include "Fonts.h"
#include "QtMessageDispatcher.h"
#include "QtMessageService.h"
#include "ShellEnvironment.h"
#include "VersionNote.h"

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

  fq::shell::CFlashQuillDlg window(fq::shell::ShellEnvironment::FromProcess());
  window.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv);
}
