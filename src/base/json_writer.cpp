// JSON text in the program's fixed form; see json_writer.h.
#include "base/json_writer.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lexmera {

namespace {

void appendEscape(QString &out, ushort unit)
{
    out += QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
}

void appendString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        default:
            // UTF-16 units: a character beyond U+FFFF is already its
            // surrogate pair, each half escaped on its own.
            if (u < 0x20 || u > 0x7e)
                appendEscape(out, u);
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// Orders by Unicode code point, not by UTF-16 unit. U+FF01 is the single unit 0xFF01, while
// U+1F600 starts with 0xD83D, so unit order would put U+1F600 first and code point order puts
// U+FF01 first.
bool codePointLess(const QString &a, const QString &b)
{
    const QVector<uint> ua = a.toUcs4();
    const QVector<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// Declared ahead because object members and list items recurse back into it.
void appendValue(QString &out, const QVariant &value);

void appendObject(QString &out, const QVariantMap &map)
{
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end(), codePointLess);
    out += QLatin1Char('{');
    for (int i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += QLatin1String(", ");
        appendString(out, keys.at(i));
        out += QLatin1String(": ");
        appendValue(out, map.value(keys.at(i)));
    }
    out += QLatin1Char('}');
}

void appendValue(QString &out, const QVariant &value)
{
    // Strings are tested before the null check so that a string variant holding a null QString is
    // written as "" rather than null.
    if (value.userType() == QMetaType::QString) {
        appendString(out, value.toString());
        return;
    }
    if (!value.isValid() || value.isNull()) {
        out += QLatin1String("null");
        return;
    }
    switch (value.userType()) {
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        out += QString::number(value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        out += QString::number(value.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // FloatingPointShortest gives the fewest digits that read back to the same double, so 0.1
        // is written as 0.1. NaN and infinities have no JSON form and become null.
        out += std::isfinite(d) ? QString::number(d, 'g', QLocale::FloatingPointShortest)
                                : QStringLiteral("null");
        return;
    }
    case QMetaType::QVariantMap:
        appendObject(out, value.toMap());
        return;
    // Copied into a QVariantMap only to reuse appendObject, which sorts the keys itself, so the
    // hash's iteration order never reaches the text.
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        appendObject(out, map);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out += QLatin1Char('[');
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += QLatin1String(", ");
            appendValue(out, list.at(i));
        }
        out += QLatin1Char(']');
        return;
    }
    // Any other type is written as a JSON string of toString(); a type with no text conversion
    // gives "".
    default:
        appendString(out, value.toString());
    }
}

} // namespace

QString toJsonString(const QString &text)
{
    QString out;
    appendString(out, text);
    return out;
}

QString toJsonText(const QVariant &value)
{
    QString out;
    appendValue(out, value);
    return out;
}

} // namespace lexmera
