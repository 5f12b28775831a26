#include "CInsertISPDlg.h"
#include "Dialog.h"
#include "MessageService.h"
#include "TextTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fq::isp {
namespace {

IspCodeRequest Request(bool bufferEmpty, bool fillUnused, std::uint8_t fillByte) {
  IspCodeRequest request;
  request.bufferEmpty = bufferEmpty;
  request.fillUnused = fillUnused;
  request.fillByte = fillByte;
  request.initialPath = "/data/isp/boot.bin";
  return request;
}

std::string Caption(CInsertISPDlg& dialog, int id) {
  return platform::ControlText(platform::FindControl(&dialog, id)).toStdString();
}

class InsertIspDlg : public ::testing::Test {
 protected:
  void TearDown() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scope{&messages};
};

TEST_F(InsertIspDlg, PlacesEveryControlOfTheTemplate) {
  CInsertISPDlg dialog(Request(true, false, 0xFF));
  const platform::BaseUnits units = platform::DialogBaseUnits(&dialog);
  struct Place {
    int id;
    platform::DuRect rect;
  };
  const Place places[] = {
      {fq::texts::id::kDefaultCode, {10, 10, 124, 8}},
      {fq::texts::id::kUserCode, {10, 24, 124, 8}},
      {fq::texts::id::kIspPath, {19, 37, 158, 12}},
      {fq::texts::id::kIspBrowse, {180, 36, 46, 13}},
      {fq::texts::id::kIspFillUnused, {10, 55, 90, 8}},
      {fq::texts::id::kIspFill00, {20, 68, 26, 8}},
      {fq::texts::id::kIspFillFF, {64, 68, 26, 8}},
      {fq::texts::id::kOk, {62, 85, 50, 14}},
      {fq::texts::id::kCancel, {123, 85, 50, 14}},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.id);
    const QWidget* control = platform::FindControl(&dialog, place.id);
    ASSERT_NE(control, nullptr);
    const platform::PixelRect want = platform::DuToPixels(place.rect, units);
    const QRect got = control->geometry();
    EXPECT_EQ((platform::PixelRect{got.x(), got.y(), got.width(), got.height()}), want);
  }
  EXPECT_EQ(dialog.width(), platform::DuToPixelsX(233, units));
  EXPECT_EQ(dialog.height(), platform::DuToPixelsY(105, units));
  EXPECT_TRUE(dialog.pathField()->isReadOnly());
}

TEST_F(InsertIspDlg, OpensWithTheTextsOfTheLanguage) {
  CInsertISPDlg english(Request(true, false, 0xFF));
  EXPECT_EQ(english.windowTitle().toStdString(), "Insert ISP Code");
  EXPECT_EQ(Caption(english, fq::texts::id::kDefaultCode), "Default ISP code(&M)");
  EXPECT_EQ(Caption(english, fq::texts::id::kUserCode), "User-defined ISP code(&U)");
  EXPECT_EQ(Caption(english, fq::texts::id::kIspFillUnused), "Fill in unused bytes(&I)");

  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  CInsertISPDlg chinese(Request(true, false, 0xFF));
  EXPECT_EQ(chinese.windowTitle().toStdString(), "插入ISP代码");
  EXPECT_EQ(Caption(chinese, fq::texts::id::kUserCode), "用户自定义的ISP代码(&U)");
  EXPECT_EQ(Caption(chinese, fq::texts::id::kIspBrowse), "浏览(&B)");
  EXPECT_EQ(Caption(chinese, fq::texts::id::kOk), "确定");
  EXPECT_EQ(Caption(chinese, fq::texts::id::kCancel), "取消");
}

TEST_F(InsertIspDlg, OpeningStateFollowsTheBufferAndFillRules) {
  struct Row {
    bool bufferEmpty, fillUnused;
    std::uint8_t fillByte;
    bool unusedEnabled, zeroChecked, valueEnabled;
  };
  const Row rows[] = {
      {true, false, 0xFF, true, false, false},
      {true, true, 0x00, true, true, true},
      {false, true, 0x00, false, true, false},
      {false, false, 0xFF, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.bufferEmpty << row.fillUnused << int{row.fillByte});
    CInsertISPDlg dialog(Request(row.bufferEmpty, row.fillUnused, row.fillByte));
    EXPECT_TRUE(dialog.button(fq::texts::id::kDefaultCode)->isChecked());
    EXPECT_FALSE(dialog.button(fq::texts::id::kUserCode)->isChecked());
    EXPECT_FALSE(dialog.button(fq::texts::id::kIspBrowse)->isEnabled());
    EXPECT_EQ(dialog.button(fq::texts::id::kIspFillUnused)->isChecked(), row.fillUnused);
    EXPECT_EQ(dialog.button(fq::texts::id::kIspFillUnused)->isEnabled(), row.unusedEnabled);
    EXPECT_EQ(dialog.button(fq::texts::id::kIspFill00)->isChecked(), row.zeroChecked);
    EXPECT_EQ(dialog.button(fq::texts::id::kIspFillFF)->isChecked(), !row.zeroChecked);
    EXPECT_EQ(dialog.button(fq::texts::id::kIspFill00)->isEnabled(), row.valueEnabled);
    EXPECT_EQ(dialog.button(fq::texts::id::kIspFillFF)->isEnabled(), row.valueEnabled);
    EXPECT_FALSE(dialog.choice().userDefined);
    EXPECT_EQ(dialog.choice().fillUnused, row.fillUnused);
    EXPECT_EQ(dialog.choice().fillByte, row.fillByte);
  }
}

