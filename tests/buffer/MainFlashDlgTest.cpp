/*
 * Drives the main flash page through its real controls and checks that its fields, the hex editor
 * and the target context agree. A test loads a file through ImageFiles, which fills the page, then
 * sends clicks and key presses to the widgets and reads back control texts, editor bytes or ctx_
 * values. The page and ImageFiles share ctx_ but are told of a new part separately. Modal dialogs
 * are worked from a zero-delay timer, queued before the action that opens them.
 */
#include <gtest/gtest.h>

#include "BufferFakes.h"
#include "CEditEx.h"
#include "CHexDialogs.h"
#include "CHexEditBase.h"
#include "CMainFlashDlg.h"
#include "CSelectAreaDlg.h"
#include "Dialog.h"
#include "ImageFiles.h"
#include "MessageService.h"
#include "TempDir.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace fq::buffer {
namespace {

constexpr std::uint32_t kFlash = 32768;

// The order of the members matters. files_ comes last because its constructor is handed page_,
// chooser_ and the paths, which must exist by then. scoped_ follows messages_, so it is destroyed
// while the service it points to still exists.
class MainFlashDlgTest : public ::testing::Test {
 protected:
  MainFlashDlgTest() : page_(ctx_), files_(ctx_, page_, chooser_, {loadPath_, savePath_, filter_}) {
    part_.flashSize = kFlash;
    // Both fills are 0xFF, the value that the expected chip checksums and the gap check in the
    // last test count on.
    part_.defaultFill = 0xFF;
    part_.chipChecksumSupport = 1;
    ctx_.fillByte = 0xFF;
    page_.PartSelected(&part_);
    files_.PartSelected(&part_);
    // The page is built from ctx_ alone and does not know files_, so this connection carries the
    // auto-reload box to it.
    QObject::connect(&page_, &CMainFlashDlg::autoReloadToggled,
                     [this](bool on) { files_.SetAutoReload(on); });
  }

  std::string Text(int id) const { return platform::ControlText(page_.control(id)).toStdString(); }
  // Gives null when the control is not a check box. The tests use the result unchecked, so pass
  // only check box ids.
  QCheckBox* Box(int id) const { return qobject_cast<QCheckBox*>(page_.control(id)); }

  // Loads `bytes` as a binary file through the file commands.
  void Load(const ByteBlock& bytes) {
    const auto path = dir_ / "code.bin";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before LoadImageFile opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(files_.LoadImageFile(path.string(), false), 0);
  }

  fqtest::TempDir dir_;
  platform::RecordingMessageService messages_;
  platform::ScopedMessageService scoped_{&messages_};
  TargetContext ctx_{};
  PartRecord part_{};
  CMainFlashDlg page_;
  fqtest::ScriptedChooser chooser_;
  std::string loadPath_, savePath_;
  int filter_ = 0;
  ImageFiles files_;
};

TEST_F(MainFlashDlgTest, StartsLockedAndEmptyWithCaptionsInBothLanguages) {
  hexedit::CHexEditBase* editor = page_.hexEditor();
  EXPECT_TRUE(editor->editLock());
  EXPECT_EQ(editor->dataLength(), 0u);
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksumLabel), "Buffer Checksum 0x");
  EXPECT_TRUE(qobject_cast<QLineEdit*>(page_.control(fq::texts::id::kFilePath))->isReadOnly());

  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  page_.ApplyLanguage();
  // The language setting is global, so it goes back to English for the tests that follow. The
  // captions checked next are still Chinese, because the page changes them only in ApplyLanguage.
  fq::texts::SetLanguageIndex(fq::texts::kEnglish);
  EXPECT_EQ(Text(fq::texts::id::kFilePathLabel), "档案路径");
  EXPECT_EQ(Text(fq::texts::id::kSaveChipChecksum), "保存芯片校验和");
  page_.ApplyLanguage();
  EXPECT_EQ(Text(fq::texts::id::kFilePathLabel), "File Path");
}

