// The column-wise form of the statistics measures: a results table of named
// numeric columns (one row per result item) to which each measure adds its
// column, as the Collocate and Keyword tools call them, and the mapping from
// the tools' choice texts to the measures. The arithmetic is in statistics.h.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace lexmera {

// Columns in the order they were added. Input columns: o11, o21, R1, R2, C1,
// N, and range_tar and range_ref for dispersion keyness. Not thread-safe; one
// table per worker.
class StatsTable
{
public:
    explicit StatsTable(std::size_t rows = 0) : m_rows(rows) {}

    std::size_t rowCount() const { return m_rows; }
    // Adds or replaces a column; VALUES must hold rowCount() values.
    void setColumn(const std::string &name, std::vector<double> values);
    bool hasColumn(const std::string &name) const;
    // The column's values; zeros for a column that was never set.
    std::vector<double> column(const std::string &name) const;
    std::vector<std::string> columnNames() const;

private:
    std::size_t m_rows;
    std::vector<std::pair<std::string, std::vector<double>>> m_columns;
};

// Significance and keyness: each writes the column "likelihood".
void new_stat_gtest_4_term(StatsTable &table);
void new_stat_gtest_2_term(StatsTable &table);
void new_stat_chi2(StatsTable &table);
void new_stat_chi2_yates(StatsTable &table);
// Also write the working columns C1Range, o11_val, o21_val (and, for the
// four-term form, C2Range, o12_val, o22_val). TarFiles and RefFiles are the
// document counts of the target and the reference corpus.
void stat_TextDispersionKeyness_2term(StatsTable &table, double TarFiles, double RefFiles);
void stat_TextDispersionKeyness_4term(StatsTable &table, double TarFiles, double RefFiles);

// Effect sizes: each writes a column named as the measure ("Dice", "LogDice",
// "LogRatio", "MI", "MI2", "MI3", "MS", "Mu", "RRF", "DRF", "T-Score",
// "Z-Score").
void new_stat_dice(StatsTable &table);
void new_stat_logdice(StatsTable &table);
void new_stat_logratio(StatsTable &table);
void new_stat_mi(StatsTable &table);
void new_stat_mi2(StatsTable &table);
void new_stat_mi3(StatsTable &table);
void new_stat_ms(StatsTable &table);
void new_stat_mu(StatsTable &table);
void new_stat_rrf(StatsTable &table);
void new_stat_drf(StatsTable &table);
void new_stat_t_score(StatsTable &table);
void new_stat_z_score(StatsTable &table);

// The choices the tools offer, in list order.
QStringList collocateLikelihoodChoices(); // default "Log-Likelihood (4-term)"
QStringList keywordKeynessChoices();      // default "Log-Likelihood (4-term)"
QStringList effectSizeChoices();          // defaults "MI" (Collocate), "Dice" (Keyword)

// Runs the significance or keyness measure named CHOICE (e.g. "Chi-Squared
// (YatesCorrection)") on TABLE; the file counts serve the dispersion
// measures only. False, and TABLE unchanged, for an unknown choice.
bool applySignificanceMeasure(const QString &choice, StatsTable &table, double TarFiles = 0,
                              double RefFiles = 0);

// Runs the effect-size measure named CHOICE and returns the name of the column
// it wrote, or an empty name, with TABLE unchanged, for an unknown choice.
std::string applyEffectSizeMeasure(const QString &choice, StatsTable &table);

} // namespace lexmera
