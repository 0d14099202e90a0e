// The font finder of the word cloud, on fontconfig (Qt 5 gives no font file
// paths): the families the system knows, the best file for a family name, the
// default font files the engine tries, and the stand-in font used when none
// of those exists. Measuring and drawing are left to font_renderer.
//
// Threads: any thread; each call works on fontconfig's process-wide
// configuration, which fontconfig initialises once.
#pragma once

#include "base/get_base_names.h"

#include <QString>
#include <QStringList>

namespace lexmera {
namespace tessivox {

// Every family name of every font fontconfig lists (a font with several
// family names contributes each), without repeats, in listing order.
QStringList fontFamilyNames();

// The file of fontconfig's best match for FAMILY (its own fallback font when
// no font of that family exists; the empty name too); empty when the system
// has no font at all.
QString bestFontFile(const QString &family);

// The files the engine tries, in order, when no font file was given: on
// Windows arial, segoeui, calibri and verdana in "{WINDIR}/Fonts" (WINDIR
// from ENV, "C:\Windows" when unset), on macOS Helvetica.ttc,
// SFNSDisplay.ttf and Arial.ttf, elsewhere DejaVuSans, LiberationSans
// Regular and FreeSans under /usr/share/fonts/truetype.
QStringList defaultFontCandidates(OsKind os, const EnvLookup &env);

// The first of the candidates for this system that exists, or empty.
QString findDefaultFontFile();

// The stand-in ("built-in") font: fontconfig's match for "sans-serif".
// Drawn at kBuiltinFontPixelSize whatever size is asked. Empty when the
// system has no font at all.
QString builtinFontFile();
constexpr int kBuiltinFontPixelSize = 11;

} // namespace tessivox
} // namespace lexmera
