// Quick-corpus names and the corpus name check; see quick_corpus.h.
#include "corpus/create/quick_corpus.h"

#include <QDir>
#include <QRegularExpression>

namespace lexmera {

namespace {

// Each of these characters refuses a name, and the refusal message lists this string as it stands.
const QString kForbiddenCharacters = QStringLiteral("<>:\"/\\|?*");

// UPPER is the upper-cased part of a name before its first dot; it is reserved when it is one of
// the four plain names, or COM or LPT followed by exactly one digit from 1 to 9, so "COM3" is
// refused while "COM0" and "COM10" pass.
bool isReservedDeviceName(const QString &upper)
{
    static const QStringList plain = {QStringLiteral("AUX"), QStringLiteral("CON"),
                                      QStringLiteral("NUL"), QStringLiteral("PRN")};
    if (plain.contains(upper))
        return true;
    return upper.size() == 4 &&
           (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT"))) &&
           upper[3] >= QLatin1Char('1') && upper[3] <= QLatin1Char('9');
}

} // namespace

QString get_next_quick_corpus_name(const QString &corpus_directory)
{
    static const QRegularExpression pattern(QStringLiteral("^quick_corpus_([0-9]+)\\.db$"),
                                            QRegularExpression::CaseInsensitiveOption);
    qulonglong highest = 0;
    // QDir of an empty path would list the current folder, so an empty CORPUS_DIRECTORY lists
    // nothing instead.
    const QDir dir(corpus_directory);
    // Names ending in ".DB" count too: on a case-insensitive file system they
    // would clash with the name returned here.
    const QStringList names = corpus_directory.isEmpty()
                                  ? QStringList()
                                  : dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        // A number too large for qulonglong fails the conversion and is skipped; leading zeros
        // count by value, so "quick_corpus_007.db" gives 7.
        const qulonglong n = match.captured(1).toULongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    // With "quick_corpus_2.db" and "quick_corpus_9.DB" present this gives "quick_corpus_10"; with
    // none, highest stays 0 and the name is "quick_corpus_1".
    return QStringLiteral("quick_corpus_%1").arg(highest + 1);
}

Result<QString> normalize_quick_corpus_name(const QString &raw_name)
{
    // Spaces before a cut ".db" go too, so " notes .DB " becomes "notes", while ".db" alone
    // becomes empty and asks for a name.
    QString name = raw_name.trimmed();
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
        name.chop(3);
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
    }
    if (name.isEmpty())
        return makeError(QStringLiteral("Enter a corpus name."));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return makeError(QStringLiteral("The corpus name is not valid."));
    // Checked after the cut, so "draft..db" leaves "draft." and is refused here.
    if (name.endsWith('.') || name.endsWith(' '))
        return makeError(QStringLiteral("The corpus name cannot end with a dot or space."));
    for (const QChar c : name) {
        if (c.unicode() < 32)
            return makeError(QStringLiteral("The corpus name cannot contain control characters."));
    }
    for (const QChar c : name) {
        if (kForbiddenCharacters.contains(c))
            return makeError(
                QStringLiteral("The corpus name cannot contain any of these characters: ") +
                kForbiddenCharacters);
    }
    // Only the part before the first dot is tested, so "con.backup" and "Lpt2.notes" are refused
    // as well.
    if (isReservedDeviceName(name.section('.', 0, 0).toUpper()))
        return makeError(QStringLiteral("That name is reserved by the operating system."));
    return name;
}

} // namespace lexmera
