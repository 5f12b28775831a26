/*
 * Tests the main window itself: layout, texts in two languages, menu, part selection, settings and
 * how it behaves while an operation runs. WindowFixture gives each test a scratch folder, a
 * recording message service and a fake adapter with a small catalogue; a test prepares these,
 * calls Open and then works through control ids. Tests of running operations hold the worker back
 * or send progress from it, and make their checks from timers while the starting click has not yet
 * returned. The last test repeats the path on the simulated adapter.
 */
#include "../parts/CatalogueFixture.h"
#include "CAboutDlg.h"
#include "CFlashQuillDlg.h"
#include "Dialog.h"
#include "FakeAdapter.h"
#include "Files.h"
#include "MainWindowLayout.h"
#include "MessageService.h"
#include "PrivateProfile.h"
#include "QtMessageDispatcher.h"
#include "ScopedEnv.h"
#include "SimulatedTarget.h"
#include "SystemError.h"
#include "TempDir.h"
#include "Texts.h"
#include "VersionNote.h"
#include "vq_process.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

// The window reads its own version from this program's note.
VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "velquor Technology Co., Ltd.");

namespace fq::shell {
namespace {

using fqtest::ReadFile;

using fq::adapter::AdapterFunction;
using partstest::MakePart;
namespace id = fq::texts::id;

// Chinese expectations are written as UTF-8 literals in this source and decoded here before they
// are compared with Qt's texts.
QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// A main window in a scratch folder, on a fake adapter with a small catalogue.
struct WindowFixture : testing::Test {
  // Comes first because the settings path below is built from it, and is destroyed last, after the
  // objects that use the folder.
  fqtest::TempDir dir;
  std::filesystem::path ini = dir / "FlashQuill.ini";
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  platform::QtMessageDispatcher dispatcher;
  fq::adapter::FakeAdapter adapter;
  fq::adapter::TargetState state;
  partstest::Catalogue catalogue;
  std::vector<PartRecord> parts;

  // The part ids matter to the tests: Save VQP depends on them, and 52 is the part a fresh window
  // selects. Only the first part supports the chip checksum. HIDDEN1 is in the catalogue but must
  // not appear in the part list.
  WindowFixture() {
    fq::texts::SetLanguageIndex(fq::texts::kEnglish);
    PartRecord first = MakePart("KDR1016A", 52);
    first.chipChecksumSupport = 1;
    catalogue.Add(first)
        .Add(MakePart("KDR0859", 59))
        .Add(MakePart("KDR0860", 60))
        .Add(MakePart("KDR0865", 65))
        .Add(MakePart("KDR0871", 71))
        .Add(MakePart("KDR0872", 72))
        .Add(MakePart("HIDDEN1", 90, 14, 0));
    // The adapter's field wants a mutable pointer, hence the cast. It is taken after the last Add,
    // once the catalogue is complete.
    adapter.partList_ = const_cast<PartRecord*>(catalogue.Data());
    adapter.offLineSupported_ = 1;
  }
  ~WindowFixture() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // The program path lies in the scratch folder, which makes the window use the FlashQuill.ini
  // there and look for the library beside it. The version is read from this test program.
  ShellEnvironment Environment(const char* locale = "en_US.UTF-8") const {
    ShellEnvironment environment;
    environment.programPath = (dir / "flashquill").string();
    environment.appName = "flashquill";
    environment.localeName = locale;
    environment.versionFile = platform::CurrentExecutablePath();
    return environment;
  }

  // Replaces the whole file. It has to run before Open, since the window reads its settings when
  // it starts.
  void WriteSettings(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
  // Reads the file and not the window's memory, so it shows what was really saved. The default
  // "<absent>" tells a missing key from an empty value.
  std::string Stored(const char* key) const {
    return platform::GetProfileString(ini, "SETTING", key, "<absent>", 2048);
  }

  // Showing the window matters, because tests later use isVisible() to see whether it was closed.
  std::unique_ptr<CFlashQuillDlg> Open(const char* locale = "en_US.UTF-8") {
    auto window = std::make_unique<CFlashQuillDlg>(Environment(locale), state);
    window->show();
    return window;
  }
};

// Reports a missing control with its id, but as a function with a result it cannot stop the test
// and still returns null.
QWidget* Control(QWidget* window, int controlId) {
  QWidget* control = platform::FindControl(window, controlId);
  EXPECT_NE(control, nullptr) << controlId;
  return control;
}

QComboBox* Combo(QWidget* window, int controlId) {
  return qobject_cast<QComboBox*>(Control(window, controlId));
}

QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) {
    items << combo->itemText(i);
  }
  return items;
}

// A disabled button ignores click(), just as it ignores a user; the tests of running operations
// send commands this way and count the calls that got through.
void Click(QWidget* window, int controlId) {
  qobject_cast<QAbstractButton*>(Control(window, controlId))->click();
}

// An UpdateTarget that blocks on the worker thread until the test lets go.
struct Gate {
  // Guards open, which the test thread sets and the worker thread reads.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  void Release() {
    {
      // The lock ends before the notification, so the woken thread does not have to wait for it
      // again.
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
  std::int32_t WaitThenReturn(std::int32_t result) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a release that comes before the wait as well as wake-ups without a
    // cause: the worker goes on only once open is true.
    changed.wait(lock, [this] { return open; });
    return result;
  }
};

// Without a settings file the locale decides the language, and the choice is written at once,
// before the window is closed.
TEST_F(WindowFixture, FirstStartWithChineseLocaleComesUpInChinese) {
  ASSERT_FALSE(std::filesystem::exists(ini));
  auto window = Open("zh_CN.UTF-8");
  EXPECT_EQ(fq::texts::LanguageIndex(), fq::texts::kChinese);
  EXPECT_EQ(Stored("LanguageID"), "1");
  EXPECT_NE(ReadFile(ini).find("[SETTING]"), std::string::npos);
  // The name comes from the environment and the number from this program's version note.
  EXPECT_EQ(window->windowTitle(), "flashquill v1.0.0.0");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(Control(window.get(), id::kLoadFile))->text(),
            Utf8("打开文件(&L)"));
  EXPECT_EQ(qobject_cast<QLabel*>(Control(window.get(), id::kPartLabel))->text(), Utf8("芯片型号"));
}

