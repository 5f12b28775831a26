// Building fixed-layout dialogs from tables of controls placed in dialog
// units, and finding their controls again by id.
#pragma once

#include "DialogUnits.h"

#include <QString>

#include <cstddef>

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
  GroupBox,
  Label,     // static text
  Picture,   // static picture
  Edit,      // single-line entry field
  ComboBox,  // drop-down list
  ListBox,
  ProgressBar,
};

struct ControlDef {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  DuRect rect;
  const char* text = nullptr;  // UTF-8 caption, or nullptr
};

// Creates the control of `def` as a child of `parent`, placed and with its
// id and caption set.
QWidget* CreateControl(QWidget* parent, const ControlDef& def, BaseUnits units);
// Creates all controls of a table, in table order (which is the tab order).
void CreateControls(QWidget* parent, const ControlDef* defs, std::size_t count);
template <std::size_t N>
void CreateControls(QWidget* parent, const ControlDef (&defs)[N]) {
  CreateControls(parent, defs, N);
}

}  // namespace platform
