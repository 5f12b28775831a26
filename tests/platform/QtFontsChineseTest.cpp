// The dialog font for a user whose language is Chinese, when fontconfig
// prefers Chinese faces for every family it does not know.
#include "FontPolicyChecks.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <cstdlib>

namespace platform {
namespace {

// Fontconfig takes its language from the environment once, when the test
// main's QApplication first needs a font; this runs before main.
[[maybe_unused]] const bool kChineseUser =
    unsetenv("LC_ALL") == 0 && unsetenv("LC_CTYPE") == 0 && setenv("LANG", "zh_CN.UTF-8", 1) == 0;

TEST(QtFontsChinese, FontconfigPrefersWenQuanYi) {
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("sans-serif"))).family(),
            QFontInfo(QFont(QStringLiteral("WenQuanYi Micro Hei"))).family());
}

TEST(QtFontsChinese, DialogFontIsTahomaWithWenQuanYiForChinese) {
  fonttest::ExpectTheDialogFont();
}

}  // namespace
}  // namespace platform
