/*
 * Checks the request form on real Qt output: painted into an image, printed to a PDF and scrolled
 * in the preview dialog. The three tests start from the same kind of saved context, built by
 * SavedProject. The paint test derives its pixel positions from the font's cell size, so it holds
 * for whatever size the font gives. The preview test compares two grabs of the viewport, taken
 * before and after a scroll step.
 */
#include "CVqpViewDlg.h"
#include "Dialog.h"
#include "ProjectFixtures.h"
#include "QtFormCanvas.h"
#include "TempDir.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace fq::project {
namespace {

// Selecting the part resets the whole context, so the form's own fields must be filled in after
// it.
TargetContext SavedProject(const PartRecord& part) {
  TargetContext ctx{};
  fqtest::SelectInContext(ctx, part);
  std::strcpy(ctx.formTo, "Ann");
  std::strcpy(ctx.projectPath, "/home/u/jobs/motor.vqp");
  ctx.codeSize = 4096;
  ctx.saveTime[0] = 25;
  return ctx;
}

TEST(RequestFormPaint, LinesAndTextsLandOnTheirGridPixels) {
  const PartRecord part = fqtest::MakePart("KDR32F", 4, 14, 0x8000);
  const TargetContext ctx = SavedProject(part);
  const QFont font = FormFont(96);
  const FormCell cell = FormCellOf(font);
  ASSERT_GT(cell.a, 0);
  ASSERT_GT(cell.b, 0);
  // A monospaced face: "0" and "W" take the same width.
  EXPECT_EQ(QFontMetrics(font).horizontalAdvance(QLatin1Char('W')), cell.a);

  // The image is 100 columns wide so that the frame's right edge at column 95 still falls inside
  // it.
  QImage image(100 * cell.a, kFormRows * cell.b, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives in a block of its own so that painting has ended before the pixels are
    // read.
    QPainter painter(&image);
    painter.setFont(font);
    QtFormCanvas canvas(painter);
    DrawRequestForm(canvas, ctx, part, cell.a, cell.b);
  }
  const QRgb black = qRgb(0, 0, 0);
  const int frameTop = FormY(13.5, cell.b);
  // The table frame's top edge, and nothing just above it in an empty cell.
  EXPECT_EQ(image.pixel(FormX(60, cell.a), frameTop), black);
  EXPECT_EQ(image.pixel(FormX(60, cell.a), frameTop - 2), qRgb(255, 255, 255));
  // The right frame edge at column 95.
  EXPECT_EQ(image.pixel(FormX(95, cell.a), FormY(30, cell.b)), black);
  // The title's text inks pixels inside its cell row, starting at column 40.
  bool inked = false;
  // One dark pixel in the first cell is enough; the threshold of 128 lets smoothed glyph edges
  // count without asking for pure black.
  for (int y = 4 * cell.b; y < 5 * cell.b && !inked; ++y) {
    for (int x = 40 * cell.a; x < 41 * cell.a && !inked; ++x)
      inked = qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_TRUE(inked);
  // Nothing left of the title on its row.
  for (int y = 4 * cell.b; y < 5 * cell.b; ++y) {
    // Stops at column 38, which leaves one free column before the title at column 40.
    for (int x = 0; x < 39 * cell.a; ++x)
      ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  }
}

TEST(RequestFormPrint, PrintsOnePdfPage) {
  const PartRecord part = fqtest::MakePart("KDR32F", 4, 14, 0x8000);
  const TargetContext ctx = SavedProject(part);
  fqtest::TempDir dir;
  const QString file = QString::fromStdString((dir / "form.pdf").string());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  ASSERT_TRUE(PrintRequestForm(printer, ctx, part));

  QFile pdf(file);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  // Page objects, not the page tree ("/Type /Pages").
  const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  // Latin-1 turns each byte into one character, so binary streams in the PDF cannot upset the
  // decoding. The pattern refuses a following "s", which keeps "/Pages" out of the count.
  EXPECT_EQ(QString::fromLatin1(bytes).count(page), 1);
  EXPECT_TRUE(bytes.contains("/Count 1"));
}

TEST(RequestFormPreview, ScrollsByLinesAndPages) {
  const PartRecord part = fqtest::MakePart("KDR32F", 4, 14, 0x8000);
  const TargetContext ctx = SavedProject(part);
  CVqpViewDlg dialog(ctx, part);
  CPreView* preview = dialog.preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(platform::FindControl(&dialog, fq::texts::id::kPreview), preview);
  const int b = preview->lineHeight();
  QScrollBar* bar = preview->verticalScrollBar();
  EXPECT_EQ(bar->singleStep(), b);
  EXPECT_EQ(bar->pageStep(), 30 * b);
  // At the maximum, the form's last row sits at the bottom of the viewport.
  EXPECT_EQ(bar->maximum(), kFormRows * b - preview->viewport()->height());

  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QImage top = preview->viewport()->grab().toImage();
  ASSERT_EQ(preview->bitmap().height(), kFormRows * b);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), b);
  const QImage scrolled = preview->viewport()->grab().toImage();
  // One line step moves the whole form up by exactly one text line.
  const int width = preview->viewport()->width() - 1;
  // Counts dark pixels so that two blank grabs, which would match each other, cannot pass the
  // test.
  int inked = 0;
  // Each row is compared with the one b pixels lower in the first grab, so the loop ends b rows
  // early to stay inside it.
  for (int y = 0; y + b < top.height(); ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(scrolled.pixel(x, y), top.pixel(x, y + b)) << x << "," << y;
      inked += qGray(top.pixel(x, y + b)) < 128 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 0);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // One line step and one page step add up: b + 30 * b = 31 * b.
  EXPECT_EQ(bar->value(), 31 * b);
}

}  // namespace
}  // namespace fq::project
