/*
 * Reduces a key event to the one character that the entry filters judge, or to nothing when the
 * key should bypass them.
 */
#include "EntryKeys.h"

#include <QKeyEvent>
#include <QString>

namespace fq::widgets {

std::optional<char32_t> TypedCharacter(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return std::nullopt;
    // Returned as a character, so a filter has to let code 8 through or Backspace stops working.
    case Qt::Key_Backspace:
      return U'\b';
    default:
      break;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Ctrl with Alt is left out because AltGr can be reported that way while typing ordinary
  // characters.
  const bool control = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
  if (control) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
      return static_cast<char32_t>(key - Qt::Key_A + 1);
    // Other Ctrl combinations type no character the fields would take.
    return event->text().isEmpty() ? std::nullopt : std::optional<char32_t>(0);
  }
  const QString text = event->text();
  if (text.isEmpty())
    return std::nullopt;
  // UCS-4 joins surrogate pairs into one character; only the first character is judged.
  const QList<uint> units = text.toUcs4();
  return units.isEmpty() ? std::nullopt : std::optional<char32_t>(units.first());
}

}  // namespace fq::widgets
