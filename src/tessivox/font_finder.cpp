// Font look-ups through fontconfig. Patterns, sets and object sets are freed
// by small owners below, on every path.
#include "tessivox/font_finder.h"

#include <QFileInfo>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace lexmera {
namespace tessivox {

namespace {

// These deleters let the unique_ptr owners free fontconfig objects on every early return.
struct PatternFree
{
    void operator()(FcPattern *p) const { FcPatternDestroy(p); }
};
struct FontSetFree
{
    void operator()(FcFontSet *s) const { FcFontSetDestroy(s); }
};
struct ObjectSetFree
{
    void operator()(FcObjectSet *s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

bool ensureInit()
{
    // A static local is initialised once in a thread-safe way. The FcInit result is cached,
    // including a failure, so no later call retries it.
    static const bool ok = FcInit() == FcTrue;
    return ok;
}

} // namespace

QStringList fontFamilyNames()
{
    QStringList names;
    if (!ensureInit())
        return names;
    // An empty pattern matches every font.
    PatternPtr pattern(FcPatternCreate());
    // The object set limits the listed patterns to the family property. The variadic list ends
    // with a null pointer cast to char *.
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, static_cast<char *>(nullptr)));
    std::unique_ptr<FcFontSet, FontSetFree> fonts(
        FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return names;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *family = nullptr;
        // The value index n rises until there is no match, which collects every family name that
        // one font carries.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
             ++n) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(family));
            // The first-seen order is kept; a name listed again by a later font is skipped.
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

QString bestFontFile(const QString &family)
{
    if (!ensureInit())
        return QString();
    PatternPtr pattern(FcPatternCreate());
    // With an empty family the pattern names none, so the match is fontconfig's default font.
    if (!family.isEmpty())
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    // Configuration substitutions and then default values must be applied before FcFontMatch, as
    // fontconfig's matching expects.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return QString();
    FcChar8 *file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return QString();
    // The string belongs to match. It is copied into the QString before match is destroyed on
    // return.
    return QString::fromUtf8(reinterpret_cast<const char *>(file));
}

QStringList defaultFontCandidates(OsKind os, const EnvLookup &env)
{
    if (os == OsKind::Windows) {
        QString windir = env ? env(QStringLiteral("WINDIR")) : QString();
        // Only a null lookup result, meaning no ENV or a lookup returning null, falls back to the
        // default folder.
        if (windir.isNull())
            windir = QStringLiteral("C:\\Windows");
        const QString fonts = windir + QStringLiteral("/Fonts/");
        return {fonts + "arial.ttf", fonts + "segoeui.ttf", fonts + "calibri.ttf",
                fonts + "verdana.ttf"};
    }
    if (os == OsKind::MacOS)
        return {QStringLiteral("/System/Library/Fonts/Helvetica.ttc"),
                QStringLiteral("/System/Library/Fonts/SFNSDisplay.ttf"),
                QStringLiteral("/Library/Fonts/Arial.ttf")};
    return {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/freefont/FreeSans.ttf")};
}

QString findDefaultFontFile()
{
    for (const QString &path : defaultFontCandidates(currentOs(), systemEnvironment()))
        if (QFileInfo(path).isFile())
            return path;
    return QString();
}

QString builtinFontFile()
{
    // The match is made once per process, on the first call, and later calls return the stored
    // path.
    static const QString file = bestFontFile(QStringLiteral("sans-serif"));
    return file;
}

} // namespace tessivox
} // namespace lexmera
