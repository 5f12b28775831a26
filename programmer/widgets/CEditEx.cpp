#include "CEditEx.h"

#include "EntryKeys.h"
#include "HexEntry.h"

#include <QKeyEvent>

std::uint32_t CEditEx::GetHexValue() const {
  return fq::ParseHexValue(text().toStdString());
}

void CEditEx::SetHexValue(std::uint32_t value) {
  setText(QString::fromStdString(fq::FormatHexValue(value)));
}

void CEditEx::keyPressEvent(QKeyEvent* event) {
  const std::optional<char32_t> typed = fq::TypedCharacter(event);
  if (typed && !fq::HexEntryAccepts(*typed)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}
