/*
 * Turns tables of control entries, measured in dialog units, into Qt child widgets with fixed
 * pixel geometry, and reads or changes those widgets later by id and caption. CreateControls()
 * measures the parent's window font once and passes every entry to CreateControl(), which obtains
 * a widget, tags it with its id, adapts it to its kind, places it and sets its caption. A second
 * pass then needs the finished widgets to treat headings of group frames. The id lives on the
 * widget itself, so FindControl() can search the widget tree without a separate map.
 */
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
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform {
namespace {

const char kControlId[] = "controlId";
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The height of the face that draws the letters, as template dialogs take
// it; Qt's own height where the two agree.
int FontHeight(const QFont& font, const QFontMetrics& metrics) {
  const QRawFont face = QRawFont::fromFont(font, QFontDatabase::Latin);
  const QByteArray os2 = face.fontTable("OS/2");
  // An empty result falls back to Qt's height. The span only borrows the bytes of os2, which
  // therefore has to outlive this call.
  const auto height =
      TypoMetricsFontHeight(std::span(reinterpret_cast<const std::uint8_t*>(os2.constData()),
                                      static_cast<std::size_t>(os2.size())),
                            face.unitsPerEm(), qRound(face.pixelSize()));
  return height.value_or(metrics.height());
}

}  // namespace

BaseUnits DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The letters are measured as one run: a width of 312 pixels gives (312 / 26 + 1) / 2 = 6 by the
  // integer formula in the header.
  return BaseUnitsFromFont(metrics.horizontalAdvance(QString::fromLatin1(kLetters)),
                           FontHeight(font, metrics));
}

BaseUnits DialogBaseUnits(const QWidget* widget) {
  // A control with a font of its own is still measured by its window's font, so all controls share
  // one grid.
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
  // Takes the dialog's own font, not its window's as PlaceControl() does. Set the font first: the
  // fixed size does not follow a later change.
  const BaseUnits units = DialogBaseUnits(dialog->font());
  dialog->setFixedSize(DuToPixelsX(cx, units), DuToPixelsY(cy, units));
}

void SetControlId(QWidget* widget, int id) {
  widget->setProperty(kControlId, id);
}

int ControlId(const QWidget* widget, int fallback) {
  const QVariant id = widget->property(kControlId);
  // Validity tells a missing id from a stored 0: a widget tagged 0 returns 0 even when the
  // fallback is -1.
  return id.isValid() ? id.toInt() : fallback;
}

QWidget* FindControl(QWidget* root, int id) {
  if (root == nullptr)
    return nullptr;
  // Breadth first, so that a dialog's own controls are found before those
  // of a page or group nested in it.
  std::deque<QWidget*> pending{root};
  // Each pass compares all children of one widget and queues them for their own turn, so a whole
  // level is checked before the next begins. With duplicate ids on one level, the first in child
  // order wins.
  while (!pending.empty()) {
    QWidget* parent = pending.front();
    pending.pop_front();
    for (QObject* child : parent->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget == nullptr)
        continue;
      const QVariant value = widget->property(kControlId);
      // An invalid QVariant converts to 0, so without the validity test a search for id 0 would
      // stop at the first untagged widget.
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
  // Tested before the classes: a label or button without a parent is itself a window and gets a
  // title, not a caption. ControlText() must keep the same order to read back what was set here.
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
    // Plain text here too, so markup in the caption shows as typed.
    rich->setPlainText(text);
  } else {
    // Combo boxes, lists, progress bars and tabs end here; CreateControl() ignores the result, so
    // a caption in their table entry has no effect.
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

namespace {

QWidget* StandardControl(QWidget* parent, ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      return new QPushButton(parent);
    case ControlKind::CheckBox:
      return new QCheckBox(parent);
    case ControlKind::RadioButton:
      return new QRadioButton(parent);
    case ControlKind::GroupBox:
      return new QGroupBox(parent);
    case ControlKind::Label:
    case ControlKind::SingleLineLabel:
    case ControlKind::Picture:
      return new QLabel(parent);
    case ControlKind::Edit:
      return new QLineEdit(parent);
    case ControlKind::DropDownList:
    case ControlKind::DropDownCombo:
      return new QComboBox(parent);
    case ControlKind::ListBox:
      return new QListWidget(parent);
    case ControlKind::ProgressBar:
      return new QProgressBar(parent);
    case ControlKind::Tab:
      return new QTabWidget(parent);
    case ControlKind::Custom:
      break;
  }
  // A Custom entry that neither the factory nor a maker served becomes a bare QWidget, which still
  // holds its id and place.
  return new QWidget(parent);
}

// Sets up a control for its kind and returns the rectangle it takes, which
// differs from the entry's for drop-down lists and one-line labels.
DuRect SetUpForKind(QWidget* control, const ControlDef& def) {
  // A copy, since the table entry is const and may be used again for another dialog.
  DuRect rect = def.rect;
  switch (def.kind) {
    case ControlKind::DefaultPushButton:
      // The casts in this switch matter because a factory or maker may return another class for
      // the kind; its widget settings are then skipped, while the rectangle changes below still
      // apply.
      if (auto* button = qobject_cast<QPushButton*>(control))
        button->setDefault(true);
      break;
    // lower() goes to the bottom of the stack, so of two overlapping frames the later in the table
    // lies beneath the earlier.
    case ControlKind::GroupBox:
      // Its controls are its siblings: keep the frame beneath them so it
      // never takes their clicks.
      control->lower();
      break;
    case ControlKind::Label:
      if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      break;
    case ControlKind::SingleLineLabel:
      if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      }
      // One unit more above and below leaves room for the descenders of the
      // dialog font; the text stays centred where the template puts it.
      rect.y -= 1;
      // For example y 20, cy 8 becomes y 19, cy 10, and the centre stays at 24.
      rect.cy += 2;
      break;
    case ControlKind::DropDownList:
    case ControlKind::DropDownCombo:
      if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditable(def.kind == ControlKind::DropDownCombo);
        // Reads the opened height, so it must come before rect.cy is overwritten. An entry 73
        // units high shows (73 - 13) / 8 = 7 items; one of 13 or less would give none and is
        // raised to 1.
        combo->setMaxVisibleItems(std::max(1, (rect.cy - kClosedDropDownHeight) / 8));
      }
      rect.cy = kClosedDropDownHeight;
      break;
    case ControlKind::ProgressBar:
      if (auto* progress = qobject_cast<QProgressBar*>(control)) {
        progress->setTextVisible(false);
        progress->setRange(0, 100);
      }
      break;
    default:
      break;
  }
  return rect;
}

}  // namespace

