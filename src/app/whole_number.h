// Whole numbers carried in numeric values: integers, and floating-point values
// as JSON numbers and SQLite REAL cells carry them.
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

} // namespace lexmera
