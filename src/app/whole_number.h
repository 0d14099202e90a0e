// Whole numbers carried in floating-point values, as JSON numbers and SQLite
// REAL cells carry them.
#pragma once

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

} // namespace lexmera
