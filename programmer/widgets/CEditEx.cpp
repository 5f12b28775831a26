/*
 * Filters keyboard input through TypedCharacter and HexEntryAccepts before QLineEdit sees it. Text
 * set by SetHexValue goes through setText and does not pass this filter.
 */
#include "CEditEx.h"

#include "EntryKeys.h"
#include "HexEntry.h"

#include <QKeyEvent>

namespace fq::widgets {

std::uint32_t CEditEx::GetHexValue() const {
  return ParseHexValue(text().toStdString());
}

void CEditEx::SetHexValue(std::uint32_t value) {
  setText(QString::fromStdString(FormatHexValue(value)));
}

void CEditEx::keyPressEvent(QKeyEvent* event) {
  const std::optional<char32_t> typed = TypedCharacter(event);
  if (typed && !HexEntryAccepts(*typed)) {
    // Accepting the refused key keeps it from travelling on to the parent widget.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace fq::widgets
