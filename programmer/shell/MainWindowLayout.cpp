/*
 * Holds the control tables of the main window and the About box and hands them out as spans. The
 * three Option helpers turn a slot number and a rectangle into a table row, with the id computed
 * as a base plus the slot. CommandGate and JobExtension compute their option ids from the same
 * bases, so table, gate and panel agree only while the slot numbers match. Moving a row also moves
 * the control in the tab order.
 */
#include "MainWindowLayout.h"

#include "CMyComboBox.h"
#include "COptionButton.h"

#include <QToolButton>

namespace fq::shell {
namespace {

using K = platform::ControlKind;
using platform::Make;

// The option panel's controls are the program's own classes, which carry the
// option each one shows.
constexpr platform::ControlDef OptionGroup(int n, platform::DuRect rect) {
  // The slot number is the offset from the base id: OptionGroup(2, ...) gets kFirstOptionGroup +
  // 2.
  return {texts::id::kFirstOptionGroup + n, K::GroupBox, rect};
}
constexpr platform::ControlDef OptionList(int n, platform::DuRect rect) {
  return {texts::id::kFirstOptionList + n, K::DropDownCombo, rect, nullptr, true,
          &Make<widgets::CMyComboBox>};
}
constexpr platform::ControlDef OptionCheck(int n, platform::DuRect rect) {
  return {texts::id::kFirstOptionCheck + n, K::CheckBox, rect, nullptr, true,
          &Make<widgets::COptionButton>};
}

// A plain arrow: the button's rectangle holds no caption.
QWidget* MakeRecentFilesArrow(QWidget* parent) {
  auto* arrow = new QToolButton(parent);
  arrow->setArrowType(Qt::DownArrow);
  // The menu opens on the press itself, without the delay or a separate click action.
  arrow->setPopupMode(QToolButton::InstantPopup);
  arrow->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Qt draws its own small indicator on a tool button that has a menu; hiding it leaves a single
  // arrow.
  arrow->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  return arrow;
}

// In the second option column each list sits 6 right of and 10 below its group, and rows are 29
// apart: group 4 at 141, 132 has list 4 at 147, 142. Checks step down by 12, seven to a column, so
// check 6 is at 106 + 6 * 12 = 178 and check 7 starts again at 106. The progress bar ends at 380 +
// 16 = 396, the full height of kMainWindowSize, so anything placed below it needs a taller window.
const platform::ControlDef kMainControls[] = {
    {texts::id::kBanner, K::Picture, {0, 0, 441, 38}},
    {texts::id::kTypeLabel, K::SingleLineLabel, {10, 46, 42, 8}},
    {texts::id::kTypeList, K::DropDownList, {57, 44, 56, 13}},
    {texts::id::kSeriesLabel, K::SingleLineLabel, {10, 62, 42, 8}},
    {texts::id::kSeriesList, K::DropDownList, {57, 60, 90, 70}},
    {texts::id::kPartLabel, K::SingleLineLabel, {10, 78, 42, 8}},
    {texts::id::kPartList, K::DropDownList, {57, 76, 90, 70}},
    {texts::id::kRecentFilesArrow,
     K::Custom,
     {159, 43, 12, 15},
     nullptr,
     true,
     &MakeRecentFilesArrow},
    {texts::id::kLoadFile, K::PushButton, {172, 43, 85, 15}},
    {texts::id::kInsertIsp, K::PushButton, {172, 59, 85, 15}},
    {texts::id::kSaveVqp, K::PushButton, {172, 75, 85, 15}},
    {texts::id::kUpdateTarget, K::PushButton, {260, 43, 85, 15}},
    {texts::id::kOffLineMode, K::PushButton, {260, 59, 85, 15}},
    {texts::id::kSaveBuffer, K::PushButton, {260, 75, 85, 15}},
    {texts::id::kCheckId, K::PushButton, {347, 43, 85, 15}},
    {texts::id::kReadChecksum, K::PushButton, {347, 59, 85, 15}, nullptr, false},
    {texts::id::kExit, K::PushButton, {347, 75, 85, 15}},
    {texts::id::kOptionFrame, K::GroupBox, {7, 93, 424, 103}},
    OptionGroup(0, {14, 103, 121, 28}),
    OptionList(0, {20, 113, 110, 70}),
    OptionGroup(1, {15, 132, 121, 28}),
    OptionList(1, {20, 142, 110, 70}),
    OptionGroup(2, {15, 161, 121, 28}),
    OptionList(2, {20, 171, 110, 70}),
    OptionGroup(3, {141, 103, 121, 28}),
    OptionList(3, {147, 113, 110, 70}),
    OptionGroup(4, {141, 132, 121, 28}),
    OptionList(4, {147, 142, 110, 70}),
    OptionGroup(5, {141, 161, 121, 28}),
    OptionList(5, {147, 171, 110, 70}),
    OptionCheck(0, {270, 106, 70, 8}),
    OptionCheck(1, {270, 118, 70, 8}),
    OptionCheck(2, {270, 130, 70, 8}),
    OptionCheck(3, {270, 142, 70, 8}),
    OptionCheck(4, {270, 154, 70, 8}),
    OptionCheck(5, {270, 166, 70, 8}),
    OptionCheck(6, {270, 178, 70, 8}),
    OptionCheck(7, {355, 106, 70, 8}),
    OptionCheck(8, {355, 118, 70, 8}),
    OptionCheck(9, {355, 130, 70, 8}),
    OptionCheck(10, {355, 142, 70, 8}),
    OptionCheck(11, {355, 154, 70, 8}),
    OptionCheck(12, {355, 166, 70, 8}),
    OptionCheck(13, {355, 178, 70, 8}),
    {texts::id::kBufferFrame, K::GroupBox, {7, 198, 424, 179}},
    {texts::id::kBufferTab, K::Tab, {7, 209, 425, 168}},
    {texts::id::kProgress, K::ProgressBar, {0, 380, 342, 16}, nullptr, false},
};

// The five text lines are stacked beside the icon, with the OK button below.
const platform::ControlDef kAboutControls[] = {
    {texts::id::kAboutIcon, K::Picture, {11, 14, 21, 20}},
    {texts::id::kAboutApplication, K::SingleLineLabel, {42, 12, 180, 8}},
    {texts::id::kAboutLibrary, K::SingleLineLabel, {42, 26, 180, 8}},
    {texts::id::kAboutFirmware, K::SingleLineLabel, {42, 40, 180, 8}},
    {texts::id::kAboutHardware, K::SingleLineLabel, {42, 54, 180, 8}},
    {texts::id::kAboutMaker, K::SingleLineLabel, {42, 68, 180, 8}},
    {texts::id::kOk, K::DefaultPushButton, {172, 92, 50, 14}, "OK"},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. It views static
// data, which the caller neither owns nor frees.
std::span<const platform::ControlDef> MainWindowControls() {
  return kMainControls;
}

// The OK button ends at 92 + 14 = 106, inside the 115 units of kAboutSize.
std::span<const platform::ControlDef> AboutControls() {
  return kAboutControls;
}

}  // namespace fq::shell
