// SearcherKeywordList: the search worker of the Keyword tab. One run builds
// the source list of the target and of the reference corpus with the source
// tool's own worker, called synchronously on this worker's thread (only its
// warnings are passed on, each distinct one once), hands both to
// CreateKeywordList, and reads the written `keywordlist` back in the order of
// the sort key with SQL ranks.
// Sources: "Word" (the target listed by the search term, the reference
// whole; a corpus imported from word lists contributes its stored list),
// "Cluster", "N-Gram" and "Collocate" (both corpora searched with the same
// term). Any other source ends the run with "Unsupported keyword source: ...".
// A source run that returns nothing, or that reported a statement, context
// or builder failure on the way, fails the run before keyness is computed.
#pragma once

#include "search/doc_filter_manager.h"
#include "search/params.h"
#include "search/worker_kit.h"
#include "tools/keyword/engine/create_keyword_list.h"
#include "tools/ngram/engine/ngram_params.h"
#include "tools/word/engine/wordlist_params.h"

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QVariantMap>
#include <QVector>

#include <optional>

namespace lexmera {

// The search record of a keyword run, with the copies a run reads instead of
// the live settings (taken on the interface thread when the run starts).
struct KeywordSearchParams : Params
{
    int min_freq = 1;
    int min_range = 1;
    // type, type_end, freq_tar, range_tar, freq_ref, range_ref, likelihood, effect
    QString sort_by = QStringLiteral("likelihood");
    bool invert_order = false;

    bool use_query_ast = true;
    DocFilterStore doc_filters;

    // Copies of the Cluster settings and of Global.Direction, taken once
    // when the run starts: they serve both source runs and both signatures.
    int cluster_size = 2;            // spinBoxClusterMinSize
    bool cluster_on_left = true;     // radioButtonClusterOnLeft
    bool cluster_on_right = false;   // radioButtonClusterOnRight
    bool only_true_clusters = false; // checkBoxOnlyTrueClusters
    bool right_to_left = false;      // Global.Direction.radioButtonRTL
    // Copies of the N-Gram settings.
    int ngram_size = 2;            // spinBoxNgramSize
    int open_slots = 0;            // spinBoxOpenSlotSize
    bool only_true_ngrams = false; // checkBoxOnlyTrueNgrams
    // Copies of the Collocate settings (spans as set, not mirrored).
    int collocate_span_left = 5;  // spinBoxCollocateSpanFrom
    int collocate_span_right = 5; // spinBoxCollocateSpanTo
    QString collocate_likelihood_measure = QStringLiteral("Log-Likelihood (4-term)");
    QString collocate_likelihood_measure_threshold =
        QStringLiteral("p<0.05 (3.84 with Bonferroni)");
    QString collocate_effect_size_measure = QStringLiteral("MI");
    QString collocate_effect_size_measure_threshold = QStringLiteral("All values");
    bool collocate_make_lowercase = true; // checkBoxTreatLC
};

// Fills the copies of PARAMS (query switch, document filters, the Cluster,
// N-Gram and Collocate settings and the text direction) from the live
// settings. The interface thread, when a run is set up.
void takeKeywordRunCopies(KeywordSearchParams &params);

// The run's settings from the Keyword tab's settings module: minimums, sort,
// list type, source, measures and thresholds, negative keywords, the
// precision of the Statistics settings, then takeKeywordRunCopies. The search
// term and the corpora are the caller's.
void takeKeywordSettings(KeywordListParams &keyword, KeywordSearchParams &params);

// One row of the result: the `keywordlist` values with the row's rank.
struct KeywordRow
{
    QString type, pos, headword;
    int64_t rank = 0;
    int64_t freq_tar = 0, freq_ref = 0, range_tar = 0, range_ref = 0;
    double likelihood = 0, effect = 0;
    // Collocate source only: {"mode": "collocate", "term", "ids"}; empty for
    // a collocate without ids and for every row of the other sources.
    QVariantMap jump_payload;
};

struct KeywordSearchResult
{
    QVector<KeywordRow> rows;
    int64_t hit_type_count = 0;  // rows
    int64_t hit_token_count = 0; // sum of freq_tar
    int64_t tar_type_count = 0, tar_token_count = 0, tar_file_count = 0;
    int64_t ref_type_count = 0, ref_token_count = 0, ref_file_count = 0;
};

// What the Keyword tab reads of one corpus to offer its list types: the
// `format` of its corpus_info and its list types (those of its indexer type
// with the combined and conflated ones; for a corpus imported from word
// lists the one list type its wordlist_info stores).
struct KeywordCorpusShape
{
    QString format;
    QStringList list_types;
};

// Reads PATH read-only; fails with the reader's message when corpus_info or,
// for a word-list corpus, wordlist_info cannot be read. Any thread.
Result<KeywordCorpusShape> readKeywordCorpusShape(const QString &path);

// The list types of both corpora in the fixed order; when none is common,
// each word-list side is first reduced to the part of its list type before
// the first "+".
QStringList commonKeywordListTypes(const KeywordCorpusShape &tar, const KeywordCorpusShape &ref);

class SearcherKeywordList : public SearchWorker
{
    Q_OBJECT
public:
    SearcherKeywordList(KeywordListParams keyword, KeywordSearchParams params,
                        ContextParams context, SQLParams sql, SQLParams refSql = {});

