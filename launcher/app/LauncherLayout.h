// Control ids and dialog-unit rectangles of the launcher window (dialog 102)
// and of its About box (dialog 100). Positions are in dialog units of each
// dialog's own font; the window builds its controls from these tables.
#pragma once

#include "DialogUnits.h"

namespace toolharbor::app {

inline constexpr int kLauncherDialogId = 102;
inline constexpr int kAboutDialogId = 100;

inline constexpr int kIdLineList = 1000;
inline constexpr int kIdToolList = 1001;
inline constexpr int kIdDescriptionArea = 1003;
inline constexpr int kIdImageArea = 1004;
inline constexpr int kIdVersionList = 1006;
inline constexpr int kIdDownload = 1007;
inline constexpr int kIdExecute = 1008;
inline constexpr int kIdProgress = 1009;
inline constexpr int kIdStatus = 1010;
// Shown in place of Download and Execute while a download or an install
// runs.
inline constexpr int kIdCancel = 1011;
// The strip has no id of its own in the dialog; this one only finds it.
inline constexpr int kIdStrip = -1;

inline constexpr int kLauncherWidthDu = 476;
inline constexpr int kLauncherHeightDu = 358;

struct LauncherControl {
  int id;
  platform::DuRect rect;
};

// In tab order: line list, tool list, version list, Download, Execute. The
// drop-down heights include their opened list.
inline constexpr LauncherControl kLauncherControls[] = {
    {kIdLineList, {30, 116, 104, 155}},   {kIdToolList, {30, 141, 104, 151}},
    {kIdVersionList, {30, 303, 104, 73}}, {kIdDownload, {30, 322, 50, 14}},
    {kIdExecute, {84, 322, 50, 14}},      {kIdProgress, {25, 341, 443, 6}},
    {kIdStatus, {21, 349, 455, 8}},       {kIdDescriptionArea, {20, 0, 455, 110}},
    {kIdImageArea, {145, 115, 320, 221}}, {kIdStrip, {0, 0, 20, 359}},
    {kIdCancel, {30, 322, 104, 14}},
};

// Left strip bitmap: 30 x 583 pixels, 24 bits a pixel.
inline constexpr int kStripWidth = 30;
inline constexpr int kStripHeight = 583;

// Background colour of the window and of the controls that take the
// window's colours.
inline constexpr int kBackgroundRed = 253;
inline constexpr int kBackgroundGreen = 250;
inline constexpr int kBackgroundBlue = 255;

// System commands of the window menu.
inline constexpr int kCommandAbout = 16;
inline constexpr int kCommandHelp = 32;

// About box, dialog 100.
inline constexpr int kAboutWidthDu = 170;
inline constexpr int kAboutHeightDu = 62;
inline constexpr int kIdAboutOk = 1;
// The About box's static texts share the id that template statics have.
inline constexpr int kIdAboutStatic = -1;
// The icon keeps its own size in pixels at this place.
inline constexpr int kAboutIconX = 14;
inline constexpr int kAboutIconY = 14;
// One unit more above and below than the template's 8-unit lines, for the
// taller line of the Chinese fallback face; the texts stay where they were.
inline constexpr platform::DuRect kAboutTitleRect{42, 13, 114, 10};
inline constexpr platform::DuRect kAboutNoticeRect{42, 25, 114, 10};
inline constexpr platform::DuRect kAboutOkRect{113, 41, 50, 14};

}  // namespace toolharbor::app