// The layout as the user sees it, whatever the font: every control lies
// inside the window, none covers another (frames aside, which carry
// controls), and the option panel's lists and boxes lie inside their frames.
TEST_F(WindowFixture, ControlsStayInsideTheWindowWithoutCoveringEachOther) {
  auto window = Open();
  std::vector<QWidget*> covering;
  std::set<int> seen;
  // Only direct children are compared, because geometry() is relative to the parent and rectangles
  // from different parents could not be set against each other. Children without a control id are
  // skipped.
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const int controlId = platform::ControlId(child);
    if (controlId == 0)
      continue;
    seen.insert(controlId);
    EXPECT_TRUE(window->rect().contains(child->geometry()))
        << controlId << " at " << child->geometry().x() << "," << child->geometry().y() << " "
        << child->width() << "x" << child->height();
    if (qobject_cast<QGroupBox*>(child) == nullptr)
      covering.push_back(child);
  }
  // Guards the loop above against passing on too few controls. The list at +5 and the box at +13
  // are the last of their rows, so a shortened panel would be noticed.
  for (int controlId :
       {id::kBanner, id::kTypeList, id::kPartList, id::kUpdateTarget, id::kExit, id::kReadChecksum,
        id::kFirstOptionList + 5, id::kFirstOptionCheck + 13, id::kBufferTab, id::kProgress})
    EXPECT_TRUE(seen.count(controlId)) << controlId;
  for (std::size_t i = 0; i < covering.size(); ++i) {
    // Starting at i + 1 tests each pair once and keeps a control from being compared with itself.
    // Rectangles that merely touch do not intersect.
    for (std::size_t j = i + 1; j < covering.size(); ++j) {
      EXPECT_FALSE(covering[i]->geometry().intersects(covering[j]->geometry()))
          << platform::ControlId(covering[i]) << " and " << platform::ControlId(covering[j]);
    }
  }
  const QRect panel = Control(window.get(), id::kOptionFrame)->geometry();
  for (int n = 0; n < 6; ++n) {
    const QRect group = Control(window.get(), id::kFirstOptionGroup + n)->geometry();
    EXPECT_TRUE(panel.contains(group)) << n;
    EXPECT_TRUE(group.contains(Control(window.get(), id::kFirstOptionList + n)->geometry())) << n;
  }
  for (int n = 0; n < 14; ++n) {
    EXPECT_TRUE(panel.contains(Control(window.get(), id::kFirstOptionCheck + n)->geometry())) << n;
  }
}

// The catalogue's parts are given no options, so the panel must be complete but blank. The literal
// numbers pin the ids themselves: six frames from 1108, six lists from 1116 and fourteen check
// boxes from 1122.
TEST_F(WindowFixture, OpensWithAnEmptyOptionPanelAndItsExtrasHidden) {
  auto window = Open();
  // Read Chip Checksum and the progress bar start hidden.
  EXPECT_FALSE(Control(window.get(), id::kReadChecksum)->isVisible());
  EXPECT_FALSE(window->ProgressBar()->isVisible());
  ASSERT_EQ(window->BufferTabs()->count(), 1);
  EXPECT_EQ(window->BufferTabs()->tabText(0), "Flash");
  // The option panel exists, empty and unusable.
  for (int control = 1108; control <= 1113; ++control) {
    EXPECT_TRUE(qobject_cast<QGroupBox*>(Control(window.get(), control))->title().isEmpty());
  }
  for (int control = 1116; control <= 1121; ++control) {
    EXPECT_FALSE(Combo(window.get(), control)->isEnabled());
    EXPECT_EQ(Combo(window.get(), control)->count(), 0);
  }
  for (int control = 1122; control <= 1135; ++control) {
    auto* check = qobject_cast<QCheckBox*>(Control(window.get(), control));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(check->text().isEmpty());
  }
  EXPECT_TRUE(window->StatusText(0).isEmpty());
  // No library beside this program: pane 1 stays empty.
  EXPECT_TRUE(window->StatusText(1).isEmpty());
}

