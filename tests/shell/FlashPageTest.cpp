/*
 * Drives the main window and its Flash page as a user would, by clicking buttons, choosing parts
 * and typing, then compares the editor's bytes, the page's fields, the shared target state and the
 * files written. A fixture supplies a scratch folder, a two-part catalogue, a fake adapter and a
 * recorder that answers file and message boxes from queued replies, so a reply has to be queued
 * before the click that needs it. PageWindow opens a window on that state, and a load runs from
 * the hex file through the window into the editor. The last test uses the simulated target instead
 * and reads back its flash file.
 */
#include "../buffer/HexText.h"
#include "../parts/CatalogueFixture.h"
#include "CFlashQuillDlg.h"
#include "CHexEditBase.h"
#include "CMainFlashDlg.h"
#include "CodeAreaChooser.h"
#include "Dialog.h"
#include "FakeAdapter.h"
#include "FileSizeLimit.h"
#include "Files.h"
#include "MainWindowLayout.h"
#include "MessageService.h"
#include "QtMessageDispatcher.h"
#include "SimulatedLibraryFixture.h"
#include "SimulatedTarget.h"
#include "SystemError.h"
#include "TempDir.h"
#include "Texts.h"
#include "VersionNote.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>

// The windows below are given the running executable as their version file, so the note belongs in
// this test binary.
VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "velquor Technology Co., Ltd.");

namespace fq::shell {
namespace {

using fqtest::ReadFile;

using partstest::MakePart;
namespace id = fq::texts::id;
using Bytes = std::vector<std::uint8_t>;
using fqtest::Counting;
using fqtest::IntelHex;

// Tries the three kinds of control in turn. A null pointer fails each cast too, so a missing
// control records a failure and gives an empty text while the test goes on.
QString TextOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    return edit->text();
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    return label->text();
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    return button->text();
  }
  ADD_FAILURE() << "no text control";
  return {};
}

// The assertion leaves only this helper, so the calling test continues after a missing button. A
// disabled button ignores click(), so nothing happens then.
void Click(QWidget* window, int controlId) {
  auto* button = qobject_cast<QAbstractButton*>(platform::FindControl(window, controlId));
  ASSERT_NE(button, nullptr) << controlId;
  button->click();
}

// The id must exist under the window, since the result is used without a null check.
bool Enabled(QWidget* window, int controlId) {
  return platform::FindControl(window, controlId)->isEnabled();
}

// Copies the bytes out of the editor, so a result taken now can still be compared after a later
// load has changed the buffer.
Bytes EditorBytes(const fq::buffer::CMainFlashDlg& page) {
  const fq::hexedit::CHexEditBase* editor = page.hexEditor();
  return Bytes(editor->data(), editor->data() + editor->dataLength());
}

// sendEvent delivers before it returns, so a reload that is not held back is finished when the
// caller makes its next check.
void ComeBackFromAnotherProgram() {
  QApplicationStateChangeEvent active(Qt::ApplicationActive);
  QApplication::sendEvent(qApp, &active);
}

// The main window with its Flash page, in a scratch folder.
struct PageWindow {
  // The window keeps using the state and the chooser, so both must outlive it. Tests meet this by
  // making PageWindow a local while the two are fixture members.
  PageWindow(const std::filesystem::path& folder, fq::adapter::TargetState& state,
             fq::buffer::InsertAreaChooser& chooser) {
    ShellEnvironment environment;
    environment.programPath = (folder / "flashquill").string();
    environment.appName = "flashquill";
    environment.localeName = "en_US.UTF-8";
    environment.versionFile = platform::CurrentExecutablePath();
    // The window works on the test's own state, which is why a test can read state.ctx directly
    // after a click.
    window = std::make_unique<CFlashQuillDlg>(environment, state, WindowAnswers{&chooser});
    window->show();
  }
  fq::buffer::CMainFlashDlg& Page() const { return *window->FlashPage(); }
  QString Field(int controlId) const { return TextOf(Page().control(controlId)); }

  std::unique_ptr<CFlashQuillDlg> window;
};

