// Column-wise statistics measures and the choice texts; see statistics_table.h.
#include "search/statistics_table.h"

#include "search/statistics.h"

#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace lexmera {

namespace {

// The one column name every significance and keyness measure writes; since setColumn replaces a
// column of the same name, running a second measure overwrites the first one's result instead of
// adding a column beside it.
const char *const kLikelihood = "likelihood";

// Gathers row ROW of the six input columns into one ContingencyCounts, in the fixed order o11,
// o21, R1, R2, C1, N. The order must match the array built in addRowMeasure. ROW must be below
// every column's size, which holds because column() always returns rowCount() values.
ContingencyCounts countsAt(const std::vector<double> *cols[6], std::size_t row)
{
    return {(*cols[0])[row], (*cols[1])[row], (*cols[2])[row],
            (*cols[3])[row], (*cols[4])[row], (*cols[5])[row]};
}

// Applies a per-row measure to the six input columns and stores the result.
void addRowMeasure(StatsTable &table, const std::string &name,
                   const std::function<double(const ContingencyCounts &)> &measure)
{
    // Each input column is copied out of the table. A column that was never set reads as
    // rowCount() zeros, so a measure then sees zero counts rather than failing the lookup.
    const std::vector<double> o11 = table.column("o11"), o21 = table.column("o21"),
                              R1 = table.column("R1"), R2 = table.column("R2"),
                              C1 = table.column("C1"), N = table.column("N");
    // Same order as countsAt reads them; swapping two entries would silently feed, say, R1 where
    // the measure expects o21.
    const std::vector<double> *cols[6] = {&o11, &o21, &R1, &R2, &C1, &N};
    // One result per row; a table of zero rows still gets an empty column of this name.
    std::vector<double> out(table.rowCount());
    for (std::size_t row = 0; row < out.size(); ++row)
        out[row] = measure(countsAt(cols, row));
    // Running the same measure twice, for example MI, leaves a single "MI" column holding the
    // latest values, in the position it was first added.
    table.setColumn(name, std::move(out));
}

// Computes dispersion keyness row by row from the document ranges range_tar and range_ref and the
// two file counts. FOURTERM picks the four-term or the two-term function. Each row's result fills
// seven parallel vectors, which are then stored as columns, with "likelihood" written last.
void addDispersion(StatsTable &table, double tarFiles, double refFiles, bool fourTerm)
{
    const std::vector<double> rangeTar = table.column("range_tar");
    const std::vector<double> rangeRef = table.column("range_ref");
    const std::size_t rows = table.rowCount();
    // c2, o12 and o22 are filled for every row, but they are stored only in the four-term form.
    std::vector<double> value(rows), c1(rows), c2(rows), o11(rows), o12(rows), o21(rows), o22(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const stats::DispersionKeyness k =
            fourTerm ? stats::textDispersionKeyness4Term(rangeTar[row], rangeRef[row], tarFiles,
                                                         refFiles)
                     : stats::textDispersionKeyness2Term(rangeTar[row], rangeRef[row], tarFiles,
                                                         refFiles);
        value[row] = k.value;
        c1[row] = k.C1Range;
        c2[row] = k.C2Range;
        o11[row] = k.o11_val;
        o12[row] = k.o12_val;
        o21[row] = k.o21_val;
        o22[row] = k.o22_val;
    }
    table.setColumn("C1Range", std::move(c1));
    table.setColumn("o11_val", std::move(o11));
    table.setColumn("o21_val", std::move(o21));
    // The two-term form leaves any C2Range, o12_val or o22_val columns from an earlier four-term
    // run as they were, because nothing here removes a column.
    if (fourTerm) {
        table.setColumn("C2Range", std::move(c2));
        table.setColumn("o12_val", std::move(o12));
        table.setColumn("o22_val", std::move(o22));
    }
    table.setColumn(kLikelihood, std::move(value));
}

// Pairs a column name with its per-row function. The table below serves both as the lookup for
// effect-size names and as the list that effectSizeChoices offers, so one new entry adds both a
// measure and a choice.
struct EffectMeasure
{
    const char *name;
    double (*measure)(const ContingencyCounts &);
};

// The entry order here is the order of effectSizeChoices.
const EffectMeasure kEffectMeasures[] = {
    {"Dice", stats::dice}, {"LogDice", stats::logDice}, {"LogRatio", stats::logRatio},
    {"MI", stats::mi},     {"MI2", stats::mi2},         {"MI3", stats::mi3},
    {"MS", stats::ms},     {"Mu", stats::mu},           {"RRF", stats::rrf},
    {"DRF", stats::drf},   {"T-Score", stats::tScore},  {"Z-Score", stats::zScore},
};

// Finds NAME by exact, case-sensitive C-string comparison and runs the first match; an unknown
// name leaves the table unchanged.
void addEffect(StatsTable &table, const char *name)
{
    for (const EffectMeasure &m : kEffectMeasures) {
        if (qstrcmp(m.name, name) == 0) {
            addRowMeasure(table, m.name, m.measure);
            return;
        }
    }
}

} // namespace

// In a debug build the assertion catches a wrong length. In a release build resize pads with zeros
// or truncates, so every column keeps exactly m_rows values: a 3-row table given {1, 2} stores {1,
// 2, 0}.
void StatsTable::setColumn(const std::string &name, std::vector<double> values)
{
    Q_ASSERT(values.size() == m_rows);
    values.resize(m_rows);
    // A linear search by name. Replacing keeps a column's original position and new names go at
    // the end, which gives columnNames() its insertion order.
    for (auto &column : m_columns) {
        if (column.first == name) {
            column.second = std::move(values);
            return;
        }
    }
    m_columns.emplace_back(name, std::move(values));
}

