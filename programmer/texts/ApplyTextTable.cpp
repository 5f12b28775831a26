/*
 * Walks a dialog's text tables and puts the current language's texts on its title and controls.
 */
#include "ApplyTextTable.h"

#include "Dialog.h"

#include <QString>
#include <QWidget>

namespace fq::texts {

namespace {
QString FromUtf8(std::string_view text) {
  // A string_view need not end in a NUL, so the length is passed along.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

void ApplyTextTable(QWidget* dialog, const TextTable* titleTable, const TextTable* captionTable) {
  if (dialog == nullptr) {
    return;
  }
  if (const TextTable* title = FindByKey(titleTable, 0)) {
    dialog->setWindowTitle(QString::fromUtf8(TextFor(*title)));
  }
  if (captionTable == nullptr) {
    return;
  }
  for (const TextTable* row = captionTable; row->key != kEndOfTable; ++row) {
    QWidget* control = platform::FindControl(dialog, row->key);
    // A row without a matching control is skipped, not treated as an error.
    if (control == nullptr) {
      continue;
    }
    const CaptionParts parts = SplitCaption(TextFor(*row));
    platform::SetControlText(control, FromUtf8(parts.caption));
    // Set even when empty, which removes a tooltip left from before.
    control->setToolTip(FromUtf8(parts.tooltip));
  }
}

}  // namespace fq::texts