    // The whole run on the calling thread: the record, or nothing when the
    // run ended without one (its warnings said why). Always ends with progress
    // 100, "Time taken (creating keyword list)" and signalFinished.
    std::optional<KeywordSearchResult> start();

    // The seconds the source list of ROLE ("target" or "reference") took in
    // the last run; 0 when that run did not build it. The run's thread, after
    // start().
    double sourceSeconds(const QString &role) const { return m_sourceSeconds.value(role); }

    // The source list of ROLE ("target" or "reference"), or nothing after a
    // failed source run.
    std::optional<KeywordSourceList> build_source_results(const QString &role);
    // The JSON signature of how the source list of ROLE is built.
    QString build_source_signature(const QString &role) const;
    // ORDER BY text of the read-back for SORT_BY and INVERT; empty for a sort
    // key outside the closed list.
    static QString get_sort_condition(const QString &sort_by, bool invert);
    // "left", "right" or "leftright" from the cluster side and the text
    // direction: the side is mirrored in right-to-left mode.
    QString get_cluster_position() const;
    // The join key of a Word row under LIST_TYPE: one text, or a JSON array of
    // texts for a tuple.
    static QString get_row_key(const WordListRow &row, const QString &list_type);
    // ROWS with the jump payload of each row's collocate among JUMP_IDS (the
    // target list's collocate text -> its ids); collocates with empty ids
    // give none.
    static QVector<KeywordRow> add_keyword_jump_payloads(QVector<KeywordRow> rows,
                                                         const QHash<QString, QString> &jump_ids);

signals:
    void signalResult(const lexmera::KeywordSearchResult &result);

protected:
    void execute() override { start(); }

private:
    Result<KeywordSearchResult> build();
    std::optional<KeywordSourceList> wordSource(const QString &role);
    std::optional<KeywordSourceList> clusterSource(const QString &role);
    std::optional<KeywordSourceList> ngramSource(const QString &role);
    std::optional<KeywordSourceList> collocateSource(const QString &role);
    // Passes a source worker's warnings on (a repeat of one already passed on
    // in this run is dropped) and notes the failures among them;
    // while the returned guard lives, a stop of this run reaches the source.
    [[nodiscard]] InnerRun followSource(SearchWorker &source);
    NgramParams ngramParams(const QString &role) const;
    bool isWordListCorpus(const QString &role) const;

    KeywordListParams m_keyword;
    KeywordSearchParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
    SQLParams m_refSql;
    bool m_sourceFailed = false;
    // The source warnings passed on in this run: the two corpora's runs of
    // one search report one fault (an invalid pattern) once.
    QSet<QString> m_passedWarnings;
    QHash<QString, QString> m_tarJumpIds;   // Collocate source: target collocate -> ids
    QHash<QString, double> m_sourceSeconds; // role -> seconds of its source list
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::KeywordSearchResult)