// The library is copied beside the program path before the window opens. The expected numbers are
// read from the same file, so the test does not depend on a particular library version.
TEST_F(WindowFixture, LibraryVersionBesideTheProgramFillsStatusPaneOne) {
  std::filesystem::copy_file(std::filesystem::path(FQ_BINARY_DIR) / "bin" / "libvantic.so",
                             dir / "libvantic.so");
  platform::VersionInfo library;
  ASSERT_EQ(platform::ReadVersionInfo(dir / "libvantic.so", library), 0);
  auto window = Open();
  const auto& v = library.numbers;
  EXPECT_EQ(window->StatusText(1),
            QString("DLL Version : %1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
}

// Installed, the library sits in another folder and the loader names it.
TEST_F(WindowFixture, LibraryTheLoaderOpenedFillsStatusPaneOne) {
  const std::filesystem::path elsewhere = dir / "lib" / "flashquill";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(std::filesystem::path(FQ_BINARY_DIR) / "bin" / "libvantic.so",
                             elsewhere / "libvantic.so");
  platform::VersionInfo library;
  ASSERT_EQ(platform::ReadVersionInfo(elsewhere / "libvantic.so", library), 0);
  ShellEnvironment environment = Environment();
  // Names the library file outright, as its folder is not the program's. The last check confirms
  // that no copy beside the program could have supplied the version.
  environment.libraryFile = (elsewhere / "libvantic.so").string();
  CFlashQuillDlg window(environment, state);
  const auto& v = library.numbers;
  EXPECT_EQ(window.StatusText(1),
            QString("DLL Version : %1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
  EXPECT_FALSE(std::filesystem::exists(dir / "libvantic.so"));
}

// Goes from English to Chinese through the menu and back through a command number, comparing the
// whole text table after each change.
TEST_F(WindowFixture, LanguageSwitchRenewsEveryCaptionAndTooltipAtOnce) {
  auto window = Open();
  // Walks the window's text table up to its end mark and splits each entry into caption and
  // tooltip, so a row added to the table is tested without a change here.
  const auto expectTexts = [&](int language) {
    for (const fq::texts::TextTable* row = fq::texts::MainWindowTexts;
         row->key != fq::texts::kEndOfTable; ++row) {
      SCOPED_TRACE(row->key);
      const fq::texts::CaptionParts parts =
          fq::texts::SplitCaption(language == fq::texts::kChinese ? row->chinese : row->english);
      QWidget* control = Control(window.get(), row->key);
      EXPECT_EQ(platform::ControlText(control),
                QString::fromUtf8(parts.caption.data(), parts.caption.size()));
      EXPECT_EQ(control->toolTip(), QString::fromUtf8(parts.tooltip.data(), parts.tooltip.size()));
    }
  };
  expectTexts(fq::texts::kEnglish);
  EXPECT_EQ(Control(window.get(), id::kUpdateTarget)->toolTip(),
            "Program the code and hardware option to the target");

  // Chosen from the window's menu, as the user does.
  QMenu* languageMenu = window->SystemMenu()->actions().front()->menu();
  ASSERT_NE(languageMenu, nullptr);
  languageMenu->actions()[1]->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Stored("LanguageID"), "1");
  expectTexts(fq::texts::kChinese);
  EXPECT_EQ(Control(window.get(), id::kUpdateTarget)->toolTip(),
            Utf8("将代码缓冲区的数据和硬件信息写入目标芯片"));

  // The menu follows: check mark on the current language, titles renewed.
  QMenu* menu = window->SystemMenu();
  const QList<QAction*> items = menu->actions();
  ASSERT_FALSE(items.isEmpty());
  QMenu* languages = items.front()->menu();
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(items.front()->text(), Utf8("语言(&L)"));
  ASSERT_EQ(languages->actions().size(), 2);
  EXPECT_EQ(languages->actions()[0]->text(), "English(&E)");
  EXPECT_EQ(languages->actions()[1]->text(), Utf8("简体中文(&C)"));
  EXPECT_FALSE(languages->actions()[0]->isChecked());
  EXPECT_TRUE(languages->actions()[1]->isChecked());
  EXPECT_EQ(items.back()->text(), Utf8("关于 flashquill"));

  // Choosing the active language again writes nothing.
  std::filesystem::remove(ini);
  window->OnSysCommand(320);
  EXPECT_FALSE(std::filesystem::exists(ini));

  // The low four bits of a command do not count.
  window->OnSysCommand(304 + 3);
  EXPECT_EQ(fq::texts::LanguageIndex(), fq::texts::kEnglish);
  EXPECT_EQ(Stored("LanguageID"), "0");
  expectTexts(fq::texts::kEnglish);
  EXPECT_EQ(window->SystemMenu()->actions().front()->text(), "Language(&L)");
  EXPECT_EQ(window->SystemMenu()->actions().back()->text(), "About flashquill");
}

// What a standard button of Qt's says now, as in a message box.
QString CancelButtonText() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

TEST_F(WindowFixture, LanguageItemsKeepTheirMarkAndQtTextsFollow) {
  struct Case {
    int item;  // 0 English, 1 Chinese
    const char* cancel;
  };
  // Chinese and English are each chosen twice in a row, then Chinese once more, so both a change
  // and a repeat are tested in either language.
  const Case cases[] = {{1, "取消"}, {1, "取消"}, {0, "Cancel"}, {0, "Cancel"}, {1, "取消"}};
  auto window = Open();
  QMenu* languages = window->SystemMenu()->actions().front()->menu();
  ASSERT_NE(languages, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Chosen twice in a row, the active item is chosen again.
    languages->actions()[c.item]->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(languages->actions()[c.item]->isChecked());
    EXPECT_FALSE(languages->actions()[1 - c.item]->isChecked());
    EXPECT_EQ(CancelButtonText(), Utf8(c.cancel));
  }
  // Qt's own texts return to English when the window is destroyed, although Chinese was chosen
  // last: the translation goes with the window.
  window.reset();
  EXPECT_EQ(CancelButtonText(), "Cancel");

  // A start in Chinese has Qt's texts in Chinese from the first window on.
  window = Open("zh_CN.UTF-8");
  EXPECT_EQ(CancelButtonText(), Utf8("取消"));
}

// Tries four ways to open the same menu. It is hidden after each, since a menu left open would
// make the next check pass by itself.
TEST_F(WindowFixture, MenuIsReachableFromBannerMenuKeyAndShiftF10) {
  auto window = Open();
  QWidget* banner = Control(window.get(), id::kBanner);
  emit banner->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(window->SystemMenu()->isVisible());
  window->SystemMenu()->hide();

  QWidget* button = Control(window.get(), id::kExit);
  // A context-menu event from the keyboard goes to the control with the focus, here a button, and
  // must still bring up the window's menu.
  QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                 button->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(button, &fromKeyboard);
  EXPECT_TRUE(window->SystemMenu()->isVisible());
  window->SystemMenu()->hide();

  // The window is made active and the button focused before the key presses, so the keys arrive as
  // they would from a user.
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  button->setFocus();
  QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(window->SystemMenu()->isVisible());
  window->SystemMenu()->hide();

  // The Menu key itself, not only the event it stands for.
  QTest::keyClick(button, Qt::Key_Menu);
  EXPECT_TRUE(window->SystemMenu()->isVisible());
  window->SystemMenu()->hide();
}

TEST_F(WindowFixture, AboutBoxWithoutAdapterAndDuringAnOperation) {
  adapter.SetResult(fq::adapter::AdapterFunction::GetCarrowInformation, VANTIC_E_NO_ADAPTER);
  const auto text = [](QWidget* about, int controlId) {
    return platform::ControlText(platform::FindControl(about, controlId));
  };
  // The box is built from facts filled in by hand and needs no main window. The library version is
  // left out, which is why its line ends after "DLL : ".
  CAboutDlg::Facts facts;
  facts.appName = "flashquill";
  facts.appVersionText = "1.0.0.0";
  facts.companyText = "velquor Technology Co., Ltd.";
  {
    CAboutDlg about(facts, nullptr);
    EXPECT_EQ(about.windowTitle(), "About flashquill");
    EXPECT_EQ(text(&about, id::kAboutApplication), "AP : Version 1.0.0.0");
    EXPECT_EQ(text(&about, id::kAboutLibrary), "DLL : ");
    EXPECT_EQ(text(&about, id::kAboutFirmware), "No device connected");
    EXPECT_EQ(text(&about, id::kAboutHardware), "");
    EXPECT_EQ(text(&about, id::kAboutMaker), "Copyright (C) velquor Technology Co., Ltd.");
    // Stacked top to bottom: 1000, 1179, 1178, 1180, 1001.
    int previous = -1;
    for (int line : {id::kAboutApplication, id::kAboutLibrary, id::kAboutFirmware,
                     id::kAboutHardware, id::kAboutMaker}) {
      const int y = platform::FindControl(&about, line)->y();
      EXPECT_GT(y, previous) << line;
      previous = y;
    }
  }
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::GetCarrowInformation), 1);

  // With the adapter marked busy, the box must leave it alone: the call count stays at 1 and the
  // device lines are blank instead of reporting a missing device.
  facts.adapterBusy = true;
  CAboutDlg busy(facts, nullptr);
  EXPECT_EQ(text(&busy, id::kAboutFirmware), "");
  EXPECT_EQ(text(&busy, id::kAboutHardware), "");
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::GetCarrowInformation), 1);
}

