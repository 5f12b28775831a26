// Checks of the dialog font shared by the suites that run it under
// different languages.
#pragma once

#include "Dialog.h"
#include "Fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QMap>
#include <QRawFont>
#include <QTextLayout>

namespace fonttest {

// Glyphs drawn from each face when `text` is laid out in `font`.
inline QMap<QString, qsizetype> GlyphsByFace(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QMap<QString, qsizetype> glyphs;
  for (const QGlyphRun& run : layout.glyphRuns())
    glyphs[run.rawFont().familyName()] += run.glyphIndexes().size();
  return glyphs;
}

// Tahoma for every Latin letter, WenQuanYi Micro Hei for the Chinese ones,
// and the dialog units Tahoma gives.
inline void ExpectTheDialogFont() {
  const QFont font = platform::DialogFont();
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(font.pointSize(), 8);
  EXPECT_EQ(font.families(),
            QStringList({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")}));

  // The face's name in the user's language.
  const QString wenQuanYi = QFontInfo(QFont(QStringLiteral("WenQuanYi Micro Hei"))).family();
  ASSERT_FALSE(wenQuanYi.isEmpty());
  const QMap<QString, qsizetype> expected{{QStringLiteral("Tahoma"), 9}, {wenQuanYi, 4}};
  EXPECT_EQ(GlyphsByFace(QString::fromUtf8("Flash 芯片型号 ok"), font), expected);

  // The units the templates were drawn with: 6 pixels wide (DejaVu Sans at
  // 8 points would give 7) and 13 high (Qt's own height of this Tahoma,
  // from its typographic metrics, is 11).
  const int letters = QFontMetrics(font).horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  testing::Test::RecordProperty("letters52", letters);
  const platform::BaseUnits units = platform::DialogBaseUnits(font);
  EXPECT_EQ(units.width, 6) << letters << " pixels for the 52 letters";
  EXPECT_EQ(units.height, 13);
}

}  // namespace fonttest
