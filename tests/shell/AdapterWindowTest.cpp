// The adapter choice in the window: the Adapter dialog of the window menu,
// the status bar's adapter pane, and the parts of other makers in the
// cascade, all on the real library.
#include "../cli/CliProcess.h"
#include "AdapterChoice.h"
#include "CAdapterDlg.h"
#include "CFlashQuillDlg.h"
#include "CMainFlashDlg.h"
#include "CodeAreaChooser.h"
#include "Dialog.h"
#include "Files.h"
#include "MessageService.h"
#include "PrivateProfile.h"
#include "QemuTarget.h"
#include "QtMessageDispatcher.h"
#include "ScopedEnv.h"
#include "SimulatedTarget.h"
#include "TempDir.h"
#include "TextTable.h"
#include "vq_process.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

#include <string>

namespace fq::shell {
namespace {

namespace id = fq::texts::id;
using fq::adapter::AdapterChoice;
using Kind = fq::adapter::AdapterChoice::Kind;

// The library's per-user file in a scratch folder, the environment clear of
// adapter settings, and a recording message service.
struct AdapterFixture : testing::Test {
  // The members build on each other in this order: userFile needs dir, ini takes userFile's
  // characters, and messageScope points at messages. Destruction runs the other way, so the scope
  // ends before the service it installed.
  fqtest::TempDir dir;
  std::filesystem::path userFile = dir / "config" / "vantic.ini";
  fqtest::ScopedEnv ini{"VANTIC_INI", userFile.c_str()};
  fqtest::ScopedEnv backend{"VANTIC_BACKEND", nullptr};
  fqtest::ScopedEnv address{"VANTIC_GDB_ADDRESS", nullptr};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};

  // Both constructor and destructor set English, because the language index outlives a fixture and
  // some tests here switch to Chinese. Only the folder is made; the settings file is absent until
  // something writes it.
  AdapterFixture() {
    fq::texts::SetLanguageIndex(fq::texts::kEnglish);
    std::filesystem::create_directories(userFile.parent_path());
  }
  ~AdapterFixture() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // Reads the file afresh on each call, so a test sees what was really written and not what a
  // dialog still holds. The default "<absent>" tells a missing key from an empty value.
  std::string Stored(const char* key) const {
    return platform::GetProfileString(userFile, "vantic", key, "<absent>", 256);
  }
};

// Returns null, after recording a failure with the ID, when the control is missing or is not a
// Widget. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
template <class Widget>
Widget* Find(QWidget* dialog, int controlId) {
  auto* widget = qobject_cast<Widget*>(platform::FindControl(dialog, controlId));
  EXPECT_NE(widget, nullptr) << controlId;
  return widget;
}

// Clicks as a user would: Qt ignores click() on a disabled button, so a press that must have an
// effect needs the control enabled first. The handler has run by the time this returns.
void Press(QWidget* dialog, int controlId) {
  Find<QAbstractButton>(dialog, controlId)->click();
}

TEST_F(AdapterFixture, DialogWritesTheChoiceAndKeepsTheFilesOtherKeys) {
  fqtest::WriteFile(userFile, "[vantic]\nspeed = 0\nbackend = simulated\ngdb.reset = reset run\n");
  {
    // The starting choice and the file to write are separate arguments. ActiveAdapter() must be
    // called after the file is written, since the radio button checked below depends on it.
    CAdapterDlg dialog(fq::adapter::ActiveAdapter(), userFile.string());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Adapter");
    EXPECT_TRUE(Find<QRadioButton>(&dialog, id::kAdapterSimulated)->isChecked());
    QLineEdit* entry = Find<QLineEdit>(&dialog, id::kAdapterAddress);
    EXPECT_FALSE(entry->isEnabled());
    Press(&dialog, id::kAdapterGdb);
    EXPECT_TRUE(entry->isEnabled());
    entry->setText(" 127.0.0.1:3333 ");
    Press(&dialog, id::kOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice(), (AdapterChoice{Kind::Gdb, "127.0.0.1:3333"}));
  }
  EXPECT_EQ(Stored("backend"), "gdb");
  EXPECT_EQ(Stored("gdb.address"), "127.0.0.1:3333");
  EXPECT_EQ(Stored("speed"), "0");
  EXPECT_EQ(Stored("gdb.reset"), "reset run");
  EXPECT_TRUE(messages.shown_.empty());

  // Opened again, it shows what was written; Simulated keeps the address.
  CAdapterDlg again(fq::adapter::ActiveAdapter(), userFile.string());
  EXPECT_TRUE(Find<QRadioButton>(&again, id::kAdapterGdb)->isChecked());
  EXPECT_EQ(Find<QLineEdit>(&again, id::kAdapterAddress)->text(), "127.0.0.1:3333");
  Press(&again, id::kAdapterSimulated);
  Press(&again, id::kOk);
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(Stored("backend"), "simulated");
  EXPECT_EQ(Stored("gdb.address"), "127.0.0.1:3333");
}

TEST_F(AdapterFixture, DialogRefusesAnAddressTheLibraryCannotUse) {
  // Kept to compare the whole file at the end: four bad addresses in two languages make eight
  // refusals, and none may change a byte.
  const std::string before = "[vantic]\nbackend = simulated\n";
  fqtest::WriteFile(userFile, before);
  for (const char* language : {"en", "zh"}) {
    SCOPED_TRACE(language);
    const bool chinese = std::string(language) == "zh";
    fq::texts::SetLanguageIndex(chinese ? fq::texts::kChinese : fq::texts::kEnglish);
    // One address per way to fail: nothing at all, a host without a port, a port above 65535, and
    // a socket prefix without a path.
    for (const char* bad : {"", "127.0.0.1", "host:70000", "unix:"}) {
      SCOPED_TRACE(bad);
      messages.shown_.clear();
      CAdapterDlg dialog(AdapterChoice{}, userFile.string());
      dialog.show();
      Press(&dialog, id::kAdapterGdb);
      Find<QLineEdit>(&dialog, id::kAdapterAddress)->setText(QString::fromUtf8(bad));
      Press(&dialog, id::kOk);
      EXPECT_TRUE(dialog.isVisible());
      // A QDialog that was never accepted has the result Rejected, so this shows that OK did not
      // go through, while the visibility check shows that the dialog did not close either.
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      ASSERT_EQ(messages.shown_.size(), 1u);
      const std::string expected = chinese
                                       ? "\"" + std::string(bad) + "\" 不是 GDB 服务器地址"
                                       : "\"" + std::string(bad) + "\" is not a GDB server address";
      // rfind with position 0 only matches at the start, so this is a prefix test: the message
      // must open with the quoted address and may go on with further text.
      EXPECT_EQ(messages.shown_[0].text.rfind(expected, 0), 0u) << messages.shown_[0].text;
      EXPECT_EQ(messages.shown_[0].icon, platform::MessageIcon::Warning);
      EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(chinese ? "适配器" : "Adapter"));
    }
  }
  EXPECT_EQ(fqtest::ReadFile(userFile), before);
}