bool StatsTable::hasColumn(const std::string &name) const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [&](const auto &column) { return column.first == name; });
}

// Returns a copy, so later setColumn calls do not change a vector already handed out.
std::vector<double> StatsTable::column(const std::string &name) const
{
    for (const auto &column : m_columns) {
        if (column.first == name)
            return column.second;
    }
    return std::vector<double>(m_rows, 0.0);
}

std::vector<std::string> StatsTable::columnNames() const
{
    std::vector<std::string> names;
    for (const auto &column : m_columns)
        names.push_back(column.first);
    return names;
}

void new_stat_gtest_4_term(StatsTable &table)
{
    addRowMeasure(table, kLikelihood, stats::gtest4Term);
}

void new_stat_gtest_2_term(StatsTable &table)
{
    addRowMeasure(table, kLikelihood, stats::gtest2Term);
}

void new_stat_chi2(StatsTable &table)
{
    addRowMeasure(table, kLikelihood, stats::chiSquared);
}

void new_stat_chi2_yates(StatsTable &table)
{
    addRowMeasure(table, kLikelihood, stats::chiSquaredYates);
}

void stat_TextDispersionKeyness_2term(StatsTable &table, double TarFiles, double RefFiles)
{
    addDispersion(table, TarFiles, RefFiles, false);
}

void stat_TextDispersionKeyness_4term(StatsTable &table, double TarFiles, double RefFiles)
{
    addDispersion(table, TarFiles, RefFiles, true);
}

void new_stat_dice(StatsTable &table)
{
    addEffect(table, "Dice");
}
void new_stat_logdice(StatsTable &table)
{
    addEffect(table, "LogDice");
}
void new_stat_logratio(StatsTable &table)
{
    addEffect(table, "LogRatio");
}
void new_stat_mi(StatsTable &table)
{
    addEffect(table, "MI");
}
void new_stat_mi2(StatsTable &table)
{
    addEffect(table, "MI2");
}
void new_stat_mi3(StatsTable &table)
{
    addEffect(table, "MI3");
}
void new_stat_ms(StatsTable &table)
{
    addEffect(table, "MS");
}
void new_stat_mu(StatsTable &table)
{
    addEffect(table, "Mu");
}
void new_stat_rrf(StatsTable &table)
{
    addEffect(table, "RRF");
}
void new_stat_drf(StatsTable &table)
{
    addEffect(table, "DRF");
}
void new_stat_t_score(StatsTable &table)
{
    addEffect(table, "T-Score");
}
void new_stat_z_score(StatsTable &table)
{
    addEffect(table, "Z-Score");
}

// Same texts, in the same order, that applySignificanceMeasure accepts for its two log-likelihood
// branches.
QStringList collocateLikelihoodChoices()
{
    return {QStringLiteral("Log-Likelihood (4-term)"), QStringLiteral("Log-Likelihood (2-term)")};
}

// Each text here matches one branch of applySignificanceMeasure exactly; renaming one text without
// renaming the other makes that choice return false.
QStringList keywordKeynessChoices()
{
    return {QStringLiteral("Chi-Squared"),
            QStringLiteral("Chi-Squared (YatesCorrection)"),
            QStringLiteral("Log-Likelihood (2-term)"),
            QStringLiteral("Log-Likelihood (4-term)"),
            QStringLiteral("TextDispersionKeyness (2-term)"),
            QStringLiteral("TextDispersionKeyness (4-term)")};
}

// Built from kEffectMeasures, so these names always match what applyEffectSizeMeasure looks up.
QStringList effectSizeChoices()
{
    QStringList names;
    for (const EffectMeasure &m : kEffectMeasures)
        names << QString::fromLatin1(m.name);
    return names;
}

// Matches CHOICE against the exact choice texts, including case and spacing. Only the two
// dispersion branches use the file counts; for all other branches the values passed are ignored.
bool applySignificanceMeasure(const QString &choice, StatsTable &table, double TarFiles,
                              double RefFiles)
{
    if (choice == QLatin1String("Log-Likelihood (4-term)"))
        new_stat_gtest_4_term(table);
    else if (choice == QLatin1String("Log-Likelihood (2-term)"))
        new_stat_gtest_2_term(table);
    else if (choice == QLatin1String("Chi-Squared"))
        new_stat_chi2(table);
    else if (choice == QLatin1String("Chi-Squared (YatesCorrection)"))
        new_stat_chi2_yates(table);
    else if (choice == QLatin1String("TextDispersionKeyness (2-term)"))
        stat_TextDispersionKeyness_2term(table, TarFiles, RefFiles);
    else if (choice == QLatin1String("TextDispersionKeyness (4-term)"))
        stat_TextDispersionKeyness_4term(table, TarFiles, RefFiles);
    else
        return false;
    return true;
}

// Walks the same table that effectSizeChoices lists and returns the entry's name, so the caller
// can read the written column back with column().
std::string applyEffectSizeMeasure(const QString &choice, StatsTable &table)
{
    for (const EffectMeasure &m : kEffectMeasures) {
        if (choice == QLatin1String(m.name)) {
            addRowMeasure(table, m.name, m.measure);
            return m.name;
        }
    }
    // An empty name tells the caller that no column was written.
    return {};
}

} // namespace lexmera
