// Keyness and effect-size formulas written out from their usual
// definitions, independently of the search core, for the keyword tests.
#pragma once

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace lexmera {
namespace keyword_test {

// The 2 x 2 table of one item: target frequency A of R1 tokens, reference
// frequency B of R2 tokens.
struct Counts
{
    double a, b, R1, R2;
};

// Each measure written out from its usual definition, independently of the
// search core: observed cells O11 = a, O12 = R1 - a, O21 = b, O22 = R2 - b;
// expected cells row total x column total / N.
inline double pearson(const Counts &c, double correction)
{
    const double N = c.R1 + c.R2, C1 = c.a + c.b, C2 = N - C1;
    const double O[4] = {c.a, c.R1 - c.a, c.b, c.R2 - c.b};
    const double E[4] = {c.R1 * C1 / N, c.R1 * C2 / N, c.R2 * C1 / N, c.R2 * C2 / N};
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const double d = std::max(std::fabs(O[i] - E[i]) - correction, 0.0);
        sum += d * d / E[i];
    }
    return sum; // Pearson (1900); Yates (1934) with CORRECTION 0.5
}

// Dunning (1993), G2 over the four cells; the two-term form of Rayson &
// Garside (2000) keeps the cells of the item only.
inline double logLikelihood(const Counts &c, bool fourTerms)
{
    const double N = c.R1 + c.R2, C1 = c.a + c.b, C2 = N - C1;
    const double O[4] = {c.a, c.b, c.R1 - c.a, c.R2 - c.b};
    const double E[4] = {c.R1 * C1 / N, c.R2 * C1 / N, c.R1 * C2 / N, c.R2 * C2 / N};
    double sum = 0;
    for (int i = 0; i < (fourTerms ? 4 : 2); ++i)
        if (O[i] > 0)
            sum += O[i] * std::log(O[i] / E[i]);
    return 2 * sum;
}

// Effect sizes (Evert 2005; Rychlý 2008 for LogDice; Hardie 2014 for
// LogRatio, with a zero reference frequency taken as 0.5).
inline std::map<QString, std::function<double(const Counts &)>> effectFormulas()
{
    auto E11 = [](const Counts &c) { return c.R1 * (c.a + c.b) / (c.R1 + c.R2); };
    auto b05 = [](const Counts &c) { return c.b > 0 ? c.b : 0.5; };
    return {
        {"Dice", [](const Counts &c) { return 2 * c.a / (c.R1 + c.a + c.b); }},
        {"LogDice", [](const Counts &c) { return 14 + std::log2(2 * c.a / (c.R1 + c.a + c.b)); }},
        {"LogRatio", [=](const Counts &c) { return std::log2((c.a / c.R1) / (b05(c) / c.R2)); }},
        {"MI", [=](const Counts &c) { return std::log2(c.a / E11(c)); }},
        {"MI2", [=](const Counts &c) { return std::log2(c.a * c.a / E11(c)); }},
        {"MI3", [=](const Counts &c) { return std::log2(c.a * c.a * c.a / E11(c)); }},
        {"MS", [](const Counts &c) { return std::min(c.a / c.R1, c.a / (c.a + c.b)); }},
        {"Mu", [=](const Counts &c) { return c.a / E11(c); }},
        {"RRF", [=](const Counts &c) { return (c.a / c.R1) / (b05(c) / c.R2); }},
        {"DRF", [](const Counts &c) { return c.a / c.R1 - c.b / c.R2; }},
        {"T-Score", [=](const Counts &c) { return (c.a - E11(c)) / std::sqrt(c.a); }},
        {"Z-Score", [=](const Counts &c) { return (c.a - E11(c)) / std::sqrt(E11(c)); }},
    };
}

inline std::map<QString, std::function<double(const Counts &)>> keynessFormulas()
{
    return {
        {"Chi-Squared", [](const Counts &c) { return pearson(c, 0); }},
        {"Chi-Squared (YatesCorrection)", [](const Counts &c) { return pearson(c, 0.5); }},
        {"Log-Likelihood (2-term)", [](const Counts &c) { return logLikelihood(c, false); }},
        {"Log-Likelihood (4-term)", [](const Counts &c) { return logLikelihood(c, true); }},
    };
}

inline double round3(double v)
{
    return std::nearbyint(v * 1000) / 1000; // no exact halves among these values
}

} // namespace keyword_test
} // namespace lexmera