TEST_F(AdapterFixture, DialogReportsAFileItCannotWrite) {
  // The settings folder is a plain file, so the choice cannot be stored.
  const std::filesystem::path blocked = dir / "plain" / "vantic.ini";
  fqtest::WriteFile(dir / "plain", "not a folder");
  CAdapterDlg dialog(AdapterChoice{}, blocked.string());
  dialog.show();
  Press(&dialog, id::kOk);
  // A choice that could not be stored must not look accepted: the dialog stays open and exactly
  // one message appears.
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].caption, "Adapter");
}

// The window on the real library, with the fixture's per-user file.
struct AdapterWindowFixture : AdapterFixture {
  // The window works on state, which the tests read to see what it selected. Tests hold the window
  // in a local variable, so it is destroyed before these members.
  fqtest::SimulatedTarget target;
  platform::QtMessageDispatcher dispatcher;
  fq::adapter::TargetState state;

  // Builds and shows a window that starts in English whatever the machine's locale is, and hands
  // it to the caller. A test that wants a certain adapter must write userFile before calling this.
  std::unique_ptr<CFlashQuillDlg> Open(WindowAnswers answers = {}) {
    ShellEnvironment environment;
    environment.programPath = (dir / "flashquill").string();
    environment.appName = "flashquill";
    environment.localeName = "en_US";
    auto window = std::make_unique<CFlashQuillDlg>(environment, state, answers);
    window->show();
    return window;
  }
};

// Finds an item by the command number in its data, because its text changes with the language.
// Returns null when no item carries the number; an item without data reads as 0.
QAction* MenuItem(CFlashQuillDlg& window, int command) {
  for (QAction* item : window.SystemMenu()->actions()) {
    if (item->data().toInt() == command)
      return item;
  }
  return nullptr;
}