TEST_F(WindowFixture, AboutCommandOpensTheBoxInTheCurrentLanguage) {
  adapter.SetResult(fq::adapter::AdapterFunction::GetCarrowInformation, VANTIC_E_NO_ADAPTER);
  auto window = Open("zh_CN");
  QString title;
  QString firmware;
  // The command below opens a modal box and does not return until it is closed. The timer is
  // therefore queued first; it fires inside the box's event loop, reads the texts and accepts the
  // box.
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    title = about->windowTitle();
    firmware = platform::ControlText(platform::FindControl(about, id::kAboutFirmware));
    qobject_cast<QDialog*>(about)->accept();
  });
  window->OnSysCommand(16);
  EXPECT_EQ(title, Utf8("关于 flashquill"));
  EXPECT_EQ(firmware, "No device connected");
}

// Follows the three lists from type to series to part and checks that the selection reaches the
// target context. The type list has a single entry, so there is nothing to choose and it is off.
TEST_F(WindowFixture, CascadeWithTheShippedTables) {
  auto window = Open();
  QComboBox* types = Combo(window.get(), id::kTypeList);
  EXPECT_EQ(Items(types), QStringList{"Cortex-M0"});
  EXPECT_FALSE(types->isEnabled());
  EXPECT_EQ(Items(Combo(window.get(), id::kSeriesList)),
            (QStringList{"KDR Series", "Cortex-M0 (other makers)"}));
  QComboBox* partList = Combo(window.get(), id::kPartList);
  EXPECT_EQ(Items(partList),
            (QStringList{"KDR1016A", "KDR0859", "KDR0860", "KDR0865", "KDR0871", "KDR0872"}));
  EXPECT_EQ(partList->currentIndex(), 0);
  ASSERT_NE(state.CurrentPart, nullptr);
  EXPECT_EQ(state.CurrentPart->partId, 52);
  EXPECT_EQ(state.ctx.partId, 52);
  // Copied from the part's checksum support, which the fixture sets to 1 for this part alone; the
  // same support turns Read Chip Checksum on.
  EXPECT_EQ(state.ctx.saveChipChecksum, 1);
  EXPECT_TRUE(Control(window.get(), id::kReadChecksum)->isEnabled());
  EXPECT_FALSE(Control(window.get(), id::kOffLineMode)->isEnabled());

  // Position 3 is KDR0865, a part without checksum support, so the button must go off with the
  // selection.
  partList->setCurrentIndex(3);
  EXPECT_EQ(state.CurrentPart->partId, 65);
  EXPECT_FALSE(Control(window.get(), id::kReadChecksum)->isEnabled());
  window->accept();
  EXPECT_EQ(Stored("PartNo"), "KDR0865");
}