struct FlashPageFixture : testing::Test {
  // Member order matters: hexFile is built from dir, and messageScope refers to messages.
  // Destruction runs backwards, so the scope ends before the recorder it points to.
  fqtest::TempDir dir;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  platform::QtMessageDispatcher dispatcher;
  fq::adapter::FakeAdapter adapter;
  fq::adapter::TargetState state;
  partstest::Catalogue catalogue;
  CodeAreaChooser chooser;
  std::filesystem::path hexFile = dir / "firmware.hex";
  // The bytes 0x00 to 0x0F, the image a test starts with unless it writes another.
  Bytes code = Counting(16, 0);

  // Sets English before a window exists, because the tests compare captions and messages
  // literally.
  FlashPageFixture() {
    fq::texts::SetLanguageIndex(fq::texts::kEnglish);
    PartRecord first = MakePart("KDR1016A", 52);
    // Only the part at index 0 gets this flag here. The part selection test relies on the
    // difference to see Save Chip Checksum come and go.
    first.chipChecksumSupport = 1;
    catalogue.Add(first).Add(MakePart("KDR0859", 59));
    // Taken after both parts are added, so the adapter is handed the complete list. The adapter's
    // field is not const, hence the cast.
    adapter.partList_ = const_cast<PartRecord*>(catalogue.Data());
    adapter.offLineSupported_ = 1;
    WriteHex(code);
  }
  // The language is shared by the whole process. A test that ends in Chinese would otherwise pass
  // it on to the next one.
  ~FlashPageFixture() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // Replaces the old content. The temporary stream closes at the end of the statement, so the file
  // is complete before the window reads it.
  void WriteHex(const Bytes& bytes) const {
    std::ofstream(hexFile, std::ios::binary) << IntelHex(bytes);
  }
  // Queues the answer first because the click opens the file dialog and handles its result before
  // returning. The 3 is the filter index, which the window is expected to remember.
  void LoadHex(PageWindow& page) {
    messages.openResults_.push_back({true, hexFile.string(), 3});
    Click(page.window.get(), id::kLoadFile);
  }
};

TEST_F(FlashPageFixture, LoadFileFillsThePageAndEnablesOffLineMode) {
  PageWindow page(dir.path(), state, chooser);
  // Checked before the load, so the enabled button further down is known to come from the load.
  ASSERT_FALSE(Enabled(page.window.get(), id::kOffLineMode));
  LoadHex(page);

  ASSERT_EQ(chooser.requests.size(), 1u);
  // The chooser is told that nothing was loaded yet, as this is the window's first file.
  EXPECT_TRUE(chooser.requests[0].bufferEmpty);
  EXPECT_EQ(EditorBytes(page.Page()), code);
  EXPECT_EQ(page.Field(fq::texts::id::kFilePath), QString::fromStdString(hexFile.string()));
  EXPECT_EQ(page.Field(fq::texts::id::kFileSize), "16");
  // 0x00 + 0x01 + ... + 0x0F, and the rest of the 32 KiB flash as 0xFF.
  EXPECT_EQ(page.Field(fq::texts::id::kBufferChecksum), "0078");
  // The 16 bytes add up to 120 and the other 32752 bytes to 32752 * 255 = 8351760. The total
  // 8351880 modulo 65536 is 28808, or 0x7088.
  EXPECT_EQ(page.Field(fq::texts::id::kChipChecksum), "7088");
  EXPECT_FALSE(page.Field(fq::texts::id::kModifiedTime).isEmpty());
  EXPECT_EQ(state.ctx.codeSize, 16u);
  EXPECT_TRUE(Enabled(page.window.get(), id::kOffLineMode));
  EXPECT_EQ(page.window->AppSettings().values_.loadFilePath, hexFile.string());
  EXPECT_EQ(page.window->AppSettings().values_.lastFilterIndex, 3);
  EXPECT_TRUE(messages.shown_.empty());
}

