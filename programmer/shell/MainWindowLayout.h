// The main window (dialog 102) and the About box (dialog 100) as data: each
// control's id, kind and rectangle in dialog units, in creation (tab) order.
#pragma once

#include "ControlIds.h"
#include "Dialog.h"

#include <span>

namespace fq::shell {

// Dialog 102: 441 x 396 dialog units.
inline constexpr platform::DuRect kMainWindowSize{0, 0, 441, 396};
std::span<const platform::ControlDef> MainWindowControls();

// Dialog 100: 229 x 115 dialog units.
inline constexpr platform::DuRect kAboutSize{0, 0, 229, 115};
std::span<const platform::ControlDef> AboutControls();

}  // namespace fq::shell
