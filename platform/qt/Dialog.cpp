#include "Dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QTextEdit>
#include <QWidget>

#include <cstdint>
#include <deque>

namespace platform {
namespace {

const char kControlId[] = "controlId";
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The height of the face that draws the letters, as template dialogs take
// it; Qt's own height where the two agree.
int FontHeight(const QFont& font, const QFontMetrics& metrics) {
  const QRawFont face = QRawFont::fromFont(font, QFontDatabase::Latin);
  const QByteArray os2 = face.fontTable("OS/2");
  const auto height =
      TypoMetricsFontHeight(std::span(reinterpret_cast<const std::uint8_t*>(os2.constData()),
                                      static_cast<std::size_t>(os2.size())),
                            face.unitsPerEm(), qRound(face.pixelSize()));
  return height.value_or(metrics.height());
}

}  // namespace

BaseUnits DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  return BaseUnitsFromFont(metrics.horizontalAdvance(QString::fromLatin1(kLetters)),
                           FontHeight(font, metrics));
}

BaseUnits DialogBaseUnits(const QWidget* widget) {
  return DialogBaseUnits(widget->window()->font());
}

void PlaceControl(QWidget* widget, const DuRect& rect, BaseUnits units) {
  const PixelRect pixels = DuToPixels(rect, units);
  widget->setGeometry(pixels.x, pixels.y, pixels.width, pixels.height);
}

void PlaceControl(QWidget* widget, const DuRect& rect) {
  PlaceControl(widget, rect, DialogBaseUnits(widget));
}

void SizeDialog(QWidget* dialog, int cx, int cy) {
  const BaseUnits units = DialogBaseUnits(dialog->font());
  dialog->setFixedSize(DuToPixelsX(cx, units), DuToPixelsY(cy, units));
}

void SetControlId(QWidget* widget, int id) {
  widget->setProperty(kControlId, id);
}

int ControlId(const QWidget* widget, int fallback) {
  const QVariant id = widget->property(kControlId);
  return id.isValid() ? id.toInt() : fallback;
}

QWidget* FindControl(QWidget* root, int id) {
  if (root == nullptr)
    return nullptr;
  // Breadth first, so that a dialog's own controls are found before those
  // of a page or group nested in it.
  std::deque<QWidget*> pending{root};
  while (!pending.empty()) {
    QWidget* parent = pending.front();
    pending.pop_front();
    for (QObject* child : parent->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget == nullptr)
        continue;
      const QVariant value = widget->property(kControlId);
      if (value.isValid() && value.toInt() == id)
        return widget;
      pending.push_back(widget);
    }
  }
  return nullptr;
}

bool SetControlText(QWidget* widget, const QString& text) {
  if (widget == nullptr)
    return false;
  if (widget->isWindow()) {
    widget->setWindowTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
    rich->setPlainText(text);
  } else {
    return false;
  }
  return true;
}

QString ControlText(const QWidget* widget) {
  if (widget == nullptr)
    return {};
  if (widget->isWindow())
    return widget->windowTitle();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget))
    return button->text();
  if (auto* label = qobject_cast<const QLabel*>(widget))
    return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget))
    return group->title();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget))
    return edit->text();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
    return plain->toPlainText();
  if (auto* rich = qobject_cast<const QTextEdit*>(widget))
    return rich->toPlainText();
  return {};
}

QWidget* CreateControl(QWidget* parent, const ControlDef& def, BaseUnits units) {
  QWidget* control = nullptr;
  switch (def.kind) {
    case ControlKind::PushButton:
      control = new QPushButton(parent);
      break;
    case ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(parent);
      button->setDefault(true);
      control = button;
      break;
    }
    case ControlKind::CheckBox:
      control = new QCheckBox(parent);
      break;
    case ControlKind::RadioButton:
      control = new QRadioButton(parent);
      break;
    case ControlKind::GroupBox:
      control = new QGroupBox(parent);
      // Its controls are its siblings: keep the frame beneath them so it
      // never takes their clicks.
      control->lower();
      break;
    case ControlKind::Label: {
      // Static texts wrap at word boundaries and start at the top.
      auto* label = new QLabel(parent);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      control = label;
      break;
    }
    case ControlKind::Picture:
      control = new QLabel(parent);
      break;
    case ControlKind::Edit:
      control = new QLineEdit(parent);
      break;
    case ControlKind::ComboBox:
      control = new QComboBox(parent);
      break;
    case ControlKind::ListBox:
      control = new QListWidget(parent);
      break;
    case ControlKind::ProgressBar:
      control = new QProgressBar(parent);
      break;
  }
  SetControlId(control, def.id);
  PlaceControl(control, def.rect, units);
  if (def.text != nullptr)
    SetControlText(control, QString::fromUtf8(def.text));
  return control;
}

void CreateControls(QWidget* parent, const ControlDef* defs, std::size_t count) {
  const BaseUnits units = DialogBaseUnits(parent);
  for (std::size_t i = 0; i < count; ++i)
    CreateControl(parent, defs[i], units);
}

}  // namespace platform
