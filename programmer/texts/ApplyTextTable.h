// Puts the current language's texts of a dialog's tables on the dialog.
#pragma once

#include "TextTable.h"

class QWidget;

namespace fq::texts {

// Sets the window title from the key-0 row of `titleTable` (when given) and,
// for each row of `captionTable` (when given), the caption of the control
// with that id. A caption text with a "|" gives the control the tooltip after
// it, replacing any earlier one; a text without "|" leaves the control with
// no tooltip. Controls that are not in the table keep their texts. Call it
// again after a language switch.
void ApplyTextTable(QWidget* dialog, const TextTable* titleTable, const TextTable* captionTable);

}  // namespace fq::texts
