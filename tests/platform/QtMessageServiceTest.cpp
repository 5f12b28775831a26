/*
 * Drives the message boxes and file dialogs of QtMessageService from inside and checks what the
 * service hands back. ShowMessage, OpenFile and SaveFile block in a modal event loop, so a test
 * arms WhenModal first; its timer fires within that loop, finds the dialog, inspects it and closes
 * it. The set-up tests need no loop: they pass a QFileDialog that is not shown to
 * ConfigureFileDialog and read its properties. Filter indexes count from 1, so kFilters[1] is
 * filter 2.
 */
#include "QtMessageService.h"

#include "CaptionFit.h"
#include "QtPrint.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <fstream>
#include <functional>

namespace platform {
namespace {

// Runs `handle` on the next modal dialog of type T that comes up, from the
// event loop of the modal dialog itself.
template <typename T>
void WhenModal(std::function<void(T*)> handle) {
  // On the heap because it must outlive this call: the dialog comes up only after WhenModal has
  // returned.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, handle] {
    // The cast gives null both when no modal widget is up and when it is of another type, so the
    // timer keeps polling. That lets a handler for a file dialog and one for a message box be
    // armed side by side.
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before the handler runs, since the handler may enter a nested event loop in which
      // another tick would call it again. The deletion is deferred because the timer is still
      // emitting its signal here.
      timer->stop();
      timer->deleteLater();
      handle(dialog);
    }
  });
  timer->start();
}

const std::vector<FileFilter> kFilters = {
    {"Bin Format(*.bin)", "*.bin"},
    {"Hex Format(*.hex)", "*.hex"},
    {"All Format(*.bin;*.hex)", "*.bin;*.hex"},
};

TEST(QtMessageService, CaptionsAndFilterNames) {
  EXPECT_EQ(MessageCaption("Check ID"), QStringLiteral("Check ID"));
  EXPECT_EQ(MessageCaption(""), QCoreApplication::applicationName());
  // Without this, the check above would also pass if the application had no name and the box no
  // caption.
  EXPECT_FALSE(MessageCaption("").isEmpty());
  // The display name stays whole, even with a pattern in it, and the patterns are added in a last
  // pair of brackets, where Qt looks for them.
  EXPECT_EQ(QtNameFilter({"Bin Format(*.bin)", "*.bin"}),
            QStringLiteral("Bin Format(*.bin) (*.bin)"));
  // Semicolons, with or without a space after them, become the single spaces Qt separates patterns
  // by. An empty pattern matches every file.
  EXPECT_EQ(QtNameFilter({"All", "*.bin; *.hex"}), QStringLiteral("All (*.bin *.hex)"));
  EXPECT_EQ(QtNameFilter({"Any", ""}), QStringLiteral("Any (*)"));
}

TEST(QtMessageService, OpenDialogIsSetUpFromTheRequest) {
  fqtest::TempDir dir;
  std::ofstream(dir / "code.bin") << "x";
  FileDialogRequest request;
  request.initialPath = (dir / "code.bin").string();
  // The path names a file, and the dialog is expected to open in that file's folder.
  request.filters = kFilters;
  request.filterIndex = 2;
  request.mustExist = true;
  QFileDialog dialog;
  ConfigureFileDialog(dialog, request, false);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
  // The handlers in these tests reach the dialog through Qt's widgets, which a native dialog would
  // bypass.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog.nameFilters().size(), 3);
  EXPECT_EQ(SelectedFilterIndex(dialog, request.filters), 2);
  // Both sides are made canonical, so a temporary folder reached through a symbolic link still
  // compares equal.
  EXPECT_EQ(QDir(dialog.directory()).canonicalPath(),
            QDir(QString::fromStdString(dir.path().string())).canonicalPath());

  // Out-of-range indexes start on the first filter.
  for (int index : {0, 4, -1}) {
    request.filterIndex = index;
    // A fresh dialog each time, so a selection left from an earlier round cannot pass for the
    // fallback. With three filters the valid indexes are 1 to 3.
    QFileDialog other;
    ConfigureFileDialog(other, request, false);
    EXPECT_EQ(SelectedFilterIndex(other, request.filters), 1) << index;
  }
}