TEST_F(InsertIspDlg, OkWithoutAUserFileIsRefusedUntilOneIsBrowsed) {
  CInsertISPDlg dialog(Request(true, false, 0xFF));
  dialog.button(fq::texts::id::kUserCode)->click();
  EXPECT_TRUE(dialog.button(fq::texts::id::kIspBrowse)->isEnabled());
  dialog.button(fq::texts::id::kOk)->click();
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Please load the ISP code file !");
  EXPECT_EQ(messages.shown_[0].icon, platform::MessageIcon::Warning);
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  messages.openResults_.push_back({true, "/data/isp/BOOT.HEX", 1});
  dialog.button(fq::texts::id::kIspBrowse)->click();
  ASSERT_EQ(messages.openRequests_.size(), 1u);
  const platform::FileDialogRequest& request = messages.openRequests_[0];
  EXPECT_EQ(request.owner, &dialog);
  EXPECT_EQ(request.initialPath, "/data/isp/boot.bin");
  EXPECT_TRUE(request.mustExist);
  std::vector<std::string> filters;
  for (const platform::FileFilter& filter : request.filters)
    filters.push_back(filter.label + " " + filter.patterns);
  EXPECT_EQ(filters, (std::vector<std::string>{"Support Format(*.bin;*.hex) *.bin;*.hex",
                                               "Bin Format(*.bin) *.bin", "Hex Format(*.hex) *.hex",
                                               "all Format(*.*) *.*"}));
  EXPECT_EQ(dialog.pathField()->text().toStdString(), "/data/isp/BOOT.HEX");

  dialog.button(fq::texts::id::kOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(messages.shown_.size(), 1u);
  EXPECT_TRUE(dialog.choice().userDefined);
  EXPECT_EQ(dialog.choice().path, "/data/isp/BOOT.HEX");
}

TEST_F(InsertIspDlg, ACancelledBrowseKeepsTheShownFile) {
  CInsertISPDlg dialog(Request(true, false, 0xFF));
  dialog.button(fq::texts::id::kUserCode)->click();
  messages.openResults_.push_back({true, "/data/isp/a.bin", 1});
  dialog.button(fq::texts::id::kIspBrowse)->click();
  dialog.button(fq::texts::id::kIspBrowse)->click();  // no answer queued: cancelled
  EXPECT_EQ(messages.openRequests_.size(), 2u);
  EXPECT_EQ(dialog.pathField()->text().toStdString(), "/data/isp/a.bin");
  dialog.button(fq::texts::id::kOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_EQ(dialog.choice().path, "/data/isp/a.bin");
}

TEST_F(InsertIspDlg, FillChoicesFollowTheFillUnusedBox) {
  CInsertISPDlg dialog(Request(true, false, 0xFF));
  dialog.button(fq::texts::id::kIspFillUnused)->click();
  EXPECT_TRUE(dialog.button(fq::texts::id::kIspFill00)->isEnabled());
  EXPECT_TRUE(dialog.button(fq::texts::id::kIspFillFF)->isEnabled());
  dialog.button(fq::texts::id::kIspFill00)->click();
  EXPECT_TRUE(dialog.choice().fillUnused);
  EXPECT_EQ(dialog.choice().fillByte, 0x00);

  dialog.button(fq::texts::id::kIspFillUnused)->click();
  EXPECT_FALSE(dialog.button(fq::texts::id::kIspFill00)->isEnabled());
  EXPECT_FALSE(dialog.choice().fillUnused);

  dialog.button(fq::texts::id::kOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.choice().userDefined);
  EXPECT_TRUE(dialog.choice().path.empty());
}

TEST_F(InsertIspDlg, TheChooserAnswersWithTheDialogsChoiceOrNothing) {
  DialogIspCodeChooser chooser(nullptr);
  auto press = [](int id) {
    QTimer::singleShot(0, [id] {
      auto* dialog = qobject_cast<CInsertISPDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->button(fq::texts::id::kIspFillUnused)->click();
      dialog->button(id)->click();
    });
  };
  press(fq::texts::id::kOk);
  const std::optional<IspCodeChoice> chosen = chooser.Choose(Request(true, false, 0xFF));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(chosen->fillUnused);
  EXPECT_FALSE(chosen->userDefined);

  press(fq::texts::id::kCancel);
  EXPECT_FALSE(chooser.Choose(Request(true, false, 0xFF)).has_value());
}

}  // namespace
}  // namespace fq::isp
