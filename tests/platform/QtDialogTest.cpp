/*
 * Checks how dialogs are built from tables in dialog units: the font gives the base units, these
 * turn a table's rectangles into pixels, and CreateControls makes a widget for each entry that is
 * later found by its id. Expected positions are mostly computed with the same conversion functions
 * and the dialog's own font, so they hold whatever font is in use. One case with fixed units pins
 * down the rounding. The dialogs are never shown, so the tests read geometry and state directly
 * from the widgets.
 */
#include "Dialog.h"

#include "QtPrint.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <vector>

namespace platform {
namespace {

TEST(QtDialog, BaseUnitsFollowTheFont) {
  QFont small = QFont(QStringLiteral("DejaVu Sans"));
  // Sizes in pixels, not points, so the screen resolution has no influence on the result.
  small.setPixelSize(11);
  QFont large = small;
  large.setPixelSize(22);
  const BaseUnits a = DialogBaseUnits(small);
  const BaseUnits b = DialogBaseUnits(large);
  EXPECT_GT(a.width, 0);
  EXPECT_EQ(a.height, QFontMetrics(small).height());
  EXPECT_GT(b.width, a.width);
  EXPECT_GT(b.height, a.height);
  // The width is the rounded half of the average letter width.
  const int letters = QFontMetrics(small).horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  EXPECT_NEAR(a.width, letters / 52.0, 1.0);
}

TEST(QtDialog, PlaceControlInDialogUnits) {
  QWidget dialog;
  QPushButton button(&dialog);
  PlaceControl(&button, DuRect{7, 7, 50, 14}, BaseUnits{6, 13});
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height,
  // rounded to the nearest pixel: x is 7 * 6 / 4 = 10.5, so 11; y is 7 * 13 / 8 = 11.375, so 11;
  // the width is 50 * 6 / 4 = 75 and the height 14 * 13 / 8 = 22.75, so 23.
  EXPECT_EQ(button.geometry(), QRect(11, 11, 75, 23));

  // Without explicit units the window's font decides.
  const BaseUnits units = DialogBaseUnits(dialog.font());
  // Four units across and eight down make exactly one base unit, so the expectation needs no
  // rounding.
  PlaceControl(&button, DuRect{4, 8, 4, 8});
  EXPECT_EQ(button.geometry(), QRect(units.width, units.height, units.width, units.height));

  SizeDialog(&dialog, 8, 16);
  EXPECT_EQ(dialog.size(), QSize(2 * units.width, 2 * units.height));
}

TEST(QtDialog, ControlIdsAndTexts) {
  QDialog dialog;
  SetControlId(&dialog, 102);
  auto* ok = new QPushButton(&dialog);
  auto* group = new QGroupBox(&dialog);
  auto* nested = new QLabel(group);
  auto* edit = new QLineEdit(&dialog);
  auto* combo = new QComboBox(&dialog);
  auto* deepDuplicate = new QCheckBox(group);
  SetControlId(ok, 1);
  SetControlId(group, 1001);
  SetControlId(nested, 1000);
  SetControlId(edit, 1100);
  SetControlId(combo, 1200);
  // The same id as the OK button, but one level deeper, to show which of the two a search returns.
  SetControlId(deepDuplicate, 1);

  EXPECT_EQ(FindControl(&dialog, 1), ok);  // nearer level first
  EXPECT_EQ(FindControl(&dialog, 1000), nested);
  EXPECT_EQ(FindControl(&dialog, 102), nullptr);  // not the root itself
  EXPECT_EQ(FindControl(&dialog, 4242), nullptr);
  EXPECT_EQ(FindControl(nullptr, 1), nullptr);
  EXPECT_EQ(ControlId(edit), 1100);
  // A widget that was never given an id yields the default passed in. The label belongs to the
  // dialog and is deleted with it.
  EXPECT_EQ(ControlId(new QLabel(&dialog), -1), -1);

  struct Case {
    QWidget* widget;
    QString text;
  };
  const Case cases[] = {
      {ok, QStringLiteral("确定")},
      {group, QStringLiteral("Options")},
      {nested, QStringLiteral("AP : Version 1.0")},
      {edit, QStringLiteral("0x0000")},
      {deepDuplicate, QStringLiteral("Blank Check")},
      {&dialog, QStringLiteral("About FlashQuill")},
  };
  for (const Case& c : cases) {
    // One call serves all these classes; where the text ends up depends on the widget: the label
    // of a button, the title of a group box, the window title of a dialog.
    EXPECT_TRUE(SetControlText(c.widget, c.text));
    EXPECT_EQ(ControlText(c.widget), c.text);
  }
  EXPECT_EQ(ok->text(), QStringLiteral("确定"));
  EXPECT_EQ(group->title(), QStringLiteral("Options"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About FlashQuill"));
  // A combo box is not among the widgets that take a text this way, so the call reports false, as
  // it does for null.
  EXPECT_FALSE(SetControlText(combo, QStringLiteral("x")));
  EXPECT_FALSE(SetControlText(nullptr, QStringLiteral("x")));
}

TEST(QtDialog, ControlsFromATable) {
  const ControlDef table[] = {
      {1, ControlKind::DefaultPushButton, {172, 94, 50, 14}, "OK"},
      {1301, ControlKind::CheckBox, {14, 20, 100, 10}, "Erase"},
      {1300, ControlKind::GroupBox, {7, 7, 150, 80}, "Options"},  // after its controls
      {1000, ControlKind::Label, {14, 40, 100, 8}, "AP : Version"},
      {1100, ControlKind::Edit, {14, 55, 60, 12}, nullptr},
      {1400, ControlKind::ProgressBar, {7, 94, 150, 10}, nullptr},
      {1500, ControlKind::PushButton, {7, 110, 50, 14}, "Hidden", false},
  };
  QDialog dialog;
  CreateControls(&dialog, table);
  const BaseUnits units = DialogBaseUnits(dialog.font());
  for (const ControlDef& def : table) {
    QWidget* control = FindControl(&dialog, def.id);
    ASSERT_NE(control, nullptr) << def.id;
    // The result points into the table itself and is no copy, so it stays valid only as long as
    // the table does.
    EXPECT_EQ(FindControlDef(table, def.id), &def);
    const PixelRect r = DuToPixels(def.rect, units);
    EXPECT_EQ(control->geometry(), QRect(r.x, r.y, r.width, r.height)) << def.id;
    // isVisible() would be false for every control here because the dialog is not shown.
    // isHidden() tells only whether the control itself was hidden.
    EXPECT_EQ(control->isHidden(), !def.visible) << def.id;
    if (def.text != nullptr) {
      EXPECT_EQ(ControlText(control), QString::fromUtf8(def.text));
    }
  }
  EXPECT_EQ(FindControlDef(table, 4242), nullptr);
  auto* ok = qobject_cast<QPushButton*>(FindControl(&dialog, 1));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_NE(qobject_cast<QCheckBox*>(FindControl(&dialog, 1301)), nullptr);
  EXPECT_NE(qobject_cast<QLineEdit*>(FindControl(&dialog, 1100)), nullptr);
  EXPECT_FALSE(qobject_cast<QProgressBar*>(FindControl(&dialog, 1400))->isTextVisible());
  // The group box lies beneath the controls drawn on it, so they get the clicks.
  QWidget* check = FindControl(&dialog, 1301);
  // Widgets created later lie on top of their siblings, and the group box comes after the check
  // box in the table. Left there it would cover the check box and be returned here, so it has to
  // be lowered.
  EXPECT_EQ(dialog.childAt(check->geometry().center()), check);
}

// A drop-down's rectangle includes its opened list, as in templates; a
// one-line label gets a unit more room above and below.
TEST(QtDialog, DropDownsAndOneLineLabelsTakeTheirTemplateShapes) {
  const ControlDef table[] = {
      {1200, ControlKind::DropDownList, {80, 55, 60, 77}},
      {1201, ControlKind::DropDownCombo, {80, 75, 60, 13}},
      {1202, ControlKind::SingleLineLabel, {10, 55, 60, 8}, "MCU Type"},
  };
  QDialog dialog;
  CreateControls(&dialog, table);
  const BaseUnits units = DialogBaseUnits(dialog.font());
  auto* list = qobject_cast<QComboBox*>(FindControl(&dialog, 1200));
  auto* combo = qobject_cast<QComboBox*>(FindControl(&dialog, 1201));
  ASSERT_TRUE(list != nullptr && combo != nullptr);
  EXPECT_FALSE(list->isEditable());
  EXPECT_TRUE(combo->isEditable());
  EXPECT_EQ(list->height(), DuToPixelsY(kClosedDropDownHeight, units));
  EXPECT_EQ(list->maxVisibleItems(), 8);  // (77 - 13) / 8 items below the box
  // A rectangle no higher than the closed box leaves room for no items, (13 - 13) / 8 = 0, and the
  // count is kept at one at least.
  EXPECT_EQ(combo->maxVisibleItems(), 1);
  auto* label = qobject_cast<QLabel*>(FindControl(&dialog, 1202));
  // The entry's {10, 55, 60, 8} grows by one unit at the top and one at the bottom. This happens
  // in dialog units, before the conversion to pixels.
  const PixelRect r = DuToPixels(DuRect{10, 54, 60, 10}, units);
  EXPECT_EQ(label->geometry(), QRect(r.x, r.y, r.width, r.height));
  EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_FALSE(label->wordWrap());
}

// Has no Q_OBJECT, so qobject_cast could not tell it from a plain QLineEdit. The test uses
// dynamic_cast for it instead.
struct TaggedEdit : QLineEdit {
  using QLineEdit::QLineEdit;
};

// A dialog's own classes come from the entry's maker or the dialog's
// factory, and are set up for their kind like the standard ones.
TEST(QtDialog, OwnControlClassesPerEntry) {
  // One entry for each source of a widget: the first brings its own maker, the second is answered
  // by the factory, and the third gets the standard class because neither supplies one.
  const ControlDef table[] = {
      {1, ControlKind::Edit, {10, 10, 60, 12}, "made", true, &Make<TaggedEdit>},
      {2, ControlKind::DropDownCombo, {10, 30, 60, 45}},
      {3, ControlKind::Edit, {10, 50, 60, 12}},
  };
  QDialog dialog;
  std::vector<int> asked;
  CreateControls(&dialog, table, [&](const ControlDef& def, QWidget* parent) -> QWidget* {
    asked.push_back(def.id);
    return def.id == 2 ? new QComboBox(parent) : nullptr;
  });
  // The factory is asked about every entry in table order, including the first, which has a maker.
  // Returning null leaves the choice to the other sources.
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
  auto* made = dynamic_cast<TaggedEdit*>(FindControl(&dialog, 1));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->text(), "made");
  auto* fromFactory = qobject_cast<QComboBox*>(FindControl(&dialog, 2));
  ASSERT_NE(fromFactory, nullptr);
  // A new QComboBox is not editable, and the factory did not change that, so this shows that
  // CreateControls still sets up a widget it was handed.
  EXPECT_TRUE(fromFactory->isEditable());
  EXPECT_EQ(dynamic_cast<TaggedEdit*>(FindControl(&dialog, 3)), nullptr);
  EXPECT_NE(qobject_cast<QLineEdit*>(FindControl(&dialog, 3)), nullptr);
}

}  // namespace
}  // namespace platform