TEST_F(AdapterWindowFixture, StatusBarShowsTheAdapterTheDialogChose) {
  fqtest::WriteFile(userFile, "[vantic]\nbackend = gdb\ngdb.address = 127.0.0.1:3333\n");
  auto window = Open();
  EXPECT_EQ(window->AdapterStatusText(), "GDB 127.0.0.1:3333");

  // The library's status texts have a pane of their own.
  std::intptr_t answer = 0;
  vqSendMessage(window->WindowHandle(), VANTIC_MSG_STATUS, 0, VANTIC_STATUS_PROGRAMMING, &answer);
  EXPECT_EQ(window->StatusText(0), "Programming Code");
  EXPECT_EQ(window->AdapterStatusText(), "GDB 127.0.0.1:3333");

  QAction* item = MenuItem(*window, 48);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString::fromUtf8("Adapter…"));
  bool sawDialog = false;
  // OnSysCommand(48) does not return until the modal dialog closes, so the answers are queued
  // first and run inside the dialog's own event loop. Each such callback must end by pressing a
  // button that closes the dialog. An ASSERT in here leaves only the lambda, which is why
  // sawDialog is checked afterwards.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    sawDialog = true;
    EXPECT_TRUE(Find<QRadioButton>(dialog, id::kAdapterGdb)->isChecked());
    Find<QLineEdit>(dialog, id::kAdapterAddress)->setText("unix:/tmp/probe.sock");
    Press(dialog, id::kOk);
  });
  window->OnSysCommand(48);
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(window->AdapterStatusText(), "GDB unix:/tmp/probe.sock");
  EXPECT_EQ(Stored("gdb.address"), "unix:/tmp/probe.sock");
  // The next operation already goes to the GDB backend, which finds no ID
  // register on a KDR part, where the simulator would pass it.
  messages.shown_.clear();
  Press(window.get(), id::kCheckId);
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "KDR1016A : ID fail !");

  // The same queued pattern, now from GDB back to Simulated; the address field is left as it was.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, id::kAdapterSimulated);
    Press(dialog, id::kOk);
  });
  window->OnSysCommand(48);
  EXPECT_EQ(window->AdapterStatusText(), "Simulated");
  EXPECT_EQ(Stored("backend"), "simulated");
  messages.shown_.clear();
  Press(window.get(), id::kCheckId);
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "KDR1016A : PASS !");

  // Cancel changes nothing.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // GDB is picked before Cancel so that there is a change to discard; cancelling an untouched
    // dialog would prove nothing.
    Press(dialog, id::kAdapterGdb);
    Press(dialog, id::kCancel);
  });
  window->OnSysCommand(48);
  EXPECT_EQ(window->AdapterStatusText(), "Simulated");
  EXPECT_EQ(Stored("backend"), "simulated");

  // The item pointer was fetched before the language switch, so this also shows that the menu's
  // action is renamed in place and not replaced.
  window->OnSysCommand(320);
  EXPECT_EQ(item->text(), QString::fromUtf8("适配器…"));
  window->accept();
}

// Parts of other makers come from the library's catalogue through their own
// series; they have no hardware options and no ISP memory.
TEST_F(AdapterWindowFixture, OtherMakersPartsInTheCascade) {
  auto window = Open();
  auto* series = Find<QComboBox>(window.get(), id::kSeriesList);
  ASSERT_EQ(series->count(), 2);
  EXPECT_EQ(series->itemText(1), "Cortex-M0 (other makers)");
  // Setting the index from code emits the same change signal as a user's pick, and that is what
  // refills the part list read below.
  series->setCurrentIndex(1);
  auto* parts = Find<QComboBox>(window.get(), id::kPartList);
  ASSERT_GT(parts->count(), 1);
  EXPECT_EQ(parts->itemText(0), "nRF51822-256K");
  // Setting the index that is already current emits no signal, so the first pass can check the
  // part that the series change selected by itself. Later passes check parts picked one by one.
  for (int i = 0; i < parts->count(); ++i) {
    parts->setCurrentIndex(i);
    SCOPED_TRACE(parts->currentText().toStdString());
    ASSERT_NE(state.CurrentPart, nullptr);
    EXPECT_GE(state.CurrentPart->partId, 1000);
    EXPECT_EQ(QString::fromUtf8(state.ctx.partName), parts->currentText());
    EXPECT_FALSE(platform::FindControl(window.get(), id::kInsertIsp)->isEnabled());
    // The option lists have consecutive control IDs from kFirstOptionList, and the check boxes
    // likewise from kFirstOptionCheck, so an offset reaches each of them.
    for (int list = 0; list < id::kOptionListCount; ++list) {
      EXPECT_FALSE(platform::FindControl(window.get(), id::kFirstOptionList + list)->isEnabled());
    }
    for (int box = 0; box < id::kOptionCheckCount; ++box) {
      EXPECT_FALSE(platform::FindControl(window.get(), id::kFirstOptionCheck + box)->isEnabled());
    }
  }
  // A language switch renames the series and keeps the part.
  const std::int32_t partId = state.CurrentPart->partId;
  window->OnSysCommand(320);
  EXPECT_EQ(series->itemText(1), QString::fromUtf8("Cortex-M0 (其他厂商)"));
  EXPECT_EQ(series->currentIndex(), 1);
  EXPECT_EQ(state.CurrentPart->partId, partId);
  window->accept();
}