TEST_F(MainFlashDlgTest, LoadFillsTheFieldsAndPartSelectionEmptiesThem) {
  Load({1, 2, 3, 4});
  EXPECT_EQ(page_.hexEditor()->dataLength(), 4u);
  EXPECT_EQ(Text(fq::texts::id::kFilePath), (dir_ / "code.bin").string());
  EXPECT_EQ(Text(fq::texts::id::kFileSize), "4");
  // 1 + 2 + 3 + 4 = 10, shown as four hex digits. The chip checksum also counts the unused flash
  // as fill and keeps the low 16 bits of the sum.
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksum), "000A");
  // 10 + 0xFF * (32768 - 4) = 0x7F7C0E
  EXPECT_EQ(Text(fq::texts::id::kChipChecksum), "7C0E");
  // Only the length is checked, since the file's time differs from run to run.
  EXPECT_EQ(Text(fq::texts::id::kModifiedTime).size(), 19u);

  Box(fq::texts::id::kAutoReload)->click();
  EXPECT_TRUE(files_.history().autoReloadEnabled);

  // The flash size stays the same, so it is the selection itself, not a change of size, that has
  // to empty the page.
  PartRecord other{};
  other.flashSize = kFlash;
  page_.PartSelected(&other);
  files_.PartSelected(&other);
  EXPECT_EQ(page_.hexEditor()->dataLength(), 0u);
  for (int id : {fq::texts::id::kFilePath, fq::texts::id::kFileSize, fq::texts::id::kBufferChecksum,
                 fq::texts::id::kChipChecksum, fq::texts::id::kModifiedTime})
    EXPECT_TRUE(Text(id).empty()) << id;
  EXPECT_FALSE(Box(fq::texts::id::kAutoReload)->isChecked());
  EXPECT_FALSE(files_.history().autoReloadEnabled);
}

TEST_F(MainFlashDlgTest, SaveChipChecksumFollowsThePartAndTheBox) {
  // The page is never shown here, so isVisible would be false for any control. isVisibleTo asks
  // whether the box would appear together with the page.
  EXPECT_TRUE(Box(fq::texts::id::kSaveChipChecksum)->isVisibleTo(&page_));
  EXPECT_TRUE(Box(fq::texts::id::kSaveChipChecksum)->isChecked());
  EXPECT_EQ(ctx_.saveChipChecksum, 1);
  Box(fq::texts::id::kSaveChipChecksum)->click();
  EXPECT_EQ(ctx_.saveChipChecksum, 0);
  Box(fq::texts::id::kSaveChipChecksum)->click();
  EXPECT_EQ(ctx_.saveChipChecksum, 1);

  // A zeroed part has no chip checksum support. Selecting it hides the box and also clears the
  // flag in ctx_, although the box was ticked just before.
  PartRecord without{};
  page_.PartSelected(&without);
  EXPECT_FALSE(Box(fq::texts::id::kSaveChipChecksum)->isVisibleTo(&page_));
  EXPECT_EQ(ctx_.saveChipChecksum, 0);
  // The first argument shows the box, the second sets its tick.
  page_.ShowSaveChipChecksum(true, false);
  EXPECT_TRUE(Box(fq::texts::id::kSaveChipChecksum)->isVisibleTo(&page_));
  EXPECT_FALSE(Box(fq::texts::id::kSaveChipChecksum)->isChecked());
}

TEST_F(MainFlashDlgTest, EditsRefreshTheShownChecksumsOnlyWhenModifyIsEnabled) {
  Load({0x00, 0x10, 0x20, 0x30});
  // Kept to prove later that typing leaves the checksum in the context as the load set it.
  const std::uint16_t storedChecksum = ctx_.codeChecksum;
  hexedit::CHexEditBase* editor = page_.hexEditor();
  QSignalSpy edits(editor, &hexedit::CHexEditBase::editChanged);

  // The editor is still locked, so these digits must change no byte and emit no signal.
  QTest::keyClicks(editor, "01");
  EXPECT_EQ(edits.count(), 0);
  EXPECT_EQ(editor->data()[0], 0x00);
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksum), "0060");

  Box(fq::texts::id::kEnableModify)->click();
  EXPECT_FALSE(editor->editLock());
  // Each hex digit is an edit of its own. This one writes a 0 over the high half of 0x00, and the
  // signal comes even though the byte keeps its value.
  QTest::keyClicks(editor, "0");
  EXPECT_EQ(edits.count(), 1);
  QTest::keyClicks(editor, "1");
  EXPECT_EQ(edits.count(), 2);
  EXPECT_EQ(editor->data()[0], 0x01);
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksum), "0061");
  // 0x61 + 0xFF * (32768 - 4) = 0x7F7C65
  EXPECT_EQ(Text(fq::texts::id::kChipChecksum), "7C65");
  EXPECT_EQ(Text(fq::texts::id::kFileSize), "4");
  EXPECT_EQ(ctx_.codeChecksum, storedChecksum);
  // The field shows 0061 by now, while the page's stored checksum keeps the value from the load,
  // 0x10 + 0x20 + 0x30 = 0x60.
  EXPECT_EQ(page_.bufferChecksum_.toStdString(), "0060");

  Box(fq::texts::id::kEnableModify)->click();
  EXPECT_TRUE(editor->editLock());
}

