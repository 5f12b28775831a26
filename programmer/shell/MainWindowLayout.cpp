#include "MainWindowLayout.h"

namespace fq {
namespace {

using K = ControlKind;

const ControlDef kMainControls[] = {
    {id::kBanner, K::Picture, {0, 0, 441, 38}},
    {id::kTypeLabel, K::Label, {10, 46, 42, 8}},
    {id::kTypeList, K::DropDownList, {57, 44, 56, 13}},
    {id::kSeriesLabel, K::Label, {10, 62, 42, 8}},
    {id::kSeriesList, K::DropDownList, {57, 60, 90, 70}},
    {id::kPartLabel, K::Label, {10, 78, 42, 8}},
    {id::kPartList, K::DropDownList, {57, 76, 90, 70}},
    {id::kLoadFile, K::PushButton, {172, 43, 85, 15}},
    {id::kInsertIsp, K::PushButton, {172, 59, 85, 15}},
    {id::kSaveVqp, K::PushButton, {172, 75, 85, 15}},
    {id::kUpdateTarget, K::PushButton, {260, 43, 85, 15}},
    {id::kOffLineMode, K::PushButton, {260, 59, 85, 15}},
    {id::kSaveBuffer, K::PushButton, {260, 75, 85, 15}},
    {id::kCheckId, K::PushButton, {347, 43, 85, 15}},
    {id::kReadChecksum, K::PushButton, {347, 59, 85, 15}, false},
    {id::kExit, K::PushButton, {347, 75, 85, 15}},
    {id::kOptionFrame, K::GroupBox, {7, 93, 424, 103}},
    {1108, K::GroupBox, {14, 103, 121, 28}},
    {1116, K::DropDownCombo, {20, 113, 110, 70}},
    {1109, K::GroupBox, {15, 132, 121, 28}},
    {1117, K::DropDownCombo, {20, 142, 110, 70}},
    {1110, K::GroupBox, {15, 161, 121, 28}},
    {1118, K::DropDownCombo, {20, 171, 110, 70}},
    {1111, K::GroupBox, {141, 103, 121, 28}},
    {1119, K::DropDownCombo, {147, 113, 110, 70}},
    {1112, K::GroupBox, {141, 132, 121, 28}},
    {1120, K::DropDownCombo, {147, 142, 110, 70}},
    {1113, K::GroupBox, {141, 161, 121, 28}},
    {1121, K::DropDownCombo, {147, 171, 110, 70}},
    {1122, K::CheckBox, {270, 106, 70, 8}},
    {1123, K::CheckBox, {270, 118, 70, 8}},
    {1124, K::CheckBox, {270, 130, 70, 8}},
    {1125, K::CheckBox, {270, 142, 70, 8}},
    {1126, K::CheckBox, {270, 154, 70, 8}},
    {1127, K::CheckBox, {270, 166, 70, 8}},
    {1128, K::CheckBox, {270, 178, 70, 8}},
    {1129, K::CheckBox, {355, 106, 70, 8}},
    {1130, K::CheckBox, {355, 118, 70, 8}},
    {1131, K::CheckBox, {355, 130, 70, 8}},
    {1132, K::CheckBox, {355, 142, 70, 8}},
    {1133, K::CheckBox, {355, 154, 70, 8}},
    {1134, K::CheckBox, {355, 166, 70, 8}},
    {1135, K::CheckBox, {355, 178, 70, 8}},
    {id::kBufferFrame, K::GroupBox, {7, 198, 424, 179}},
    {id::kBufferTab, K::Tab, {7, 209, 425, 168}},
    {id::kProgress, K::Progress, {0, 380, 342, 16}, false},
};

// The five text lines are stacked beside the icon, with the OK button below.
const ControlDef kAboutControls[] = {
    {id::kAboutIcon, K::Picture, {11, 14, 21, 20}},
    {id::kAboutApplication, K::Label, {42, 12, 180, 8}},
    {id::kAboutLibrary, K::Label, {42, 26, 180, 8}},
    {id::kAboutFirmware, K::Label, {42, 40, 180, 8}},
    {id::kAboutHardware, K::Label, {42, 54, 180, 8}},
    {id::kAboutMaker, K::Label, {42, 68, 180, 8}},
    {id::kOk, K::PushButton, {172, 92, 50, 14}},
};

}  // namespace

std::span<const ControlDef> MainWindowControls() {
  return kMainControls;
}

std::span<const ControlDef> AboutControls() {
  return kAboutControls;
}

const ControlDef* FindControlDef(std::span<const ControlDef> controls, int controlId) {
  for (const ControlDef& def : controls) {
    if (def.id == controlId) {
      return &def;
    }
  }
  return nullptr;
}

}  // namespace fq
