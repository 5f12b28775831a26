// Whether the captions of a built dialog show whole: every static text, check
// box, radio button, push button and group title fits the rectangle its
// control was given, and no neighbour covers it. Works on the widgets as
// built (controls are the widgets that carry a control id), so it holds for
// whatever font and language the dialog was built in.
#pragma once

#include "Dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace fqtest {

namespace captionfit {

constexpr int kNoId = INT_MIN;

inline bool IsControl(const QWidget* widget) {
  return platform::ControlId(widget, kNoId) != kNoId;
}

// A button's caption as drawn: "&&" is one "&", a single "&" marks the
// mnemonic and takes no room.
inline QString DrawnText(const QString& text) {
  QString drawn;
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k] == QLatin1Char('&') && k + 1 < text.size())
      ++k;
    drawn += text[k];
  }
  return drawn;
}

inline std::string Describe(const QWidget* control) {
  return "control " + std::to_string(platform::ControlId(control, kNoId)) + " \"" +
         platform::ControlText(control).toStdString() + "\" (" +
         control->metaObject()->className() + ")";
}

inline std::string Size(const QSize& size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// One caption-bearing control: where its caption is drawn, in its parent's
// coordinates, and what is wrong with its fit (empty when it fits).
struct Caption {
  const QWidget* control = nullptr;
  QRect drawn;
  std::string fault;
};

inline Caption LabelCaption(const QLabel* label) {
  Caption caption{label, {}, {}};
  const QRect room = label->contentsRect();
  const QFontMetrics metrics(label->font());
  if (label->wordWrap()) {
    // A wrapped text needs as many lines as it breaks into at this width.
    const QRect needed = metrics.boundingRect(
        room, static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
    caption.drawn = needed.intersected(room).translated(label->pos());
    if (needed.height() > room.height() || needed.width() > room.width())
      caption.fault = "wraps to " + Size(needed.size()) + " in " + Size(room.size());
  } else {
    const QSize hint = label->sizeHint();
    const QRect needed = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                             hint.boundedTo(room.size()), room);
    caption.drawn = needed.translated(label->pos());
    if (hint.width() > label->width() || hint.height() > label->height())
      caption.fault = "needs " + Size(hint) + " in " + Size(label->size());
  }
  return caption;
}

// The size hint's width is indicator, gap and caption. Its height adds the
// style's margins to the style's 14-pixel indicator, which the classic
// 8-unit rows (13 pixels in the dialog font) never had room for; that last
// pixel of the indicator is the style's, not the caption's. The caption's
// line must fit.
inline Caption CheckCaption(const QAbstractButton* button) {
  Caption caption{button, {}, {}};
  const QSize needed(button->sizeHint().width(), QFontMetrics(button->font()).height());
  caption.drawn = QRect(button->pos(), needed.boundedTo(button->size()));
  if (needed.width() > button->width() || needed.height() > button->height())
    caption.fault = "needs " + Size(needed) + " in " + Size(button->size());
  return caption;
}

// A push button's size hint carries the style's minimum button width, which
// says nothing about the caption; what counts is that the caption fits the
// button's contents rectangle.
inline Caption PushCaption(const QPushButton* button) {
  Caption caption{button, {}, {}};
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QRect room =
      button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  const QFontMetrics metrics(button->font());
  const QSize needed(metrics.horizontalAdvance(DrawnText(button->text())), metrics.height());
  caption.drawn = QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter,
                                      needed.boundedTo(room.size()), room)
                      .translated(button->pos());
  if (needed.width() > room.width() || needed.height() > room.height())
    caption.fault = "needs " + Size(needed) + " in " + Size(room.size());
  return caption;
}

inline QStyleOptionGroupBox GroupOption(const QGroupBox* group) {
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = group->alignment();
  return option;
}

inline Caption GroupCaption(const QGroupBox* group) {
  Caption caption{group, {}, {}};
  const QStyleOptionGroupBox option = GroupOption(group);
  const QRect label =
      group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  const QFontMetrics metrics(group->font());
  caption.drawn = label.intersected(group->rect()).translated(group->pos());
  if (label.right() > group->rect().right() ||
      metrics.horizontalAdvance(DrawnText(group->title())) > label.width())
    caption.fault =
        "title needs " + std::to_string(label.width()) + " px in " + std::to_string(group->width());
  return caption;
}