TEST_F(MainFlashDlgTest, UndoAndRedoReachTheChecksumsAndTheModifiedMark) {
  Load({0x00, 0x10, 0x20, 0x30});
  hexedit::CHexEditBase* editor = page_.hexEditor();
  Box(fq::texts::id::kEnableModify)->click();
  QTest::keyClicks(editor, "01");
  ASSERT_EQ(Text(fq::texts::id::kBufferChecksum), "0061");

  // Two digits were typed as two edits, so undo is pressed twice, and redo twice below.
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->data()[0], 0x00);
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksum), "0060");
  // Taking an edit back is an edit of its own: the buffer still differs from
  // what a file last received as far as the mark knows.
  EXPECT_TRUE(page_.Modified());
  QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksum), "0061");

  // A new load is a new buffer: nothing to take back.
  Load({0x05});
  // Taken after the load and compared after Ctrl+Z, so an undo step left from the old buffer would
  // show up.
  const std::string loaded = Text(fq::texts::id::kBufferChecksum);
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->data()[0], 0x05);
  EXPECT_EQ(Text(fq::texts::id::kBufferChecksum), loaded);
}

TEST_F(MainFlashDlgTest, CtrlGOpensGoToAndTheStatusLineFollowsTheCaret) {
  Load(ByteBlock(0x40, 0x11));
  hexedit::CHexEditBase* editor = page_.hexEditor();
  QSignalSpy status(&page_, &CMainFlashDlg::hexStatusText);
  std::string refused;
  // Ctrl+G opens a modal dialog and does not return until it closes, so the script has to be
  // queued first and runs inside the dialog's event loop. For the same reason the captured local
  // is still alive when it is written.
  QTimer::singleShot(0, [&refused] {
    auto* dialog = qobject_cast<CGoToOffsetDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // With 0x40 bytes loaded the highest offset is 0x3F, so 40 is the smallest one refused. The
    // dialog stays open with its message and accepts 2A next.
    dialog->offsetField()->setText(QStringLiteral("40"));
    dialog->accept();
    refused = dialog->message().toStdString();
    dialog->offsetField()->setText(QStringLiteral("2A"));
    dialog->accept();
  });
  QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(refused, "The offset must be below 0x40.");
  EXPECT_EQ(editor->core().caretOffset(), 0x2Au);
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.last().at(0).toString().toStdString(), "Offset 0x00002A  Sel 0");

  QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
  // The selection covers 0x2A and 0x2B, the caret's own byte included, so two steps move the caret
  // by just one.
  EXPECT_EQ(status.last().at(0).toString().toStdString(), "Offset 0x00002B  Sel 2");

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CFindBytesDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The buffer holds nothing but 0x11, so this pattern cannot match. It outlives the dialog, and
    // the second F3 searches for it without asking again.
    dialog->textField()->setText(QStringLiteral("11 22"));
    dialog->FindNext();
    dialog->reject();
  });
  QTest::keyClick(editor, Qt::Key_F3);  // no pattern yet: the find dialog
  QTest::keyClick(editor, Qt::Key_F3);
  EXPECT_EQ(status.last().at(0).toString().toStdString(), "Not found.");

  page_.PartSelected(&part_);  // empties the buffer
  EXPECT_EQ(status.last().at(0).toString().toStdString(), "");
}

TEST_F(MainFlashDlgTest, DataAreaTypedInTheDialogPlacesTheImageThere) {
  Load(ByteBlock(16, 0x11));
  DialogInsertAreaChooser dialogChooser(&page_);
  ImageFiles files(ctx_, page_, dialogChooser, {loadPath_, savePath_, filter_});
  // Only files is told of the part. Selecting it on the page as well would empty the 16 bytes just
  // loaded.
  files.PartSelected(&part_);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CSelectAreaDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->button(fq::texts::id::kDataArea)->click();
    dialog->addressField()->clear();
    QTest::keyClicks(dialog->addressField(), "7C00");
    dialog->button(fq::texts::id::kClearBuffer)->click();  // merge
    dialog->button(fq::texts::id::kOk)->click();
  });
  const auto path = dir_ / "data.bin";
  std::ofstream(path, std::ios::binary).write("\x01\x02\x03\x04", 4);
  ASSERT_EQ(files.LoadImageFile(path.string(), false), 0);

  hexedit::CHexEditBase* editor = page_.hexEditor();
  // The image ends at 0x7C00 + 4 = 31748 bytes, within the 32768 of the flash. Bytes 16 to 0x7BFF
  // belong to neither file and read as fill.
  ASSERT_EQ(editor->dataLength(), 0x7C04u);
  EXPECT_EQ(editor->data()[0], 0x11);
  EXPECT_EQ(editor->data()[16], 0xFF);
  EXPECT_EQ(editor->data()[0x7C00], 0x01);
  EXPECT_EQ(Text(fq::texts::id::kFileSize), "31748");
}

}  // namespace
}  // namespace fq::buffer
