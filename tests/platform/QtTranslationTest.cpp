/*
 * Checks that QtTranslation switches the texts of Qt's own buttons, by reading the Cancel button
 * of a new button box after each step. An installed catalogue acts on the whole application, so
 * the tests start from English and end there.
 */
#include "QtTranslation.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace platform {
namespace {

// What a standard button says now, as a message box would show it.
QString CancelButtonText() {
  // Built anew on each call, so its text comes from the catalogue installed at that moment.
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslation, ChineseTranslatesStandardButtonsAndEnglishRemovesIt) {
  platform::QtTranslation translation;
  ASSERT_EQ(CancelButtonText(), "Cancel");

  ASSERT_TRUE(translation.Use(QStringLiteral("zh_CN")));
  EXPECT_TRUE(translation.Installed());
  EXPECT_EQ(CancelButtonText(), QString::fromUtf8("取消"));

  // Choosing it again keeps one catalogue: a single removal brings English.
  ASSERT_TRUE(translation.Use(QStringLiteral("zh_CN")));
  EXPECT_FALSE(translation.Use(QString()));
  EXPECT_FALSE(translation.Installed());
  EXPECT_EQ(CancelButtonText(), "Cancel");
}

TEST(QtTranslation, ALocaleWithoutACatalogueLeavesEnglish) {
  platform::QtTranslation translation;
  ASSERT_TRUE(translation.Use(QStringLiteral("zh_CN")));
  // A failed choice also drops the Chinese catalogue instead of keeping it.
  EXPECT_FALSE(translation.Use(QStringLiteral("xx_XX")));
  EXPECT_FALSE(translation.Installed());
  EXPECT_EQ(CancelButtonText(), "Cancel");
}

TEST(QtTranslation, EndingTheObjectRemovesItsCatalogue) {
  {
    platform::QtTranslation translation;
    ASSERT_TRUE(translation.Use(QStringLiteral("zh_CN")));
    ASSERT_NE(CancelButtonText(), "Cancel");
  }
  EXPECT_EQ(CancelButtonText(), "Cancel");
}

}  // namespace
}  // namespace platform