inline bool CaptionOf(const QWidget* control, Caption& caption) {
  if (platform::ControlText(control).isEmpty())
    return false;
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    if (label->textFormat() == Qt::RichText)
      return false;
    caption = LabelCaption(label);
  } else if (const auto* push = qobject_cast<const QPushButton*>(control)) {
    caption = PushCaption(push);
  } else if (qobject_cast<const QCheckBox*>(control) != nullptr ||
             qobject_cast<const QRadioButton*>(control) != nullptr) {
    caption = CheckCaption(qobject_cast<const QAbstractButton*>(control));
  } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
    caption = GroupCaption(group);
  } else {
    return false;
  }
  return true;
}

// The frame line of a group box, in its parent's coordinates: a caption
// that touches the frame's rectangle without lying wholly inside its
// interior or wholly outside it has the line drawn through it.
inline bool FrameCrosses(const QGroupBox* group, const Caption& caption) {
  // A control that paints its background over the frame (the frame lies
  // beneath every control) stops the line at itself.
  if (caption.control->autoFillBackground())
    return false;
  const QRect& drawn = caption.drawn;
  const QStyleOptionGroupBox option = GroupOption(group);
  const QRect frame =
      group->style()
          ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group)
          .translated(group->pos());
  const QRect interior = frame.adjusted(2, 2, -2, -2);
  return frame.intersects(drawn) && !interior.contains(drawn);
}

}  // namespace captionfit

// Every caption fault below `root`, one line each: captions that do not fit
// their control (hidden controls included, since the program shows them in
// some states) and, among the controls shown, captions covered by a
// neighbour or crossed by a group frame. A group box's own title is exempt
// from its frame.
inline std::vector<std::string> CaptionFaults(QWidget* root) {
  using namespace captionfit;
  std::vector<std::string> faults;
  std::map<const QWidget*, std::vector<const QWidget*>> byParent;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (IsControl(widget))
      byParent[widget->parentWidget()].push_back(widget);
  }
  for (const auto& [parent, controls] : byParent) {
    const auto Before = [&controls](const QWidget* a, const QWidget* b) {
      return std::find(controls.begin(), controls.end(), a) <
             std::find(controls.begin(), controls.end(), b);
    };
    std::vector<Caption> shown;
    for (const QWidget* control : controls) {
      Caption caption;
      if (!CaptionOf(control, caption))
        continue;
      if (!caption.fault.empty())
        faults.push_back(Describe(control) + ": " + caption.fault);
      if (control->isVisibleTo(root))
        shown.push_back(caption);
    }
    for (const Caption& caption : shown) {
      for (const QWidget* other : controls) {
        if (other == caption.control || !other->isVisibleTo(root))
          continue;
        if (const auto* group = qobject_cast<const QGroupBox*>(other)) {
          if (FrameCrosses(group, caption))
            faults.push_back(Describe(caption.control) + ": crossed by the frame of " +
                             Describe(other));
          continue;
        }
        // Static texts and check boxes take only the room of their caption;
        // every other control covers its whole rectangle.
        const auto* label = qobject_cast<const QLabel*>(other);
        const bool textual = (label != nullptr && label->pixmap().isNull()) ||
                             qobject_cast<const QCheckBox*>(other) != nullptr ||
                             qobject_cast<const QRadioButton*>(other) != nullptr;
        QRect covered = other->geometry();
        if (textual) {
          Caption neighbour;
          // Two captions that touch are one fault, named once, by the
          // earlier of the two in table order.
          if (!CaptionOf(other, neighbour) || Before(other, caption.control))
            continue;
          covered = neighbour.drawn;
        }
        if (covered.intersects(caption.drawn))
          faults.push_back(Describe(caption.control) + ": covered by " + Describe(other));
      }
    }
  }
  return faults;
}

}  // namespace fqtest
