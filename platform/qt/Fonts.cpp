/*
 * Chooses the program's fonts from what the font database holds and what glyph measurements show.
 * Building the dialog font first tries to register Tahoma, so the family list depends on the
 * outcome. The fixed-pitch choice offers the system font and named alternatives to
 * ChooseFixedPitch(), with reported pitch and measured advances as its two tests.
 */
#include "Fonts.h"

#include "FontChoice.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <cmath>
#include <vector>

namespace platform {
namespace {

const QString kTahoma = QStringLiteral("Tahoma");
const char* const kTahomaFiles[] = {"tahoma.ttf", "tahomabd.ttf"};
const QString kChineseFamily = QStringLiteral("WenQuanYi Micro Hei");
const QString kFallbackFamily = QStringLiteral("DejaVu Sans");
constexpr int kDialogPointSize = 8;

// Monospaced families from the program's package list, in order of choice.
const char* const kFixedFamilies[] = {"DejaVu Sans Mono", "Liberation Mono"};

// Font engines place glyphs in 1/64 pixel steps; advances closer than that
// are the same advance.
constexpr qreal kAdvanceTolerance = 1.0 / 64;

// Looked up by name only: QFontDatabase::hasFamily() also accepts a family
// that fontconfig would merely substitute.
bool HasTahoma() {
  return QFontDatabase::families().contains(kTahoma, Qt::CaseInsensitive);
}

}  // namespace

bool LoadApplicationFonts() {
  if (HasTahoma())
    return true;
  const QDir folder(QString::fromLatin1(kTahomaFolder));
  for (const char* name : kTahomaFiles) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (QFile::exists(path))
      QFontDatabase::addApplicationFont(path);
  }
  // Asks the database again instead of counting loaded files, so one usable file is enough.
  return HasTahoma();
}

QStringList DialogFontFamilies() {
  return {LoadApplicationFonts() ? kTahoma : kFallbackFamily, kChineseFamily};
}

QFont DialogFont() {
  QFont font;
  font.setFamilies(DialogFontFamilies());
  font.setPointSize(kDialogPointSize);
  return font;
}

bool HasEqualAdvances(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
  // Without this, a font reporting zero widths throughout would pass as equal.
  if (cell <= 0)
    return false;
  auto same = [&](char16_t code) {
    // With a cell of 7.0, an advance of 7.01 counts as the same and 7.02 does not.
    return std::abs(metrics.horizontalAdvance(QChar(code)) - cell) < kAdvanceTolerance;
  };
  for (char16_t code = 0x20; code <= 0x7E; ++code) {
    if (!same(code))
      return false;
  }
  // The gap from 0x7F to 0xA0 holds control codes and the no-break space.
  for (char16_t code = 0xA1; code <= 0xFF; ++code) {
    if (!same(code))
      return false;
  }
  return true;
}

bool IsFixedPitch(const QFont& font) {
  return QFontInfo(font).fixedPitch() || HasEqualAdvances(font);
}

QFont FixedPitchFont() {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  std::vector<QFont> candidates{system};
  for (const char* family : kFixedFamilies) {
    // Copying the system font keeps its size and style; only the family changes.
    QFont font = system;
    font.setFamily(QString::fromLatin1(family));
    candidates.push_back(font);
  }
  const auto chosen = ChooseFixedPitch(
      std::span<const QFont>(candidates),
      [](const QFont& font) { return QFontInfo(font).fixedPitch(); },
      [](const QFont& font) { return HasEqualAdvances(font); });
  // The result is tested for presence, not value: index 0 is a valid choice, the system font.
  return chosen ? candidates[*chosen] : system;
}

}  // namespace platform
