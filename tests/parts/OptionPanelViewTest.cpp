/*
 * Drives an option panel view and its model against a window of real Qt controls and checks what
 * the controls show. Each test builds a part record, resets the target context from it, sets the
 * model up and calls Show, in that order; picks and clicks then go straight to the model and are
 * shown again. The tests and the model share one TargetContext, whose option slots hold the chosen
 * values, so the screen can be compared with what is stored. A counter on the controls' signals
 * catches a Show that would pass for a user's action.
 */
#include "CMyComboBox.h"
#include "COptionButton.h"
#include "COptionPanelView.h"
#include "CodePage.h"
#include "Dialog.h"
#include "OptionPartBuilder.h"
#include "PartContext.h"
#include "TextTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fq::parts {
namespace {

using optionstest::PartBuilder;

// Each choice is a text and a hexadecimal value, so "1K,400" becomes the item 1K with the data
// 0x400 = 1024.
constexpr const char* kIspChoices = "0K,0|1K,400|2K,800";
constexpr const char* kIapChoices = "0K,0|1K,400|2K,800|4K,1000";

// The option controls as a window lays them out: group boxes, editable
// drop-down lists and check boxes, found by their ids.
struct PanelWindow : QWidget {
  // The window owns the controls as their Qt parent. Ids run on from a first id, so control i of a
  // kind has the id first + i.
  PanelWindow() {
    for (int i = 0; i < kOptionListCount; ++i) {
      auto* group = new QGroupBox(this);
      platform::SetControlId(group, fq::texts::id::kFirstOptionGroup + i);
      auto* combo = new fq::widgets::CMyComboBox(this);
      combo->setEditable(true);
      platform::SetControlId(combo, fq::texts::id::kFirstOptionList + i);
    }
    for (int i = 0; i < kOptionCheckCount; ++i)
      platform::SetControlId(new fq::widgets::COptionButton(this),
                             fq::texts::id::kFirstOptionCheck + i);
  }
};

class OptionPanelView : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the view can already hand out its controls
  // here.
  OptionPanelView() {
    // Any of these would look like the user's action to the window.
    for (int i = 0; i < kOptionListCount; ++i) {
      QObject::connect(List(i), &QComboBox::activated, [this] { ++userSignals; });
      // Unlike activated, currentIndexChanged also fires when code changes the index, so refilling
      // a list would be counted if its signals got through.
      QObject::connect(List(i), &QComboBox::currentIndexChanged, [this] { ++userSignals; });
    }
    for (int i = 0; i < kOptionCheckCount; ++i) {
      QObject::connect(Box(i), &QAbstractButton::clicked, [this] { ++userSignals; });
      // Likewise toggled fires on setChecked, while clicked does not.
      QObject::connect(Box(i), &QAbstractButton::toggled, [this] { ++userSignals; });
    }
  }
  // The language index is not part of the fixture, so a test that switches it would otherwise pass
  // its language on to the next one.
  void TearDown() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }

  // The order follows the data: the part's defaults go into ctx, the model built on ctx is set up
  // for the part, and Show brings the result to the controls.
  void Select(const PartRecord& part) {
    ResetContextForPart(ctx, part);
    model.SetUpForPart(part);
    view.Show();
  }
  // Gives null for a control of another class as well as for a missing one.
  fq::widgets::CMyComboBox* List(int list) const {
    return qobject_cast<fq::widgets::CMyComboBox*>(view.list(list));
  }
  fq::widgets::COptionButton* Box(int box) const {
    return qobject_cast<fq::widgets::COptionButton*>(view.check(box));
  }
  // A pick the window handed to the model, shown again.
  void Pick(int list, int position) {
    model.OnListSelection(list, position);
    view.Show();
  }
  // Hands over the state the box would have after the click. The widget itself is not clicked, so
  // userSignals must stay at zero here too.
  void Click(int box) {
    model.OnCheckClick(box, !Box(box)->isChecked());
    view.Show();
  }
  // Joins text and data as "1K=1024", so one comparison covers the number, order, texts and values
  // of the items.
  std::vector<std::string> Items(int list) const {
    std::vector<std::string> items;
    for (int i = 0; i < List(list)->count(); ++i)
      items.push_back(List(list)->itemText(i).toStdString() + "=" +
                      std::to_string(List(list)->itemData(i).toInt()));
    return items;
  }
  // Only for a list in use: an unused one has slotIndex -1, which is no valid position in the
  // array.
  std::int32_t SlotValue(int list) const { return ctx.options[List(list)->slotIndex].value; }
  std::array<std::int32_t, 20> Values() const {
    std::array<std::int32_t, 20> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = ctx.options[i].value;
    return values;
  }

  PanelWindow window;  // the controls exist before the view looks for them
  // The model refers to ctx, and the view to the window and the model, so the order of these
  // declarations matters.
  TargetContext ctx{};
  OptionPanelModel model{ctx};
  COptionPanelView view{&window, model};
  int userSignals = 0;
};

