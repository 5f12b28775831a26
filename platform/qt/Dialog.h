// Building fixed-layout dialogs from tables of controls placed in dialog
// units, and finding their controls again by id.
#pragma once

#include "DialogUnits.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <span>

class QFont;
class QWidget;

namespace platform {

// Base units of `font`, computed as for template dialogs: the average width
// of the 52 letters A-Z a-z, (width / 26 + 1) / 2, and the font's height
// (from its Windows line metrics when it asks for typographic ones).
BaseUnits DialogBaseUnits(const QFont& font);
// Base units of the dialog font of `widget`: the font of its window.
BaseUnits DialogBaseUnits(const QWidget* widget);

// Sets the geometry of `widget` (relative to its parent) to `rect`.
void PlaceControl(QWidget* widget, const DuRect& rect, BaseUnits units);
// The same, with the base units of the widget's window font.
void PlaceControl(QWidget* widget, const DuRect& rect);
// Fixes the size of a dialog to cx x cy dialog units of its own font.
void SizeDialog(QWidget* dialog, int cx, int cy);

// Control ids, kept in the dynamic property "controlId".
void SetControlId(QWidget* widget, int id);
// The id of `widget`, or `fallback` when it has none.
int ControlId(const QWidget* widget, int fallback = 0);
// The first widget below `root` (not root itself, nearer levels first) with
// the id; nullptr when there is none.
QWidget* FindControl(QWidget* root, int id);

// Sets the caption of a button, label, group box, line edit or text edit,
// or the title of a top-level window. Returns false for other widgets.
bool SetControlText(QWidget* widget, const QString& text);
// The caption SetControlText() sets; empty for other widgets.
QString ControlText(const QWidget* widget);

// Controls that dialog tables are made of.
enum class ControlKind {
  PushButton,
  DefaultPushButton,
  CheckBox,
  RadioButton,
  GroupBox,         // a frame beneath the controls drawn on it
  Label,            // static text, wrapped at word boundaries, from the top
  SingleLineLabel,  // static text on one line, centred vertically
  Picture,          // static picture
  Edit,             // single-line entry field
  DropDownList,     // a choice list without edit field
  DropDownCombo,    // a choice list with an edit field
  ListBox,
  ProgressBar,
  Tab,     // a tab control; its pages are added by the dialog
  Custom,  // only what the entry's maker creates
};

// Creates the widget of one table entry, as a child of `parent`; the builder
// then sets it up for the entry's kind. A dialog uses it for its own control
// classes, e.g. &Make<CEditEx> for an Edit entry.
using ControlMaker = QWidget* (*)(QWidget* parent);
template <class Widget>
QWidget* Make(QWidget* parent) {
  return new Widget(parent);
}

// One control of a dialog table. The rectangle of a drop-down list includes
// its opened list, as in dialog templates: the closed box is
// kClosedDropDownHeight units high and the list shows as many items as fit
// below it.
struct ControlDef {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  DuRect rect;
  const char* text = nullptr;  // UTF-8 caption, or nullptr
  bool visible = true;
  ControlMaker make = nullptr;  // nullptr: the kind's standard Qt widget
};

inline constexpr int kClosedDropDownHeight = 13;

// Makes the widgets of a dialog's own classes that need more than a parent,
// by table entry; nullptr leaves the entry to its maker or its kind.
using ControlFactory = std::function<QWidget*(const ControlDef& def, QWidget* parent)>;

// Creates the control of `def` as a child of `parent`, placed, set up for its
// kind and with its id, caption and visibility set.
QWidget* CreateControl(QWidget* parent, const ControlDef& def, BaseUnits units,
                       const ControlFactory& factory = {});
// Creates all controls of a table in table order, which is the tab order.
// A check box or radio button laid across the top edge of a group box
// heads it: it paints its background, so the frame's line stops at it.
void CreateControls(QWidget* parent, std::span<const ControlDef> defs,
                    const ControlFactory& factory = {});
// The entry of `controlId` in a table; nullptr when there is none.
const ControlDef* FindControlDef(std::span<const ControlDef> defs, int controlId);

}  // namespace platform