QWidget* CreateControl(QWidget* parent, const ControlDef& def, BaseUnits units,
                       const ControlFactory& factory) {
  // The factory has first say, then the entry's maker, then the standard widget for the kind.
  QWidget* control = factory ? factory(def, parent) : nullptr;
  if (control == nullptr)
    control = def.make != nullptr ? def.make(parent) : StandardControl(parent, def.kind);
  SetControlId(control, def.id);
  // The set-up runs first, as its result is the rectangle to place.
  PlaceControl(control, SetUpForKind(control, def), units);
  if (def.text != nullptr)
    SetControlText(control, QString::fromUtf8(def.text));
  // Hiding explicitly keeps the control hidden when its parent is shown. Other controls appear
  // with the parent, but if that is already visible they need a show() from the caller.
  if (!def.visible)
    control->setVisible(false);
  return control;
}

namespace {

// True for a check box or radio button laid across the top edge of a group
// frame, where it heads the frame as its title would.
bool HeadsFrame(const ControlDef& def, const ControlDef& frame) {
  if (frame.kind != ControlKind::GroupBox ||
      (def.kind != ControlKind::CheckBox && def.kind != ControlKind::RadioButton))
    return false;
  const DuRect& a = def.rect;
  const DuRect& b = frame.rect;
  // The spans must overlap across, and the frame's top must fall within the control's height: a
  // check box at y 20, cy 10 heads a frame at y 24, while one at y 30 lies inside it and does not.
  return a.x < b.x + b.cx && a.x + a.cx > b.x && a.y <= b.y && a.y + a.cy > b.y;
}

}  // namespace

void CreateControls(QWidget* parent, std::span<const ControlDef> defs,
                    const ControlFactory& factory) {
  const BaseUnits units = DialogBaseUnits(parent);
  // Filled in table order, so controls[i] belongs to defs[i]; the heading pass relies on that.
  std::vector<QWidget*> controls;
  controls.reserve(defs.size());
  for (const ControlDef& def : defs)
    controls.push_back(CreateControl(parent, def, units, factory));
  // The frame lies beneath its heading control; painting the heading's
  // background stops the frame's line at it instead of through its caption.
  for (std::size_t i = 0; i < defs.size(); ++i) {
    for (const ControlDef& frame : defs) {
      if (HeadsFrame(defs[i], frame))
        controls[i]->setAutoFillBackground(true);
    }
  }
}

const ControlDef* FindControlDef(std::span<const ControlDef> defs, int controlId) {
  for (const ControlDef& def : defs) {
    // The first match wins. The pointer refers into the caller's table and is valid only as long
    // as that table.
    if (def.id == controlId)
      return &def;
  }
  return nullptr;
}

}  // namespace platform
