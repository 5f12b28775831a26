/*
 * Runs ApplyTextTable against real Qt widgets that are never shown. Each test gives controls
 * numeric ids through platform::SetControlId, applies a table, and reads back captions, tooltips
 * or the window title. A row's text is cut at its first bar: the left part is the caption, the
 * right part the tooltip. The language is a global setting, so the fixture puts English back after
 * each test.
 */
#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Texts.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace fq::texts {
namespace {

class ApplyTextTableTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguageIndex(kEnglish); }

  QPushButton* AddButton(QWidget* parent, int id, const QString& text = {}) {
    auto* button = new QPushButton(text, parent);
    platform::SetControlId(button, id);
    return button;
  }
};

TEST_F(ApplyTextTableTest, TooltipShowsOnlyTheNewLanguageAfterASwitch) {
  QWidget dialog;
  QWidget* group = new QWidget(&dialog);
  // The button is a grandchild of the dialog, so this also needs the lookup to go below direct
  // children.
  QPushButton* load = AddButton(group, 1099);

  SetLanguageIndex(kEnglish);
  ApplyTextTable(&dialog, nullptr, MainWindowTexts);
  EXPECT_EQ(load->text(), QString("Load File(&L)"));
  EXPECT_EQ(load->toolTip(), QString("Load source file(*.bin, *.hex, *.vqp) into the code buffer"));

  SetLanguageIndex(kChinese);
  ApplyTextTable(&dialog, nullptr, MainWindowTexts);
  EXPECT_EQ(load->text(), QString::fromUtf8("打开文件(&L)"));
  EXPECT_EQ(load->toolTip(), QString::fromUtf8("打开目标文件(*.bin, *.hex, *.vqp)到代码缓冲区"));
}

TEST_F(ApplyTextTableTest, CaptionWithoutBarLeavesNoTooltipAndOthersKeepTheirTexts) {
  QWidget dialog;
  QPushButton* exitButton = AddButton(&dialog, 1106, "old");
  // The row for 1106 has no bar, so a stale tooltip must be cleared, not kept.
  exitButton->setToolTip("left over");
  auto* label = new QLabel("old", &dialog);
  platform::SetControlId(label, 1098);
  // No row has key 4242, so both of this button's texts must survive.
  QPushButton* other = AddButton(&dialog, 4242, "Keep me");
  other->setToolTip("mine");

  ApplyTextTable(&dialog, nullptr, MainWindowTexts);
  EXPECT_EQ(exitButton->text(), QString("Exit(&X)"));
  EXPECT_TRUE(exitButton->toolTip().isEmpty());
  EXPECT_EQ(label->text(), QString("MCU Part No"));
  EXPECT_TRUE(label->toolTip().isEmpty());
  EXPECT_EQ(other->text(), QString("Keep me"));
  EXPECT_EQ(other->toolTip(), QString("mine"));
}

TEST_F(ApplyTextTableTest, TitleAndCaptionsOfADialog) {
  QWidget dialog;
  dialog.setWindowTitle("before");
  QPushButton* ok = AddButton(&dialog, 1);
  QPushButton* browse = AddButton(&dialog, 1018);

  SetLanguageIndex(kChinese);
  ApplyTextTable(&dialog, InsertIspTitle, InsertIspTexts);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("插入ISP代码"));
  EXPECT_EQ(ok->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(browse->text(), QString::fromUtf8("浏览(&B)"));

  // The question dialog's title is empty in both languages.
  ApplyTextTable(&dialog, RequestQuestionTitle, nullptr);
  EXPECT_TRUE(dialog.windowTitle().isEmpty());
  // With a null caption table the controls are left alone: the caption from the previous call
  // stays.
  EXPECT_EQ(ok->text(), QString::fromUtf8("确定"));
}

}  // namespace
}  // namespace fq::texts
