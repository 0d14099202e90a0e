// CreateKeywordList: joins the target and the reference source list of one
// keyword run by item key, keeps the items of the chosen sign (more frequent
// in the target than expected, or on request less frequent), measures keyness
// and effect size with the search core's statistics, applies the keyness and
// effect thresholds and writes `keywordlist` and `keywordlist_info` into the
// target corpus in one transaction. Runs on the calling thread (the Keyword
// worker's) and owns its connection only during start().
#pragma once

#include "search/worker_kit.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <cstdint>
#include <optional>

namespace lexmera {

// One item of a source list. KEY identifies the item across the two lists;
// the texts are empty where the list type has none.
struct KeywordSourceRow
{
    QString key;
    QString type;
    QString pos;
    QString headword;
    int64_t freq = 0;
    int64_t range = 0;
};

// A source list of one corpus with its totals (token_count is the corpus
// size that the measures read, file_count the number of its documents).
struct KeywordSourceList
{
    QVector<KeywordSourceRow> rows;
    int64_t type_count = 0;
    int64_t token_count = 0;
    int64_t file_count = 0;
};

// Corpus and list type of one side of a run.
struct KeywordSideParams
{
    QString corpus_path;
    QString list_type;
};

// The record of a keyword run: the two corpora, the list type and source,
// and the keyword settings that the computation reads. The worker adds the
// two source signatures before the computation.
struct KeywordListParams
{
    QString tar_corpus_path;
    QString ref_corpus_path;
    QString tar_corpus_format = QStringLiteral("raw_files"); // or "word_list"
    QString ref_corpus_format = QStringLiteral("raw_files");
    QString list_type = QStringLiteral("type");
    QString keyword_measure = QStringLiteral("Log-Likelihood (4-term)");
    QString effect_size_measure = QStringLiteral("Dice");
    QString keyness_measure_threshold = QStringLiteral("All values");
    QString effect_size_measure_threshold = QStringLiteral("All values");
    int float_precision = 3;
    bool show_negative_keywords = false;
    QString source = QStringLiteral("Word");
    QString tar_source_signature;
    QString ref_source_signature;
};

// The rows written (each the nine values of a `keywordlist` row, in column
// order), the sum of their target frequencies and the number with a type.
struct KeywordListResult
{
    QVector<QVariantList> rows;
    int64_t token_count = 0;
    int64_t type_count = 0;
};

class CreateKeywordList : public SearchWorker
{
    Q_OBJECT
public:
    CreateKeywordList(KeywordSideParams tar, KeywordSideParams ref, KeywordListParams params,
                      KeywordSourceList tar_results_override,
                      KeywordSourceList ref_results_override);

    // The whole computation on the calling thread: the record, or nothing
    // after a failure (reported on signalWarning). Always ends with progress
    // 100 and signalFinished.
    std::optional<KeywordListResult> start();

signals:
    void signalResult(const KeywordListResult &result);

protected:
    void execute() override { start(); }

private:
    Result<KeywordListResult> build();
    Status fillTables(KeywordListResult &result);

    KeywordSideParams m_tar;
    KeywordSideParams m_ref;
    KeywordListParams m_params;
    KeywordSourceList m_tarList;
    KeywordSourceList m_refList;
};

// The p value of a keyness threshold text ("p<0.05 (3.84)" gives 0.05): the
// first run of digits and points; nothing when the text has none or it is
// not a number in (0, 1).
std::optional<double> keynessThresholdP(const QString &text);

// The chi-square (one degree of freedom) cut-off that a keyness value must
// exceed under TEXT among CANDIDATES rows: 0 for "All values" and for a
// Bonferroni text without candidates; nothing for a text without a valid p.
std::optional<double> keynessCutOff(const QString &text, int64_t candidates);

// N of an effect threshold text ("top 100" gives 100); nothing when the text
// holds no positive whole number.
std::optional<int64_t> effectThresholdTopN(const QString &text);

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::KeywordListResult)
