// The program's font policy: one dialog font whatever the language, so that
// layouts in dialog units come out the same in English and Chinese, and a
// fixed-pitch font for views that draw text in columns. Needs a
// QGuiApplication.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform {

// Debian's fonts-wine installs Tahoma here, outside fontconfig's folders.
inline constexpr char kTahomaFolder[] = "/usr/share/wine/fonts";

// Registers Tahoma (regular and bold, as far as present) with the
// application unless the font database knows it already. Returns true when
// Tahoma is there afterwards. DialogFont() calls it; calling it again is
// cheap.
bool LoadApplicationFonts();

// Tahoma at 8 points, the face the dialog templates were drawn for, with
// WenQuanYi Micro Hei for the Chinese glyphs Tahoma lacks. Without Tahoma,
// DejaVu Sans takes its place.
QFont DialogFont();

// The families DialogFont() asks for, in order; the first is the face that
// sets the metrics.
QStringList DialogFontFamilies();

// True when every character a hex view draws (printable ASCII and Latin-1
// from 0xA1) advances by the same width in `font`.
bool HasEqualAdvances(const QFont& font);

// Fixed-pitch by the font's own word or, failing that, by measure.
bool IsFixedPitch(const QFont& font);

// The font for column views: the system's fixed font when the font
// database reports it fixed-pitch, else DejaVu Sans Mono, then Liberation
// Mono at the same size; when none of them is reported fixed, the first that
// HasEqualAdvances() accepts. Only when nothing passes is the system's font
// returned as it is.
QFont FixedPitchFont();

}  // namespace platform