// The remembered name is compared exactly: kdr0871 does not match KDR0871, and the window falls
// back to the first part.
TEST_F(WindowFixture, RememberedPartDifferingInLetterCaseSelectsTheFirstPart) {
  WriteSettings("[SETTING]\nLanguageID=0\nPartNo=kdr0871\n");
  auto window = Open();
  EXPECT_EQ(Combo(window.get(), id::kPartList)->currentText(), "KDR1016A");
  EXPECT_EQ(state.ctx.partId, 52);
}

TEST_F(WindowFixture, RememberedPartIsSelectedAgain) {
  WriteSettings("[SETTING]\nLanguageID=0\nPartNo=KDR0871\n");
  auto window = Open();
  EXPECT_EQ(Combo(window.get(), id::kPartList)->currentText(), "KDR0871");
  EXPECT_EQ(state.ctx.partId, 71);
}

// The button is off for the part ids 60, 65 and 71 and on for 59, 72 and 52. The first part comes
// last in the table because the window starts with it, and this way choosing it is a real change.
TEST_F(WindowFixture, SaveVqpFollowsThePartId) {
  auto window = Open();
  QComboBox* partList = Combo(window.get(), id::kPartList);
  const std::pair<const char*, bool> cases[] = {{"KDR0859", true},  {"KDR0860", false},
                                                {"KDR0865", false}, {"KDR0871", false},
                                                {"KDR0872", true},  {"KDR1016A", true}};
  for (const auto& [name, enabled] : cases) {
    SCOPED_TRACE(name);
    partList->setCurrentIndex(partList->findText(name));
    EXPECT_EQ(Control(window.get(), id::kSaveVqp)->isEnabled(), enabled);
    EXPECT_FALSE(Control(window.get(), id::kOffLineMode)->isEnabled());
  }
}

TEST_F(WindowFixture, EmptyCatalogueLeavesPartCommandsDisabled) {
  partstest::Catalogue empty;
  // Replaces the fixture's list and has to happen before the window opens and reads it. With no
  // part to select, CurrentPart is null and the commands that need a part stay off.
  adapter.partList_ = const_cast<PartRecord*>(empty.Data());
  auto window = Open();
  EXPECT_EQ(Combo(window.get(), id::kPartList)->count(), 0);
  EXPECT_EQ(state.CurrentPart, nullptr);
  for (int command : {id::kLoadFile, id::kInsertIsp, id::kSaveVqp, id::kUpdateTarget,
                      id::kOffLineMode, id::kSaveBuffer, id::kCheckId, id::kReadChecksum}) {
    EXPECT_FALSE(Control(window.get(), command)->isEnabled()) << command;
  }
  EXPECT_TRUE(Control(window.get(), id::kExit)->isEnabled());
}

// Shows which values are corrected, kept or rewritten. The filter index 7 is read as 1, and that
// correction is saved when the window closes.
TEST_F(WindowFixture, SettingsAreReadAtStartAndWrittenWhenChanged) {
  const std::string original =
      "[SETTING]\nLanguageID=0\nLoadFilePath=/Data/Image.BIN\nPartNo=KDR0859\n"
      "LastFilterIndex=7\n";
  WriteSettings(original);
  auto window = Open();
  EXPECT_EQ(window->AppSettings().values_.lastFilterIndex, 1);
  EXPECT_EQ(window->AppSettings().values_.loadFilePath, "/Data/Image.BIN");
  // Differs from the stored path in letter case alone. Such a change does not count as one, so the
  // file keeps the spelling it had.
  window->AppSettings().values_.loadFilePath = "/data/image.bin";
  window->accept();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Stored("LoadFilePath"), "/Data/Image.BIN");
  EXPECT_EQ(Stored("LastFilterIndex"), "1");
  EXPECT_EQ(Stored("PartNo"), "KDR0859");
}

