// FlashQuill: runs the main window as a modal dialog; the program ends when
// it closes. `flashquill FILE` opens FILE as Load File would, once the
// window is up.
#include "CFlashQuillDlg.h"
#include "Fonts.h"
#include "QtMessageDispatcher.h"
#include "QtMessageService.h"
#include "ShellEnvironment.h"
#include "VersionNote.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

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
  // Qt has taken its own options out of the arguments by now.
  const QStringList arguments = QApplication::arguments().mid(1);
  if (!arguments.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, file = arguments.front()] { window.OpenFile(file); });
  }
  window.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv);
}