// The load succeeds in both rounds, so a disabled button can only be due to the adapter's answer
// and not to an empty buffer.
TEST_F(FlashPageFixture, OffLineModeFollowsTheLibrarysSupportAfterALoad) {
  for (const std::int32_t supported : {1, 0}) {
    SCOPED_TRACE(supported);
    adapter.offLineSupported_ = supported;
    PageWindow page(dir.path(), state, chooser);
    LoadHex(page);
    EXPECT_EQ(page.Page().hexEditor()->dataLength(), 16u);
    EXPECT_EQ(Enabled(page.window.get(), id::kOffLineMode), supported == 1);
  }
}

TEST_F(FlashPageFixture, SelectingAnotherPartEmptiesThePage) {
  struct Case {
    int partIndex;
    bool saveChipChecksumShown;
  };
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.partIndex);
    PageWindow page(dir.path(), state, chooser);
    auto* parts = qobject_cast<QComboBox*>(platform::FindControl(page.window.get(), id::kPartList));
    // Starts on the other of the two parts: case 1 starts at 0 and case 0 at 1. A combo box
    // signals no change when its current index is set again, so the later selection would do
    // nothing.
    parts->setCurrentIndex(1 - c.partIndex);
    LoadHex(page);
    // Switched on here so that finding it off after the part change means something.
    Click(&page.Page(), fq::texts::id::kAutoReload);
    ASSERT_EQ(page.Page().hexEditor()->dataLength(), 16u);

    parts->setCurrentIndex(c.partIndex);

    EXPECT_EQ(page.Page().hexEditor()->dataLength(), 0u);
    for (int field :
         {fq::texts::id::kFilePath, fq::texts::id::kFileSize, fq::texts::id::kBufferChecksum,
          fq::texts::id::kChipChecksum, fq::texts::id::kModifiedTime}) {
      EXPECT_TRUE(page.Field(field).isEmpty()) << field;
    }
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(page.Page().control(fq::texts::id::kAutoReload))
                     ->isChecked());
    EXPECT_FALSE(page.window->job().History().autoReloadEnabled);
    auto* saveChipChecksum =
        qobject_cast<QAbstractButton*>(page.Page().control(fq::texts::id::kSaveChipChecksum));
    // isVisibleTo asks only about the page itself, so the answer does not depend on whether the
    // page's own parents are on screen.
    EXPECT_EQ(saveChipChecksum->isVisibleTo(&page.Page()), c.saveChipChecksumShown);
    EXPECT_EQ(saveChipChecksum->isChecked(), c.saveChipChecksumShown);
    EXPECT_EQ(state.ctx.saveChipChecksum, c.saveChipChecksumShown ? 1 : 0);
    EXPECT_FALSE(Enabled(page.window.get(), id::kOffLineMode));
  }
}

// The saved file holds the 40 raw bytes 0x30 to 0x57, with no hex text and no padding up to the
// flash size.
TEST_F(FlashPageFixture, SaveBufferWritesTheBytes) {
  PageWindow page(dir.path(), state, chooser);
  code = Counting(40, 0x30);
  WriteHex(code);
  LoadHex(page);
  const std::filesystem::path saved = dir / "saved.bin";
  messages.saveResults_.push_back({true, saved.string(), 1});

  Click(page.window.get(), id::kSaveBuffer);

  ASSERT_EQ(messages.saveRequests_.size(), 1u);
  EXPECT_EQ(ReadFile(saved), std::string(code.begin(), code.end()));
  EXPECT_EQ(page.window->AppSettings().values_.saveBufferPath, saved.string());
}