TEST_F(WindowFixture, EnterEscAndExitCloseAfterSavingTheSettings) {
  const auto check = [&](const char* how, const std::function<void(CFlashQuillDlg&)>& close) {
    SCOPED_TRACE(how);
    // The file starts with KDR0859 each time and the list is then moved to position 5, KDR0872.
    // Finding KDR0872 in the file afterwards shows that this way of closing saved the settings.
    WriteSettings("[SETTING]\nLanguageID=0\nPartNo=KDR0859\n");
    auto window = Open();
    Combo(window.get(), id::kPartList)->setCurrentIndex(5);
    close(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Stored("PartNo"), "KDR0872");
  };
  check("enter on a list", [](CFlashQuillDlg& window) {
    QTest::keyClick(Combo(&window, id::kPartList), Qt::Key_Return);
  });
  check("escape", [](CFlashQuillDlg& window) { QTest::keyClick(&window, Qt::Key_Escape); });
  check("exit", [](CFlashQuillDlg& window) { Click(&window, id::kExit); });
  check("close box", [](CFlashQuillDlg& window) { window.close(); });
}

// Return on a focused button must run that button and not close the window, unlike Return on a
// list in the test above.
TEST_F(WindowFixture, EnterOnAFocusedButtonRunsThatButtonOnly) {
  auto window = Open();
  QWidget* checkId = Control(window.get(), id::kCheckId);
  QTest::keyClick(checkId, Qt::Key_Return);
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::CheckDeviceID), 1);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowFixture, OperationHoldsBackContextChangesSecondCommandsAndClosing) {
  WriteSettings("[SETTING]\nLanguageID=0\n");
  Gate gate;
  // The gate blocks the adapter call on the worker thread, which keeps the operation running for
  // as long as the checks need. It is declared before the window and outlives it.
  adapter.onUpdateTarget_ = [&](TargetContext*) { return gate.WaitThenReturn(0); };
  auto window = Open();
  // Erasing the chip with the empty buffer is confirmed once.
  messages.answers_ = {platform::MessageAnswer::Yes};
  bool checked = false;
  // The click on Update Target returns only when the operation is over, so the checks are queued
  // beforehand and run from the event loop during it.
  QTimer::singleShot(0, [&] {
    checked = true;
    EXPECT_TRUE(state.Busy);
    for (int control :
         {id::kLoadFile, id::kInsertIsp, id::kSaveVqp, id::kSeriesList, id::kPartList}) {
      EXPECT_FALSE(Control(window.get(), control)->isEnabled()) << control;
    }
    // Three commands and then three ways of closing are tried. The call counts after the run show
    // that the commands did nothing.
    Click(window.get(), id::kUpdateTarget);
    Click(window.get(), id::kCheckId);
    Click(window.get(), id::kReadChecksum);
    window->close();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    Click(window.get(), id::kExit);
    EXPECT_TRUE(window->isVisible());
    // The settings written above hold no part name, so "<absent>" proves that the held close has
    // not saved anything yet.
    EXPECT_EQ(Stored("PartNo"), "<absent>");
    // Has to be reached in every case, or the worker would wait for ever and the click below would
    // not return. That is why the checks before it use EXPECT, which goes on after a failure, and
    // not ASSERT.
    gate.Release();
  });
  Click(window.get(), id::kUpdateTarget);
  EXPECT_TRUE(checked);
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::UpdateTarget), 1);
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::CheckDeviceID), 0);
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::ReadChecksum), 0);
  // The first message is the erase question, the second the result; the refused commands added
  // none.
  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[1].text, "Update Target ok !");
  EXPECT_FALSE(state.Busy);
  EXPECT_EQ(state.WorkerThread, nullptr);
  // The held close took effect once the operation ended.
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Stored("PartNo"), "KDR1016A");
}

TEST_F(WindowFixture, HistoryItemOpensTheDialogExceptWhileAnOperationRuns) {
  // Points the user's state and configuration folders into the scratch folder before the window
  // opens, so the test leaves the real ones alone.
  const fqtest::ScopedEnv stateHome("XDG_STATE_HOME", (dir / "state").c_str());
  const fqtest::ScopedEnv configHome("XDG_CONFIG_HOME", (dir / "config").c_str());
  Gate gate;
  adapter.onUpdateTarget_ = [&](TargetContext*) { return gate.WaitThenReturn(0); };
  auto window = Open();
  QAction* item = nullptr;
  for (QAction* action : window->SystemMenu()->actions()) {
    // Menu actions carry their command number as data, so the item is found by 64 and not by its
    // place or its text.
    if (action->data().toInt() == 64)
      item = action;
  }
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), Utf8("History…"));
  EXPECT_TRUE(item->isEnabled());

  QString opened;
  // Records the title of the open dialog and closes it. If none is open, nothing changes, so an
  // empty title later means that no dialog appeared.
  const auto closeAnyDialog = [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      opened = dialog->windowTitle();
      dialog->close();
    }
  };
  QTimer::singleShot(0, closeAnyDialog);
  window->OnSysCommand(64);
  EXPECT_EQ(opened, "History");

  // While Update Target runs, the item is off and the command does nothing.
  opened.clear();
  messages.answers_ = {platform::MessageAnswer::Yes};
  bool checked = false;
  QTimer::singleShot(0, [&] {
    checked = true;
    EXPECT_TRUE(state.Busy);
    EXPECT_FALSE(item->isEnabled());
    // Should the command open a dialog after all, this timer closes it and records its title;
    // otherwise the command would not return and the gate would stay shut.
    QTimer::singleShot(0, closeAnyDialog);
    window->OnSysCommand(64);
    gate.Release();
  });
  Click(window.get(), id::kUpdateTarget);
  // Lets that inner timer run if the operation ended before it fired, so the empty title is
  // checked after its chance to change.
  QCoreApplication::processEvents();
  EXPECT_TRUE(checked);
  EXPECT_EQ(opened, "");
  EXPECT_FALSE(state.Busy);
  EXPECT_TRUE(item->isEnabled());

  window->OnSysCommand(320);
  EXPECT_EQ(item->text(), Utf8("历史记录…"));
}

