// Corpus database version test and text flags; see version.h.
#include "corpus/store/version.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace lexmera {

namespace {

// The part is trimmed before it is read, so "2 . 0" gives the parts "2 " and " 0" and parses as
// 2.0. Any text toLongLong rejects fails, and the message quotes the part untrimmed.
Result<long long> parseWholeNumber(const QString &part)
{
    bool ok = false;
    const long long n = part.trimmed().toLongLong(&ok);
    if (!ok)
        return makeError(QStringLiteral("invalid whole number: '%1'").arg(part));
    return n;
}

} // namespace

QString infoValueText(const QVariant &value)
{
    // A null value becomes the empty text, which parse_db_version turns into its "missing"
    // failure.
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String(""));
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The shortest form drops a whole double's decimal, so 2.0 gives "2" and ".0" is added
        // back to make "2.0". "1e+20" already has an 'e' and is left as it is, and inf or nan get
        // no suffix.
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(d) && !text.contains('.') && !text.contains('e'))
            text += QStringLiteral(".0");
        return text;
    }
    default:
        return value.toString();
    }
}

QString normalize_repo_flag(const QVariant &value)
{
    if (value.userType() == QMetaType::Bool)
        return flagText(value.toBool());
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("y"), QStringLiteral("on"),
                                    QStringLiteral("yes"), QStringLiteral("true")};
    // Example: "Yes " becomes "yes", which gives TRUE. A stored "TRUE" lower-cases to "true",
    // which gives TRUE. "2" gives FALSE, and so does a double 1.0, whose text is "1.0".
    return flagText(yes.contains(infoValueText(value).trimmed().toLower()));
}

bool is_repo_available(const QVariant &value)
{
    return normalize_repo_flag(value) == QLatin1String(kFlagTrue);
}

Result<DbVersion> parse_db_version(const QVariant &value)
{
    const QString text = infoValueText(value).trimmed();
    if (text.isEmpty())
        return makeError(QStringLiteral("missing"));
    // "2.10" splits into "2" and "10", which gives {2, 10}. "2" has one part and "2." has an empty
    // part, so both are malformed.
    const QStringList parts = text.split('.');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return makeError(QStringLiteral("Malformed db version: %1").arg(text));
    auto major = parseWholeNumber(parts[0]);
    if (!major)
        return major.error();
    auto minor = parseWholeNumber(parts[1]);
    if (!minor)
        return minor.error();
    return DbVersion{*major, *minor};
}

Result<bool> is_db_version_compatible(const QVariant &value, const QVariant &minimum_version,
                                      const QVariant &maximum_version)
{
    auto v = parse_db_version(value);
    if (!v)
        return v.error();
    auto lo = parse_db_version(minimum_version);
    if (!lo)
        return lo.error();
    auto hi = parse_db_version(maximum_version);
    if (!hi)
        return hi.error();
    return *lo <= *v && *v <= *hi;
}

} // namespace lexmera