TEST_F(OptionPanelView, ShowsThePartsListsAndChecksInTheCurrentLanguage) {
  PartBuilder builder(4096);
  builder.Isp(kIspChoices)
      .Iap(kIapChoices)
      .List("LVR", "2.0V,0|2.7V,1|3.8V,2", 1, 3)
      .Check("WDT", 0, 40, "Watchdog timer|" + platform::Utf8ToGbk("看门狗定时器"))
      .Check("ROMP", 1, 41, "Code protect|" + platform::Utf8ToGbk("代码保护"));
  // A failed ASSERT ends the test here, before the lines below use the pointers.
  for (int i = 0; i < kOptionListCount; ++i)
    ASSERT_TRUE(view.group(i) && List(i));
  for (int i = 0; i < kOptionCheckCount; ++i)
    ASSERT_TRUE(Box(i));
  Select(builder.Build());

  const std::vector<std::string> captions = {"ISP-memory", "IAP-memory", "LVR", "", "", ""};
  for (int i = 0; i < kOptionListCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.group(i)->title().toStdString(), captions[static_cast<std::size_t>(i)]);
    EXPECT_EQ(List(i)->isEnabled(), i < 3);
  }
  EXPECT_EQ(Items(0), (std::vector<std::string>{"0K=0", "1K=1024", "2K=2048"}));
  EXPECT_EQ(Items(1), (std::vector<std::string>{"0K=0", "1K=1024", "2K=2048", "4K=4096"}));
  EXPECT_EQ(Items(2), (std::vector<std::string>{"2.0V=0", "2.7V=1", "3.8V=2"}));
  EXPECT_TRUE(Items(3).empty());
  EXPECT_EQ(List(0)->currentText().toStdString(), "0K");
  EXPECT_EQ(List(2)->currentIndex(), 1);  // the default value 1 is shown
  EXPECT_EQ(List(2)->currentText().toStdString(), "2.7V");
  EXPECT_EQ(List(2)->optionKey, 3);
  EXPECT_EQ(List(2)->slotIndex, 2);
  // -1 marks a list that no option of the part uses.
  EXPECT_EQ(List(3)->slotIndex, -1);

  EXPECT_EQ(Box(0)->text().toStdString(), "WDT");
  EXPECT_EQ(Box(1)->text().toStdString(), "ROMP");
  EXPECT_FALSE(Box(0)->isChecked());
  EXPECT_TRUE(Box(1)->isChecked());
  EXPECT_EQ(Box(1)->optionKey, 41);
  // Lists and checks share one run of slots: ISP 0, IAP 1, LVR 2, WDT 3, ROMP 4. The second box
  // therefore has slot 4.
  EXPECT_EQ(Box(1)->slotIndex, 4);
  // A label holds an English and a GBK half around a '|', and the tool tip shows the half for the
  // current language.
  EXPECT_EQ(Box(0)->toolTip().toStdString(), "Watchdog timer");
  EXPECT_EQ(Box(1)->toolTip().toStdString(), "Code protect");
  for (int i = 2; i < kOptionCheckCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Box(i)->isEnabled() == false && Box(i)->text().isEmpty() &&
                Box(i)->toolTip().isEmpty() && Box(i)->slotIndex == -1);
  }
  fq::texts::SetLanguageIndex(fq::texts::kChinese);
  // Only the check boxes are set up again. The context is not reset, so ROMP keeps its stored 1.
  model.SetUpCheckBoxes();
  view.Show();
  EXPECT_EQ(Box(0)->toolTip().toStdString(), "看门狗定时器");
  EXPECT_EQ(Box(1)->toolTip().toStdString(), "代码保护");
  EXPECT_TRUE(Box(1)->isChecked());  // a language switch keeps the states
  EXPECT_EQ(Box(0)->text().toStdString(), "WDT");
  EXPECT_EQ(userSignals, 0);  // showing the model is no user action
}