// The window's Update Target, Check ID and Read Chip Checksum on QEMU's
// nRF51 through its GDB server, and the command line reading back the same
// flash from the same target.
TEST_F(AdapterWindowFixture, UpdateTargetOnTheEmulatedChipGivesTheCommandLinesFlash) {
  // The emulator and the cross compiler are optional on a build machine. GTEST_SKIP returns from
  // the test body, so a missing tool counts as skipped and not as failed.
  if (fqtest::QemuTarget::Program().empty())
    GTEST_SKIP() << "qemu-system-arm was not found when the tests were configured";
  if (std::string(FQ_TEST_FIRMWARE).empty())
    GTEST_SKIP() << "arm-none-eabi-gcc was not found, so the test firmware was not built";
  // This local hides the fixture's simulated target for the rest of the test. It is declared
  // before the window, so the emulator is still there when the window is destroyed.
  fqtest::QemuTarget target(dir.path());
  ASSERT_TRUE(target.Ready()) << target.Log();
  // The address is known only from the running emulator, and the window reads the settings when it
  // opens, so the file is written exactly between the two. system_reset is a QEMU monitor command.
  fqtest::WriteFile(userFile, "[vantic]\nbackend = gdb\ngdb.address = " + target.Address() +
                                  "\ngdb.reset = system_reset\ngdb.timeout = 5000\n");
  const std::string firmware = (dir / "banner.bin").string();
  std::filesystem::copy_file(FQ_TEST_FIRMWARE, firmware);

  // The window gets only a pointer to this chooser, so the chooser is declared first and outlives
  // it.
  CodeAreaChooser area;
  auto window = Open(WindowAnswers{&area, nullptr, nullptr});
  EXPECT_EQ(window->AdapterStatusText(), QString::fromStdString("GDB " + target.Address()));
  Find<QComboBox>(window.get(), id::kSeriesList)->setCurrentIndex(1);
  ASSERT_NE(state.CurrentPart, nullptr);
  ASSERT_STREQ(state.ctx.partName, "nRF51822-256K");
  // The answer to the file dialog has to be queued before the press that asks for it.
  messages.openResults_.push_back({true, firmware, 1});
  Press(window.get(), id::kLoadFile);
  ASSERT_GT(window->FlashPage()->BufferBytes().size(), 0u);

  // Messages are not cleared in this test, so the expected counts run 1, 2, 3. A count of 1 here
  // also shows that loading the file raised no message.
  Press(window.get(), id::kUpdateTarget);
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Update Target ok !");
  // The success message alone would not prove much; text on the serial line shows that the chip
  // runs the firmware just written.
  EXPECT_TRUE(target.WaitForSerial("vantic firmware ")) << target.Serial();
  EXPECT_EQ(window->AdapterStatusText(), QString::fromStdString("GDB " + target.Address()));

  Press(window.get(), id::kCheckId);
  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[1].text, "nRF51822-256K : PASS !");

  // A press on a disabled button would do nothing, and the missing third message would then be
  // harder to explain.
  ASSERT_TRUE(platform::FindControl(window.get(), id::kReadChecksum)->isEnabled());
  Press(window.get(), id::kReadChecksum);
  ASSERT_EQ(messages.shown_.size(), 3u);
  const std::string windowSays = messages.shown_[2].text;
  ASSERT_EQ(windowSays.rfind("Chip Checksum : 0x", 0), 0u) << windowSays;
  EXPECT_FALSE(state.Busy);
  // The window is finished before a second process drives the same GDB server.
  window->accept();

  // The command line composes the same file into its own buffer: the target
  // holds exactly that, and the window read the same sum.
  const fqtest::CliResult cli =
      fqtest::RunCliProcess({"read-checksum", "--part", "nRF51822-256K", "--adapter",
                             "gdb:" + target.Address(), firmware},
                            {}, dir.path());
  ASSERT_EQ(cli.exitCode, 0) << cli.out << cli.err;
  EXPECT_NE(cli.out.find("match: yes"), std::string::npos) << cli.out;
  // "Chip Checksum : 0x" is 18 characters long, so substr(18) leaves just the digits. The line
  // break in the search text stops a longer number with the same beginning from matching.
  EXPECT_NE(cli.out.find("targetChecksum: " + windowSays.substr(18) + "\n"), std::string::npos)
      << cli.out << windowSays;
}

}  // namespace
}  // namespace fq::shell
