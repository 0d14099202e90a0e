// Whole numbers carried in numeric values: integers, and floating-point values
// as JSON numbers and SQLite REAL cells carry them (wholeNumber); and the
// strict form, where only an integer counts, not 1.0 (integerValue,
// integerLiteral), for values whose format asks for an integer.
#pragma once

#include <QVariant>

#include <cmath>
#include <cstdint>
#include <optional>

namespace lexmera {

// D as an integer when it is a whole number that fits 64 bits; fractions,
// infinities, NaN and larger numbers give nothing. Any thread.
inline std::optional<int64_t> wholeNumber(double d)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::floor(d) != d || !std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63)
        return std::nullopt;
    return int64_t(d);
}

// The whole number V holds as an integer or floating-point value; nothing for
// a fraction, a number beyond 64 bits and every other type (texts included).
// Any thread.
inline std::optional<int64_t> wholeNumber(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return wholeNumber(v.toDouble());
    default:
        return std::nullopt;
    }
}

// V as an integer when V holds an integer type (not a boolean, not a
// floating-point value even when whole, not a text); nothing otherwise or
// beyond 64 bits. Any thread.
inline std::optional<int64_t> integerValue(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong:
        if (v.toULongLong() > uint64_t(INT64_MAX))
            return std::nullopt;
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

// The value of a number literal LITERAL as JSON writes an integer: an
// optional minus sign and decimal digits, nothing else ("1.0", "1e2" and
// "+1" are no integers); nothing beyond 64 bits. Any thread.
inline std::optional<int64_t> integerLiteral(const QByteArray &literal)
{
    int i = literal.startsWith('-') ? 1 : 0;
    if (i == literal.size())
        return std::nullopt;
    for (int k = i; k < literal.size(); ++k) {
        if (literal.at(k) < '0' || literal.at(k) > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = literal.toLongLong(&ok);
    return ok ? std::optional<int64_t>(n) : std::nullopt;
}

} // namespace lexmera
