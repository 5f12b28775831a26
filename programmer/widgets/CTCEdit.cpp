/*
 * Sorts each typed character by inputMode through FilteredEntryAction; keys that type no character
 * go straight to QLineEdit.
 */
#include "CTCEdit.h"

#include "EntryKeys.h"
#include "HexEntry.h"

#include <QKeyEvent>

namespace fq::widgets {

void CTCEdit::keyPressEvent(QKeyEvent* event) {
  const std::optional<char32_t> typed = TypedCharacter(event);
  if (!typed || inputMode == kAnyCharacter) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  switch (FilteredEntryAction(inputMode, *typed)) {
    case EntryAction::Pass:
      QLineEdit::keyPressEvent(event);
      return;
    case EntryAction::NextField:
      focusNextChild();
      break;
    case EntryAction::Discard:
      break;
  }
  // Reached for Discard and NextField; accepting stops the key from going on to the parent widget.
  event->accept();
}

}  // namespace fq::widgets