TEST(QtMessageService, SaveDialogIsSetUpFromTheRequest) {
  FileDialogRequest request;
  request.filters = kFilters;
  request.defaultSuffix = "bin";
  request.confirmOverwrite = true;
  QFileDialog dialog;
  ConfigureFileDialog(dialog, request, true);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bin"));
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  // Qt's option is the negative of the request's flag. Configuring the same dialog again must
  // switch the option, not just leave it as it was.
  request.confirmOverwrite = false;
  ConfigureFileDialog(dialog, request, true);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(QtMessageService, MessageBoxShowsIconCaptionAndButtons) {
  QtMessageService service;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    // Copied out while the box is up, as the expectations run only after ShowMessage has returned.
    // The click is what ends the modal loop.
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(service.ShowMessage(nullptr, "IC is Locked!", "Check ID", MessageIcon::Warning,
                                MessageButtons::YesNo),
            MessageAnswer::No);
  EXPECT_EQ(title, QStringLiteral("Check ID"));
  EXPECT_EQ(text, QStringLiteral("IC is Locked!"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, 2);

  WhenModal<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  // No buttons are passed, which gives a box with OK. The empty caption falls back to the
  // application name, and Error maps to Qt's Critical icon.
  EXPECT_EQ(service.ShowMessage(nullptr, "目标芯片非 \"X\" !", "", MessageIcon::Error),
            MessageAnswer::Ok);
  EXPECT_EQ(title, QCoreApplication::applicationName());
  EXPECT_EQ(icon, QMessageBox::Critical);

  // Rejecting is what Escape does, so leaving the box without a click counts as Cancel.
  WhenModal<QMessageBox>([](QMessageBox* box) { box->reject(); });
  EXPECT_EQ(service.ShowMessage(nullptr, "Go on?", "", MessageIcon::None, MessageButtons::OkCancel),
            MessageAnswer::Cancel);
}

// A short answer under a longer caption: the box is sized to both, so the
// window manager has room for the whole caption beside its title buttons,
// and the text shows whole.
TEST(QtMessageService, MessageBoxIsWideEnoughForCaptionAndText) {
  struct Case {
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {"KDR1016A : PASS !", "Check ID"},
      {"KDR1016A : 通过 !", "ID检测"},
      {"Chip Checksum : 0x1234", "Read Chip Checksum"},
      {"OK", "Insert ISP code into the code buffer and erase the rest of the chip"},
      // Qt wraps a long text into lines of the box's width; they must show.
      {"A text much longer than its caption, which the box wraps into lines of its own width "
       "instead of growing as wide as the screen",
       "Note"},
  };
  QtMessageService service;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.caption);
    int width = 0, needed = 0;
    // A fault from the start: if the label is not found or the handler never runs, the test fails
    // here, though 0 >= 0 would satisfy the width check.
    std::string textFault = "no text label";
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      width = box->width();
      needed = CaptionWidth(box->windowTitle(), box->font());
      // This is the object name QMessageBox gives to the label that holds its text.
      if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        textFault = fqtest::captionfit::LabelCaption(label).fault;
      box->accept();
    });
    service.ShowMessage(nullptr, test.text, test.caption, MessageIcon::Information);
    EXPECT_GE(width, needed);
    EXPECT_EQ(textFault, "");
  }
}

TEST(QtMessageService, OpenFileReturnsThePathAndTheFilterUsed) {
  fqtest::TempDir dir;
  std::ofstream(dir / "code.hex") << ":00000001FF\n";
  QtMessageService service;
  FileDialogRequest request;
  request.initialPath = dir.path().string();
  request.filters = kFilters;
  request.filterIndex = 1;
  request.mustExist = true;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    // The request starts on filter 1 and the user changes to filter 2, so a result of 2 must come
    // from the dialog and not from the request.
    dialog->selectNameFilter(QtNameFilter(kFilters[1]));
    dialog->selectFile(QString::fromStdString((dir / "code.hex").string()));
    static_cast<QDialog*>(dialog)->accept();  // public there, protected in QFileDialog
  });
  const FileDialogResult result = service.OpenFile(request);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(std::filesystem::path(result.path), dir / "code.hex");
  EXPECT_EQ(result.filterIndex, 2);

  WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(service.OpenFile(request).accepted);
}

TEST(QtMessageService, SaveFileAsksBeforeReplacingAFile) {
  fqtest::TempDir dir;
  std::ofstream(dir / "old.bin") << "x";
  QtMessageService service;
  FileDialogRequest request;
  request.initialPath = (dir / "old.bin").string();
  request.filters = kFilters;
  request.defaultSuffix = "bin";
  request.confirmOverwrite = true;
  bool asked = false;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    // Armed before accept(), because accept() itself puts up the question and blocks until it is
    // answered. The inner handler runs in that second, nested loop.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      asked = true;
      box->button(QMessageBox::Yes)->click();
    });
    static_cast<QDialog*>(dialog)->accept();  // public there, protected in QFileDialog
  });
  const FileDialogResult result = service.SaveFile(request);
  // Shows that the question really came up; the path alone would look the same without it.
  EXPECT_TRUE(asked);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(std::filesystem::path(result.path), dir / "old.bin");
  EXPECT_EQ(result.filterIndex, 1);
}

}  // namespace
}  // namespace platform
