#include "FontPolicyChecks.h"
#include "Fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace platform {
namespace {

TEST(QtFonts, DialogFontIsTahomaWithWenQuanYiForChinese) {
  fonttest::ExpectTheDialogFont();
}

TEST(QtFonts, FixedPitchByTheFontsWordOrByEqualAdvances) {
  struct Case {
    const char* family;
    bool equalAdvances;
  };
  // Noto Sans Mono is monospaced, though the font database does not report
  // it fixed-pitch: measuring is what lets the editor take it.
  const Case cases[] = {
      {"DejaVu Sans Mono", true}, {"Liberation Mono", true}, {"Noto Sans Mono", true},
      {"DejaVu Sans", false},     {"Tahoma", false},         {"WenQuanYi Micro Hei", false},
  };
  platform::LoadApplicationFonts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const QFont font(QString::fromLatin1(c.family), 10);
    ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family)) << "font not installed";
    EXPECT_EQ(platform::HasEqualAdvances(font), c.equalAdvances);
    EXPECT_EQ(platform::IsFixedPitch(font), c.equalAdvances);
  }
}

}  // namespace
}  // namespace platform
