#include "CTCEdit.h"

#include "EntryKeys.h"
#include "HexEntry.h"

#include <QKeyEvent>

void CTCEdit::keyPressEvent(QKeyEvent* event) {
  const std::optional<char32_t> typed = fq::TypedCharacter(event);
  if (!typed || inputMode == kAnyCharacter) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  switch (fq::FilteredEntryAction(inputMode, *typed)) {
    case fq::EntryAction::Pass:
      QLineEdit::keyPressEvent(event);
      return;
    case fq::EntryAction::NextField:
      focusNextChild();
      break;
    case fq::EntryAction::Discard:
      break;
  }
  event->accept();
}