TEST_F(WindowFixture, ControlsComeBackAfterAnOperation) {
  auto window = Open();
  Combo(window.get(), id::kPartList)->setCurrentIndex(2);  // id 60: Save VQP stays off
  const int controls[] = {id::kLoadFile,   id::kInsertIsp, id::kSaveVqp,
                          id::kSeriesList, id::kPartList,  id::kUpdateTarget};
  // The states are recorded before the run because an operation has to give each control its
  // earlier state back. Switching everything on would pass for Load File but fail for Save VQP,
  // which was off.
  std::map<int, bool> before;
  for (int control : controls) {
    before[control] = Control(window.get(), control)->isEnabled();
  }
  EXPECT_TRUE(before[id::kLoadFile]);
  EXPECT_FALSE(before[id::kSaveVqp]);
  messages.answers_ = {platform::MessageAnswer::Yes};
  Click(window.get(), id::kUpdateTarget);
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::UpdateTarget), 1);
  for (int control : controls) {
    EXPECT_EQ(Control(window.get(), control)->isEnabled(), before[control]) << control;
  }
  EXPECT_TRUE(window->isVisible());
}

// What each result says is ResultMessages' to decide; the window must run
// the worker with its handle and a code copy, and show the result with the
// selected part's name.
TEST_F(WindowFixture, AWorkerResultReachesTheUser) {
  auto window = Open();
  messages.shown_.clear();
  // A result code whose text names the selected part, which shows that the window passes the part
  // on to the message.
  adapter.SetResult(fq::adapter::AdapterFunction::UpdateTarget, 0x2000000B);
  messages.answers_ = {platform::MessageAnswer::Yes};
  Click(window.get(), id::kUpdateTarget);
  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(messages.shown_[1].text, "Target is not \"KDR1016A\" !");
  EXPECT_EQ(messages.shown_[1].icon, platform::MessageIcon::None);
  EXPECT_EQ(messages.shown_[1].caption, "flashquill");
  ASSERT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::UpdateTarget), 1);
  // The list holds calls to other adapter functions too, so the run is picked out by its function.
  for (const auto& call : adapter.Calls()) {
    if (call.function == fq::adapter::AdapterFunction::UpdateTarget) {
      // The code handle could be resolved during the call even though the buffer was empty and the
      // size is 0. The notify handle must be this window's, since progress is sent there.
      EXPECT_TRUE(call.codeResolved);
      EXPECT_EQ(call.ctx.codeSize, 0u);
      EXPECT_EQ(call.ctx.notifyWindow, window->WindowHandle());
    }
  }
}

TEST_F(WindowFixture, CheckIdAnswers) {
  struct Case {
    std::int32_t answer;
    const char* text;
    platform::MessageIcon icon;
  };
  // Answers 0, 1 and 2 have messages of their own. The 7 stands for a value outside them and must
  // give the general error text.
  const Case cases[] = {
      {0, "KDR1016A : PASS !", platform::MessageIcon::Information},
      {1, "KDR1016A : IC is Locked!", platform::MessageIcon::Warning},
      {2, "KDR1016A : ID fail !", platform::MessageIcon::Error},
      {7, "KDR1016A : Unexpected Error !", platform::MessageIcon::Error},
  };
  auto window = Open();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.answer);
    // The message list is emptied for each case, so exactly one message can be expected after the
    // click.
    messages.shown_.clear();
    adapter.checkAnswer_ = test.answer;
    Click(window.get(), id::kCheckId);
    ASSERT_EQ(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, test.text);
    EXPECT_EQ(messages.shown_[0].caption, "Check ID");
    EXPECT_EQ(messages.shown_[0].icon, test.icon);
  }
}

// Records what pane 0 and the progress bar said when each message came up.
struct PhaseAtMessage : platform::RecordingMessageService {
  // Has to be set before the first message arrives, because ShowMessage reads the window's texts
  // through it.
  CFlashQuillDlg* window = nullptr;
  QStringList panes;
  std::vector<bool> barTexts;
  platform::MessageAnswer ShowMessage(const void* owner, const std::string& text,
                                      const std::string& caption, platform::MessageIcon icon,
                                      platform::MessageButtons buttons) override {
    // The texts are read at the moment the message comes up; after it is answered they may have
    // changed. The base class then records the message, and its own answer is not used.
    panes << window->StatusText(0);
    barTexts.push_back(window->ProgressBar()->isTextVisible());
    RecordingMessageService::ShowMessage(owner, text, caption, icon, buttons);
    // Yes to erasing the chip with the empty buffer.
    return platform::MessageAnswer::Yes;
  }
};