// The window reports a failed Save Buffer as it reports every system error,
// and the file that was there stays whole.
TEST_F(FlashPageFixture, SaveBufferReportsAFailedWriteAndKeepsTheOldFile) {
  PageWindow page(dir.path(), state, chooser);
  code = Counting(40, 0x30);
  WriteHex(code);
  LoadHex(page);
  const std::filesystem::path saved = dir / "saved.bin";
  // A file already stands at the target path, so the second case can show whether a failed write
  // damages it.
  std::ofstream(saved, std::ios::binary) << "previous";

  const struct {
    std::filesystem::path path;
    int error;
    rlim_t sizeLimit;  // RLIM_INFINITY: as the test runs
  } cases[] = {
      {dir / "no" / "folder" / "x.bin", ENOENT, RLIM_INFINITY},
      // The disk fills up before the buffer is written.
      {saved, EFBIG, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    messages.shown_.clear();
    messages.saveResults_.push_back({true, c.path.string(), 1});
    // Holds a limit in the second case only. Its 16 bytes are fewer than the 40 in the buffer, so
    // the write cannot complete.
    std::optional<fqtest::FileSizeLimit> limit;
    if (c.sizeLimit != RLIM_INFINITY) {
      ASSERT_TRUE(limit.emplace(c.sizeLimit).active());
    }
    Click(page.window.get(), id::kSaveBuffer);
    // Lifted straight after the click, so the limit covers the save and not the checks that
    // follow.
    limit.reset();
    ASSERT_EQ(messages.shown_.size(), 1u);
    char head[32];
    // At least four hex digits: on Linux ENOENT is 2 and gives 0x0002, EFBIG is 27 and gives
    // 0x001B.
    std::snprintf(head, sizeof head, "Error code = 0x%04X\n", static_cast<unsigned>(c.error));
    EXPECT_EQ(messages.shown_[0].text, head + platform::SystemErrorText(c.error));
    EXPECT_EQ(messages.shown_[0].icon, platform::MessageIcon::Error);
  }
  EXPECT_EQ(ReadFile(saved), "previous");
  // A failed save must not leave a dot-named temporary file beside the target.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// A hex edit marks the title and File Path until the buffer is written to a
// file or replaced whole; closing with it asks first.
struct EditedPage : FlashPageFixture {
  // Modifying has to be enabled before the key is sent. The typed letter is also a hex digit, and
  // the closing assertion makes sure it really counted as an edit.
  void Edit(PageWindow& page) {
    Click(&page.Page(), fq::texts::id::kEnableModify);
    hexedit::CHexEditBase* editor = page.Page().hexEditor();
    editor->setFocus();
    QTest::keyClicks(editor, "a");
    ASSERT_TRUE(page.Page().Modified());
  }
  // True only when the title and File Path both carry the mark. The prefix compared is the English
  // one, so call this while the window is in English.
  static bool Marked(const PageWindow& page) {
    return page.window->windowTitle().startsWith('*') &&
           page.Field(fq::texts::id::kFilePath).startsWith("(modified) ");
  }
};

TEST_F(EditedPage, AnEditMarksTitleAndFilePathInEitherLanguage) {
  PageWindow page(dir.path(), state, chooser);
  LoadHex(page);
  const QString path = QString::fromStdString(hexFile.string());
  // Kept from before the edit, so the checks can require the mark to be a pure prefix with the
  // rest unchanged.
  const QString title = page.window->windowTitle();
  EXPECT_FALSE(title.startsWith('*'));
  Edit(page);
  EXPECT_EQ(page.window->windowTitle(), '*' + title);
  EXPECT_EQ(page.Field(fq::texts::id::kFilePath), "(modified) " + path);
  // The mark is part of a translated text, so a language switch has to rebuild it without losing
  // it or touching the path.
  page.window->OnSysCommand(fq::texts::kCommandChinese);
  EXPECT_EQ(page.Field(fq::texts::id::kFilePath), QString::fromUtf8("(已修改) ") + path);
  page.window->OnSysCommand(fq::texts::kCommandEnglish);
  EXPECT_EQ(page.Field(fq::texts::id::kFilePath), "(modified) " + path);
}

TEST_F(EditedPage, TheMarkGoesWhenTheBufferIsSavedOrReplacedWhole) {
  struct Case {
    const char* name;
    // Each action queues its own dialog answers, because it runs only after the window is loaded
    // and edited.
    std::function<void(FlashPageFixture&, PageWindow&)> act;
    bool marked;
  };
  const Case cases[] = {
      {"save buffer",
       [](FlashPageFixture& f, PageWindow& page) {
         f.messages.saveResults_.push_back({true, (f.dir / "saved.bin").string(), 1});
         Click(page.window.get(), id::kSaveBuffer);
       },
       false},
      {"save buffer cancelled",
       [](FlashPageFixture&, PageWindow& page) { Click(page.window.get(), id::kSaveBuffer); },
       true},
      {"save buffer failed",
       [](FlashPageFixture& f, PageWindow& page) {
         // The folder "no" does not exist, so the write fails and the edits remain unsaved.
         f.messages.saveResults_.push_back({true, (f.dir / "no" / "x.bin").string(), 1});
         Click(page.window.get(), id::kSaveBuffer);
       },
       true},
      {"a load into the cleared buffer",
       [](FlashPageFixture& f, PageWindow& page) {
         f.chooser.clearBuffer = true;
         f.LoadHex(page);
       },
       false},
      // The edited bytes outside the image are still unsaved.
      {"a load merged into the buffer",
       [](FlashPageFixture& f, PageWindow& page) { f.LoadHex(page); }, true},
      {"another part",
       [](FlashPageFixture&, PageWindow& page) {
         qobject_cast<QComboBox*>(platform::FindControl(page.window.get(), id::kPartList))
             ->setCurrentIndex(1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The chooser outlives the windows of this loop. Without the reset, the case that clears the
    // buffer would turn the merged load after it into a clearing one.
    chooser.clearBuffer = false;
    PageWindow page(dir.path(), state, chooser);
    LoadHex(page);
    Edit(page);
    c.act(*this, page);
    // Checks the page's own flag and the visible marks, which must agree after each action.
    EXPECT_EQ(page.Page().Modified(), c.marked);
    EXPECT_EQ(Marked(page), c.marked);
  }
}

TEST_F(EditedPage, ClosingWithUnsavedEditsAsksFirst) {
  struct Case {
    const char* name;
    std::function<void(CFlashQuillDlg&)> close;
  };
  const Case cases[] = {
      {"escape", [](CFlashQuillDlg& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
      {"exit", [](CFlashQuillDlg& window) { Click(&window, id::kExit); }},
      {"close box", [](CFlashQuillDlg& window) { window.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each way of closing, since the Yes answer closes the one before.
    PageWindow page(dir.path(), state, chooser);
    LoadHex(page);
    Edit(page);
    messages.shown_.clear();
    // The answer is set before closing because the question is asked and answered inside the close
    // call. No must keep both the window and its edits.
    messages.answers_ = {platform::MessageAnswer::No};
    c.close(*page.window);
    ASSERT_EQ(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, "The code buffer has unsaved edits. Discard them and exit?");
    EXPECT_EQ(messages.shown_[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(page.window->isVisible());
    EXPECT_TRUE(page.Page().Modified());

    messages.answers_ = {platform::MessageAnswer::Yes};
    c.close(*page.window);
    // The list was not cleared after the first question, so two entries mean the second attempt
    // asked exactly once more.
    EXPECT_EQ(messages.shown_.size(), 2u);
    EXPECT_FALSE(page.window->isVisible());
  }

  // In Chinese, and without edits nothing is asked.
  PageWindow page(dir.path(), state, chooser);
  LoadHex(page);
  Edit(page);
  page.window->OnSysCommand(fq::texts::kCommandChinese);
  messages.shown_.clear();
  messages.answers_ = {platform::MessageAnswer::No};
  page.window->close();
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "代码缓冲区有未保存的修改。放弃修改并退出吗？");
  PageWindow clean(dir.path(), state, chooser);
  // This window is loaded but never edited, so it has to close without a question.
  LoadHex(clean);
  messages.shown_.clear();
  clean.window->close();
  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_FALSE(clean.window->isVisible());
}

// Goes from English to Chinese and back on one window, so captions set only at construction, or
// only in one direction, would be caught.
TEST_F(FlashPageFixture, LanguageSwitchRenewsThePageCaptions) {
  PageWindow page(dir.path(), state, chooser);
  struct Caption {
    int controlId;
    const char* english;
    const char* chinese;
  };
  const Caption captions[] = {
      {fq::texts::id::kFilePathLabel, "File Path", "档案路径"},
      {fq::texts::id::kFileSizeLabel, "File Size", "文件大小"},
      {fq::texts::id::kBufferChecksumLabel, "Buffer Checksum 0x", "缓冲区校验和 0x"},
      {fq::texts::id::kChipChecksumLabel, "Chip Checksum 0x", "芯片校验和 0x"},
      {fq::texts::id::kModifiedTimeLabel, "Last Modified Time", "最后修改时间"},
      {fq::texts::id::kAutoReload, "Auto Reload", "自动重新加载"},
      {fq::texts::id::kEnableModify, "Enable Buffer Modify", "启用缓冲区修改"},
      {fq::texts::id::kSaveChipChecksum, "Save Chip Checksum", "保存芯片校验和"},
  };
  for (const Caption& caption : captions) {
    EXPECT_EQ(page.Field(caption.controlId), QString::fromUtf8(caption.english));
  }
  page.window->OnSysCommand(fq::texts::kCommandChinese);
  for (const Caption& caption : captions) {
    EXPECT_EQ(page.Field(caption.controlId), QString::fromUtf8(caption.chinese));
  }
  page.window->OnSysCommand(fq::texts::kCommandEnglish);
  for (const Caption& caption : captions) {
    EXPECT_EQ(page.Field(caption.controlId), QString::fromUtf8(caption.english));
  }
}

// Measures after each switch, since the two languages could leave the page with a different font
// and so a different size.
TEST_F(FlashPageFixture, ThePageFillsItsTabInEitherLanguage) {
  PageWindow page(dir.path(), state, chooser);
  QWidget* area = page.window->FlashPageArea();
  for (const int language : {fq::texts::kCommandEnglish, fq::texts::kCommandChinese}) {
    SCOPED_TRACE(language);
    page.window->OnSysCommand(language);
    // Handles pending layout and font events first, otherwise the sizes below could be those from
    // before the switch.
    QApplication::processEvents();
    // QFontInfo reports the font really in use, so a silent substitute for the requested family
    // fails here.
    EXPECT_EQ(QFontInfo(page.Page().font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(page.window->font()).family(), QStringLiteral("Tahoma"));
    // The page is laid out in the window's own units: 416 of the tab's 425
    // units wide, so only the tab's frame is left beside it.
    const platform::BaseUnits units = platform::DialogBaseUnits(page.window->font());
    const platform::BaseUnits pageUnits = platform::DialogBaseUnits(page.Page().font());
    EXPECT_EQ(pageUnits.width, units.width);
    EXPECT_EQ(pageUnits.height, units.height);
    EXPECT_LE(page.Page().width(), area->width());
    // The gap must stay under 9 units. By the usual rule of a quarter base width per unit, a base
    // width of 8 pixels makes that 18 pixels.
    EXPECT_GT(page.Page().width(), area->width() - platform::DuToPixelsX(425 - 416, units));
    EXPECT_LE(page.Page().height(), area->height());
  }
}

TEST_F(FlashPageFixture, AutoReloadRunsWhenTheUserComesBackFromAnotherProgram) {
  PageWindow page(dir.path(), state, chooser);
  LoadHex(page);
  // Differs from the loaded image in length and in values, so a reload cannot be mistaken for the
  // old content.
  const Bytes grown = Counting(32, 0x80);
  WriteHex(grown);

  // Switched off: coming back changes nothing.
  ComeBackFromAnotherProgram();
  EXPECT_EQ(EditorBytes(page.Page()), code);

  Click(&page.Page(), fq::texts::id::kAutoReload);
  // The window's own activation, as after one of the program's dialogs, is
  // not a return from another program.
  QEvent windowActivated(QEvent::ActivationChange);
  QApplication::sendEvent(page.window.get(), &windowActivated);
  EXPECT_EQ(EditorBytes(page.Page()), code);

  ComeBackFromAnotherProgram();
  EXPECT_EQ(EditorBytes(page.Page()), grown);
  EXPECT_EQ(page.Field(fq::texts::id::kFileSize), "32");
  // The path stands without the modified mark, as a reload from the file is no edit.
  EXPECT_EQ(page.Field(fq::texts::id::kFilePath), QString::fromStdString(hexFile.string()));
  EXPECT_EQ(state.ctx.codeSize, 32u);
}

// An Update Target that blocks on the worker thread until the test lets go.
struct HeldOperation {
  // Guards released, which the test's thread sets and the worker reads. Nothing sets it back, so
  // one object holds one operation.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set under the mutex, so the change cannot fall between the worker's check and its going to
      // sleep, which would lose the wake-up.
      released = true;
    }
    changed.notify_all();
  }
  std::int32_t WaitThenReturn(std::int32_t result) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested before sleeping and after each wake-up, so an early Release returns
    // at once and a spurious wake-up does not end the wait.
    changed.wait(lock, [this] { return released; });
    return result;
  }
};

TEST_F(FlashPageFixture, AReturnDuringAnOperationReloadsOnceItEnds) {
  // Declared before the window, so it still exists while the window is being destroyed.
  HeldOperation held;
  adapter.onUpdateTarget_ = [&](TargetContext*) { return held.WaitThenReturn(0); };
  PageWindow page(dir.path(), state, chooser);
  LoadHex(page);
  Click(&page.Page(), fq::texts::id::kAutoReload);
  const Bytes grown = Counting(32, 0x80);
  WriteHex(grown);

  Bytes duringOperation;
  // The timer can fire only when events are processed, which happens inside the Update Target
  // click while the worker is held. If that click blocked the event loop, nothing would release
  // the worker and the test would hang.
  QTimer::singleShot(0, [&] {
    ComeBackFromAnotherProgram();
    duringOperation = EditorBytes(page.Page());
    // Released last, so the operation cannot end before the bytes have been copied.
    held.Release();
  });
  Click(page.window.get(), id::kUpdateTarget);

  // The worker was reading the context: the reload waited for it.
  EXPECT_EQ(duringOperation, code);
  EXPECT_EQ(EditorBytes(page.Page()), grown);
}

// The window on the simulated adapter of the real library.
struct SimulatedTargetFixture : SimulatedLibraryFixture {
  CodeAreaChooser chooser;

  SimulatedTargetFixture() { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
};

TEST_F(SimulatedTargetFixture, UpdateTargetProgramsTheLoadedBuffer) {
  PageWindow page(dir.path(), state, chooser);
  // Opening the window must have selected a part; its flash size is read next.
  ASSERT_NE(state.CurrentPart, nullptr);
  const std::uint32_t flashSize = state.CurrentPart->flashSize;
  const Bytes code = Counting(100, 0x41);  // a multiple of 4: no padding
  const std::filesystem::path hexFile = dir / "firmware.hex";
  std::ofstream(hexFile, std::ios::binary) << IntelHex(code);
  messages.openResults_.push_back({true, hexFile.string(), 1});
  Click(page.window.get(), id::kLoadFile);
  ASSERT_EQ(EditorBytes(page.Page()), code);
  // Taken from the context before programming, so the expected image uses the fill byte the
  // operation starts with.
  const std::uint8_t fill = state.ctx.fillByte;

  Click(page.window.get(), id::kUpdateTarget);

  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Update Target ok !");
  std::string expected(code.begin(), code.end());
  // Fills up to the whole flash: a 32 KiB part would get 32768 - 100 = 32668 fill bytes. The flash
  // must hold at least the 100 code bytes, or the unsigned difference would wrap.
  expected.append(flashSize - code.size(), static_cast<char>(fill));
  const std::string flash = ReadFile(target.stateDir() / "flash.bin");
  EXPECT_EQ(flash.size(), flashSize);
  // Compared as a plain condition, so a mismatch does not print the whole flash image.
  EXPECT_TRUE(flash == expected);
}

}  // namespace
}  // namespace fq::shell
