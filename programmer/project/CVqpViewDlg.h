// The request form window (dialog 142): a scrolling preview of the form and
// its Print button, and the printing of the form on one page.
#pragma once

#include "ControlIds.h"
#include "QtFormCanvas.h"
#include "vantic.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>

class QPrinter;

namespace fq::project {

// The preview: the whole form (75 rows) is drawn into an off-screen image on
// every paint and only the part under the scroll position is shown. A line
// step scrolls by one text line, a page step by 30.
class CPreView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  CPreView(const TargetContext& ctx, const PartRecord& part, QWidget* parent = nullptr);

  int charWidth() const { return a_; }
  int lineHeight() const { return b_; }
  // The image the last paint drew the form into.
  const QImage& bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRange();

  const TargetContext& ctx_;
  const PartRecord& part_;
  QFont font_;
  int a_ = 0;
  int b_ = 0;
  QImage bitmap_;
};

class CVqpViewDlg : public QDialog {
  Q_OBJECT

 public:
  // `ctx` and `part` must outlive the dialog; nothing in them is changed.
  CVqpViewDlg(const TargetContext& ctx, const PartRecord& part, QWidget* parent = nullptr);

  CPreView* preview() const { return preview_; }

 private:
  void OnPrint();

  const TargetContext& ctx_;
  const PartRecord& part_;
  CPreView* preview_ = nullptr;
};

// Draws the form on one page of `printer`, one logical unit being 1/96 inch
// whatever the printer's resolution. False when the printer cannot be
// painted on (the job is then given up without a message).
bool PrintRequestForm(QPrinter& printer, const TargetContext& ctx, const PartRecord& part);

// Asks for a printer (printing to a PDF file is offered) and prints the
// form there; a cancelled dialog prints nothing.
void PrintRequestFormWithDialog(QWidget* parent, const TargetContext& ctx, const PartRecord& part);

}  // namespace fq::project