// Plays the library's part from the worker thread and checks what the user sees during and after
// the run. A success and a failure are both tried, since either must clear the phase text.
TEST_F(WindowFixture, ProgressMessagesFromTheWorkerDriveBarAndStatusPane) {
  struct Seen {
    bool shown = false;
    int position = -1;
    QString status;
    QString barText;
  };
  struct Case {
    std::int32_t result;
    const char* message;
  };
  const Case cases[] = {{0, "Update Target ok !"}, {0x20000004, "Program code failed !"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Seen duringProgramming;
    // Filled in after the window opens. The callback captures it by reference and first runs on
    // the click, when it is set.
    CFlashQuillDlg* target = nullptr;
    adapter.onUpdateTarget_ = [&](TargetContext* ctx) {
      const auto send = [ctx](std::uint32_t message, std::intptr_t value) {
        vqSendMessage(ctx->notifyWindow, message, 0, value, nullptr);
      };
      send(VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_SHOW);
      send(VANTIC_MSG_STATUS, VANTIC_STATUS_PROGRAMMING);
      send(VANTIC_MSG_PROGRESS_POS, 40);
      // Each send returns only after the window has handled it.
      QMetaObject::invokeMethod(
          target,
          [&] {
            QProgressBar* bar = target->ProgressBar();
            duringProgramming = {bar->isVisible(), bar->value(), target->StatusText(0),
                                 bar->isTextVisible() ? bar->text() : QString()};
          },
          Qt::BlockingQueuedConnection);
      send(VANTIC_MSG_STATUS, 9);  // unknown: the pane keeps its text
      send(VANTIC_MSG_STATUS, VANTIC_STATUS_VERIFYING);
      send(VANTIC_MSG_PROGRESS_POS, 100);
      return c.result;
    };
    auto window = Open();
    target = window.get();
    // Takes over from the fixture's message service for the rest of this pass, so the question and
    // the result both go through the recorder.
    PhaseAtMessage phases;
    phases.window = target;
    platform::ScopedMessageService scope(&phases);
    Click(window.get(), id::kUpdateTarget);
    EXPECT_TRUE(duringProgramming.shown);
    EXPECT_EQ(duringProgramming.position, 40);
    EXPECT_EQ(duringProgramming.status, "Programming Code");
    // The bar covers the pane, so it shows the phase itself.
    EXPECT_EQ(duringProgramming.barText, "Programming Code  40%");
    // The question came before the run; the result once the phase was gone.
    ASSERT_EQ(phases.shown_.size(), 2u);
    // Entry 0 is the question asked before the run and entry 1 the result. By then the pane and
    // the bar's text must be empty again, so that no old phase stands behind the message.
    EXPECT_EQ(phases.shown_[1].text, c.message);
    EXPECT_EQ(phases.panes[1], "");
    EXPECT_FALSE(phases.barTexts[1]);
    EXPECT_EQ(window->StatusText(0), "");
    // The bar keeps its last value; only its text is cleared.
    EXPECT_EQ(window->ProgressBar()->value(), 100);
  }
}

// The whole road on the simulated adapter: select a part, Update Target,
// progress reaches the window, success is reported.
TEST(MainWindowEndToEnd, UpdateTargetOnTheSimulatedAdapter) {
  // No fixture here: the objects are declared in the order they depend on each other, with the
  // window after the state, messages and dispatcher it works with, so that it is destroyed before
  // them.
  fqtest::TempDir dir;
  const fqtest::SimulatedTarget target("256", "none");
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope(&messages);
  platform::QtMessageDispatcher dispatcher;
  fq::texts::SetLanguageIndex(fq::texts::kEnglish);

  ShellEnvironment environment;
  environment.programPath = (dir / "flashquill").string();
  environment.appName = "flashquill";
  environment.localeName = "en_US";
  fq::adapter::TargetState state;
  CFlashQuillDlg window(environment, state);
  window.show();

  QComboBox* partList = Combo(&window, id::kPartList);
  ASSERT_GT(partList->count(), 1);
  // Takes the second part, not the one selected at the start, so the name in the context proves
  // that this selection arrived.
  partList->setCurrentIndex(1);
  const std::string chosen = partList->currentText().toStdString();
  ASSERT_EQ(state.ctx.partName, chosen);

  std::vector<int> positions;
  QObject::connect(window.ProgressBar(), &QProgressBar::valueChanged,
                   [&](int value) { positions.push_back(value); });
  int shows = 0;
  // Counts show events, because the bar may be hidden again by the time the click returns.
  // Returning false lets the event go on to the bar.
  struct ShowWatch : QObject {
    int* shows;
    explicit ShowWatch(int* counter) : shows(counter) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show) {
        ++*shows;
      }
      return false;
    }
  } showWatch(&shows);
  window.ProgressBar()->installEventFilter(&showWatch);
  QTimer statusPoll;
  QStringList statuses;
  // The pane's text is sampled by a timer while the click runs its event loop, and a new entry is
  // added only when the text has changed.
  QObject::connect(&statusPoll, &QTimer::timeout, [&] {
    if (statuses.isEmpty() || statuses.back() != window.StatusText(0)) {
      statuses << window.StatusText(0);
    }
  });
  statusPoll.start(1);

  messages.answers_ = {platform::MessageAnswer::Yes};
  Click(&window, id::kUpdateTarget);
  statusPoll.stop();

  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[1].text, "Update Target ok !");
  EXPECT_EQ(messages.shown_[1].icon, platform::MessageIcon::Information);
  EXPECT_GE(shows, 1);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 100);
  EXPECT_GT(positions.size(), 4u);
  // Polling may miss a short phase, so the test looks for one expected text and does not demand a
  // fixed sequence.
  EXPECT_TRUE(statuses.contains("Programming Code"));
  EXPECT_EQ(window.StatusText(0), "");
  EXPECT_FALSE(state.Busy);
}

}  // namespace
}  // namespace fq::shell
