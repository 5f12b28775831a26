// The main window (dialog 102) as data: its control ids, the kind of each
// control and its rectangle in dialog units, in creation (tab) order; and
// the About box (dialog 100) in the same form.
#pragma once

#include "DialogUnits.h"

#include <cstdint>
#include <span>

namespace fq {

enum class ControlKind {
  Picture,
  Label,
  DropDownList,   // a choice list without edit field
  DropDownCombo,  // a choice list with an edit field
  PushButton,
  GroupBox,
  CheckBox,
  Tab,
  Progress,
};

struct ControlDef {
  int id;
  ControlKind kind;
  platform::DuRect rect;  // drop-down heights include the opened list
  bool visible = true;
};

namespace id {
// Main window.
inline constexpr int kBanner = 1173;
inline constexpr int kTypeLabel = 1171;
inline constexpr int kTypeList = 1170;
inline constexpr int kSeriesLabel = 1172;
inline constexpr int kSeriesList = 1096;
inline constexpr int kPartLabel = 1098;
inline constexpr int kPartList = 1097;
inline constexpr int kLoadFile = 1099;
inline constexpr int kInsertIsp = 1100;
inline constexpr int kSaveVqp = 1101;
inline constexpr int kUpdateTarget = 1102;
inline constexpr int kOffLineMode = 1103;
inline constexpr int kSaveBuffer = 1169;
inline constexpr int kCheckId = 1105;
inline constexpr int kReadChecksum = 1104;
inline constexpr int kExit = 1106;
inline constexpr int kOptionFrame = 1107;
inline constexpr int kFirstOptionGroup = 1108;  // to 1113
inline constexpr int kFirstOptionList = 1116;   // to 1121
inline constexpr int kFirstOptionCheck = 1122;  // to 1135
inline constexpr int kOptionListCount = 6;
inline constexpr int kOptionCheckCount = 14;
inline constexpr int kBufferFrame = 1140;
inline constexpr int kBufferTab = 1161;
inline constexpr int kProgress = 1176;
// Flash page control that writes the target context.
inline constexpr int kSaveChipChecksum = 1181;

// About box.
inline constexpr int kOk = 1;
inline constexpr int kAboutIcon = 1002;
inline constexpr int kAboutApplication = 1000;
inline constexpr int kAboutLibrary = 1179;
inline constexpr int kAboutFirmware = 1178;
inline constexpr int kAboutHardware = 1180;
inline constexpr int kAboutMaker = 1001;
}  // namespace id

// Dialog 102: 441 x 396 dialog units.
inline constexpr platform::DuRect kMainWindowSize{0, 0, 441, 396};
std::span<const ControlDef> MainWindowControls();

// Dialog 100: 229 x 115 dialog units.
inline constexpr platform::DuRect kAboutSize{0, 0, 229, 115};
std::span<const ControlDef> AboutControls();

const ControlDef* FindControlDef(std::span<const ControlDef> controls, int id);

}  // namespace fq
