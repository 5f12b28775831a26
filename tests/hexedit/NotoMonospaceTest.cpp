// The hex editor on a machine whose "monospace" is Noto Sans Mono, which the
// font database does not report as fixed-pitch.
#include "CHexEditBase.h"
#include "Fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <cstdlib>
#include <vector>

namespace fq::hexedit {
namespace {

// Fontconfig reads its configuration once, when the test main's
// QApplication first needs a font; this runs before main.
[[maybe_unused]] const bool kNotoMonospace =
    setenv("FONTCONFIG_FILE", FQ_NOTO_MONOSPACE_CONF, 1) == 0;

TEST(NotoMonospace, TheSystemFixedFontIsNotoSansMono) {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  EXPECT_EQ(QFontInfo(system).family(), QStringLiteral("Noto Sans Mono"));
  // The case this suite is about: the font database does not call it
  // fixed-pitch, though it is monospaced in fact and the editor accepts it.
  EXPECT_FALSE(QFontInfo(system).fixedPitch());
  EXPECT_TRUE(platform::IsFixedPitch(system));
}

TEST(NotoMonospace, ThePolicyFallsBackToAFamilyReportedFixed) {
  const QFont font = platform::FixedPitchFont();
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_TRUE(QFontInfo(font).fixedPitch());
  EXPECT_EQ(font.pointSizeF(), QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
}

TEST(NotoMonospace, TheEditorTakesAFontThatIsMonospacedInFact) {
  CHexEditBase edit;
  const QFont noto = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  EXPECT_TRUE(edit.SetHexFont(noto, true));
  EXPECT_EQ(edit.hexFont(), noto);
}

// Left edges of the inked runs in the pixel row band [y0, y1) between x0 and
// x1, where `back` is the unpainted colour.
std::vector<int> InkedRunStarts(const QImage& image, int x0, int x1, int y0, int y1, QColor back) {
  std::vector<int> starts;
  bool inRun = false;
  for (int x = x0; x < x1; ++x) {
    bool ink = false;
    for (int y = y0; y < y1 && !ink; ++y)
      ink = QColor(image.pixel(x, y)) != back;
    if (ink && !inRun)
      starts.push_back(x);
    inRun = ink;
  }
  return starts;
}

TEST(NotoMonospace, TheEditorsDefaultFontDrawsEqualColumns) {
  CHexEditBase edit;
  edit.setFrameStyle(QFrame::NoFrame);
  edit.SetRowLength(16);
  edit.SetAddressDigits(6);
  edit.ShowAddressColumn(true);
  edit.ShowCharColumn(true);
  edit.resize(900, 200);
  edit.show();
  EXPECT_EQ(edit.hexFont(), platform::FixedPitchFont());
  ASSERT_TRUE(platform::IsFixedPitch(edit.hexFont()));

  // Row 0: sixteen '|'; row 1: 'M' and '|' in turn. Only '|' reaches below
  // the baseline, so the band under it shows where each '|' starts.
  std::vector<uint8_t> bytes(32, '|');
  for (int i = 16; i < 32; i += 2)
    bytes[i] = 'M';
  edit.AssignData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
  QImage image(edit.viewport()->size(), QImage::Format_RGB32);
  edit.viewport()->render(&image);

  const Layout& l = edit.core().layout();
  const int w = l.charWidth;
  ASSERT_EQ(w, QFontMetrics(edit.hexFont()).horizontalAdvance(QLatin1Char('0')));
  const int left = l.text.left + l.addressWidth + l.hexWidth;
  const int right = left + l.charColumnWidth;
  const int ascent = QFontMetrics(edit.hexFont()).ascent();
  const QColor back(0, 20, 0);  // the character column's default fill
  auto bars = [&](int row) {
    const int top = l.text.top + row * l.lineHeight;
    return InkedRunStarts(image, left, right, top + ascent + 1, top + l.lineHeight, back);
  };

  const std::vector<int> plain = bars(0);
  ASSERT_EQ(plain.size(), 16u);
  for (std::size_t k = 0; k < plain.size(); ++k)
    EXPECT_EQ(plain[k], plain[0] + static_cast<int>(k) * w) << "cell " << k;

  const std::vector<int> mixed = bars(1);
  ASSERT_EQ(mixed.size(), 8u);
  for (std::size_t k = 0; k < mixed.size(); ++k)
    EXPECT_EQ(mixed[k], plain[2 * k + 1]) << "cell " << 2 * k + 1;
}

}  // namespace
}  // namespace fq::hexedit
