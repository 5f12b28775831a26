/*
 * Shows the request form on screen and prints it, with DrawRequestForm doing the drawing for both.
 * The preview paints the form into an image at the screen's resolution and copies out the part at
 * the scroll position. Printing uses a font made for 96 units per inch and lets the painter scale
 * that to the device. Context and part are held by reference and read again on every paint.
 */
#include "CVqpViewDlg.h"

#include "ApplyTextTable.h"
#include "Dialog.h"
#include "Fonts.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>

namespace fq::project {

namespace {

using platform::ControlKind;

const platform::ControlDef kControls[] = {
    {fq::texts::id::kPrint, ControlKind::PushButton, {475, 361, 60, 15}, "Print(&P)"},
    {fq::texts::id::kPreview, ControlKind::Custom, {10, 10, 524, 347}},
};
constexpr int kDialogWidth = 547;
constexpr int kDialogHeight = 380;
constexpr int kPageLines = 30;
constexpr int kUnitsPerInch = 96;

}  // namespace

CPreView::CPreView(const TargetContext& ctx, const PartRecord& part, QWidget* parent)
    : QAbstractScrollArea(parent), ctx_(ctx), part_(part) {
  font_ = FormFont(std::max(1, logicalDpiY()));
  const FormCell cell = FormCellOf(font_);
  a_ = cell.a;
  b_ = cell.b;
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar counts pixels, so its steps are multiples of the line height taken from the
  // form's font.
  verticalScrollBar()->setSingleStep(b_);
  verticalScrollBar()->setPageStep(kPageLines * b_);
  UpdateScrollRange();
}

// The largest value puts the form's last row at the bottom edge. With 75 rows of 16 pixels and a
// viewport 500 high it is 1200 - 500 = 700; a viewport taller than the form gives 0 instead of a
// negative range.
void CPreView::UpdateScrollRange() {
  verticalScrollBar()->setRange(0, std::max(0, kFormRows * b_ - viewport()->height()));
}

void CPreView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

// No pixels are moved; the whole viewport is repainted, and paintEvent reads the new scroll
// position itself.
void CPreView::scrollContentsBy(int, int) {
  viewport()->update();
}

void CPreView::paintEvent(QPaintEvent*) {
  // At least 1, since a QImage without width is null and could not be painted on.
  const int width = std::max(1, viewport()->width() - 1);
  bitmap_ = QImage(width, kFormRows * b_, QImage::Format_RGB32);
  bitmap_.fill(Qt::white);
  {
    // The inner block ends this painter before the image is drawn to the viewport below.
    QPainter painter(&bitmap_);
    painter.setFont(font_);
    painter.setPen(Qt::black);
    QtFormCanvas canvas(painter);
    DrawRequestForm(canvas, ctx_, part_, a_, b_);
  }
  QPainter view(viewport());
  // The source starts at the scroll position, so at 700 the image's row 700 lands at the top of
  // the viewport. Qt cuts off the part of the rectangle that reaches past the image.
  view.drawImage(QPoint(0, 0), bitmap_,
                 QRect(0, verticalScrollBar()->value(), width, bitmap_.height()));
}

CVqpViewDlg::CVqpViewDlg(const TargetContext& ctx, const PartRecord& part, QWidget* parent)
    : QDialog(parent), ctx_(ctx), part_(part) {
  setFont(platform::DialogFont());
  platform::SizeDialog(this, kDialogWidth, kDialogHeight);
  platform::CreateControls(this, kControls,
                           [&](const platform::ControlDef& def, QWidget* parent) -> QWidget* {
                             // Only the preview needs constructor arguments of its own; for other
                             // ids nullptr leaves the creation to CreateControls.
                             if (def.id != fq::texts::id::kPreview)
                               return nullptr;
                             return new CPreView(ctx, part, parent);
                           });
  preview_ = qobject_cast<CPreView*>(platform::FindControl(this, fq::texts::id::kPreview));
  fq::texts::ApplyTextTable(this, fq::texts::RequestFormTitle, fq::texts::RequestFormTexts);
  auto* print = qobject_cast<QAbstractButton*>(platform::FindControl(this, fq::texts::id::kPrint));
  connect(print, &QAbstractButton::clicked, this, &CVqpViewDlg::OnPrint);
}

void CVqpViewDlg::OnPrint() {
  PrintRequestFormWithDialog(this, ctx_, part_);
}

bool PrintRequestForm(QPrinter& printer, const TargetContext& ctx, const PartRecord& part) {
  printer.setDocName(QStringLiteral("VQP"));
  QPainter painter;
  if (!painter.begin(&printer))
    return false;
  // The cast keeps the fraction: 600 dpi gives 600 / 96 = 6.25, where integer division would give
  // 6 and shrink the form.
  const double scaleX = static_cast<float>(printer.logicalDpiX()) / kUnitsPerInch;
  const double scaleY = static_cast<float>(printer.logicalDpiY()) / kUnitsPerInch;
  painter.scale(scaleX, scaleY);
  const QFont font = FormFont(kUnitsPerInch);
  painter.setFont(font);
  const FormCell cell = FormCellOf(font);
  QtFormCanvas canvas(painter);
  DrawRequestForm(canvas, ctx, part, cell.a, cell.b);
  return painter.end();
}

void PrintRequestFormWithDialog(QWidget* parent, const TargetContext& ctx, const PartRecord& part) {
  QPrinter printer(QPrinter::HighResolution);
  // The dialog works on this very printer object, so the user's choices are already in it when
  // printing starts. The selection and page choices are off because the form is a single page.
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  if (dialog.exec() != QDialog::Accepted)
    return;
  PrintRequestForm(printer, ctx, part);
}

}  // namespace fq::project