TEST_F(OptionPanelView, ChoosingAnIspSizeRefillsTheIapListAndItsSlot) {
  PartBuilder builder(4096);
  builder.Isp(kIspChoices).Iap(kIapChoices);
  Select(builder.Build());

  // With ISP at 0K the whole flash of 4096 bytes is free, so the 4K choice at position 3 is on
  // offer.
  Pick(1, 3);  // 4K
  EXPECT_EQ(SlotValue(1), 0x1000);

  // 4096 - 2048 leaves 2048 bytes, so the 4K choice drops out. The earlier 4K pick no longer fits,
  // and both slot and list end at 2K.
  Pick(0, 2);  // 2K leaves 0x800 bytes
  EXPECT_EQ(SlotValue(0), 0x800);
  EXPECT_EQ(Items(1), (std::vector<std::string>{"0K=0", "1K=1024", "2K=2048"}));
  EXPECT_EQ(List(1)->currentIndex(), 2);
  EXPECT_EQ(List(1)->currentText().toStdString(), "2K");
  EXPECT_EQ(SlotValue(1), 0x800);
  EXPECT_EQ(List(0)->currentText().toStdString(), "2K");

  Pick(0, 0);  // 0K offers every IAP size again
  EXPECT_EQ(Items(1).size(), 4u);
  EXPECT_EQ(SlotValue(0), 0);
  EXPECT_EQ(userSignals, 0);
}

TEST_F(OptionPanelView, ACheckClickChangesOnlyItsSlot) {
  PartBuilder builder(4096);
  builder.Isp(kIspChoices)
      .List("LVR", "2.0V,0|2.7V,1", 0, 3)
      .Check("WDT", 0, 40)
      .Check("ROMP", 2, 41)
      .Check("RST", 1, 42);
  Select(builder.Build());
  // The LVR list takes slot 1 after ISP, so the three checks follow in slots 2, 3 and 4.
  EXPECT_EQ(Box(0)->slotIndex, 2);
  EXPECT_FALSE(Box(1)->isChecked());  // value 2 is not "on"

  const auto before = Values();
  Click(0);
  auto after = Values();
  EXPECT_EQ(after[2], 1);
  // With the one expected change put back, all twenty slots must equal the snapshot, so a write to
  // another slot fails here.
  after[2] = before[2];
  EXPECT_EQ(after, before);
  EXPECT_TRUE(Box(0)->isChecked());
  // ROMP is shown as unchecked, yet its stored 2 stays: showing a value must not rewrite it as 0.
  EXPECT_EQ(ctx.options[3].value, 2);

  Click(0);
  EXPECT_EQ(ctx.options[2].value, 0);
  EXPECT_FALSE(Box(0)->isChecked());
  EXPECT_EQ(userSignals, 0);
}

TEST_F(OptionPanelView, APartWithoutOptionsClearsThePanel) {
  PartBuilder rich(4096);
  rich.Isp(kIspChoices).Iap(kIapChoices).Check("WDT", 1, 40, "Watchdog timer");
  // The panel is filled first, with box 0 checked, so the empty controls below prove that the
  // second Show cleared them.
  Select(rich.Build());
  PartBuilder bare(4096);
  Select(bare.Build());

  for (int i = 0; i < kOptionListCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(view.group(i)->title().isEmpty());
    EXPECT_EQ(List(i)->count(), 0);
    EXPECT_TRUE(List(i)->currentText().isEmpty());
    EXPECT_FALSE(List(i)->isEnabled());
    EXPECT_EQ(List(i)->optionKey, 0);
  }
  EXPECT_FALSE(Box(0)->isEnabled());
  EXPECT_FALSE(Box(0)->isChecked());
  EXPECT_TRUE(Box(0)->text().isEmpty());
  EXPECT_TRUE(Box(0)->toolTip().isEmpty());
}

TEST(OptionPanelViewControls, MissingControlsAreSkipped) {
  // The fixture would create every control, so this test makes its own window with a single plain
  // list.
  QWidget window;
  auto* only = new QComboBox(&window);
  platform::SetControlId(only, fq::texts::id::kFirstOptionList);
  TargetContext ctx{};
  OptionPanelModel model{ctx};
  COptionPanelView view{&window, model};
  PartBuilder builder(4096);
  builder.Isp(kIspChoices).Check("WDT", 1, 40);
  ResetContextForPart(ctx, builder.Build());
  // Build may be called twice: it writes the same end mark again and returns the same record.
  model.SetUpForPart(builder.Build());
  view.Show();
  EXPECT_EQ(view.list(0), only);
  EXPECT_EQ(view.list(1), nullptr);
  // The part does have a WDT option, but with no box in the window Show has to pass over it.
  EXPECT_EQ(view.check(0), nullptr);
  EXPECT_EQ(only->count(), 3);
  EXPECT_EQ(only->currentIndex(), 0);
}

}  // namespace
}  // namespace fq::parts
