// The records of a frequency-list run: WordListParams (the main search record
// with the list's own fields and the copies a run reads instead of live
// settings), WordListRow and WordListResult (the result record). The Word tab,
// the Collocate list builder and the Keyword worker fill the records; the
// engine (searcher_wordlist.h) and the word-list reader
// (searcher_wordlist_ref.h) read them.
#pragma once

#include "search/doc_filter_manager.h"
#include "search/params.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct WordListParams : Params
{
    int min_freq = 1;
    int min_range = 1;
    QString sort_by = QStringLiteral("freq"); // type, type_end, pos, headword, freq, range
    bool invert_order = false;
    QString list_type = QStringLiteral("type"); // one of the eleven, lower case
    // "target" (also when empty) or "reference": whose document filter
    // applies; a filter stored without a role stands in for "target" only.
    QString doc_filter_role;
    QString corpus_format; // the Word tab's, not read by the engine

    // Copies taken when the run is set up (takeRunCopies), never read live:
    // Global.General.useQueryAST and the document filters.
    bool use_query_ast = true;
    DocFilterStore doc_filters;

    // How entries are counted: Auto takes the lexicon's counts and reads the
    // matching tokens where the query allows it and the grouped statement
    // otherwise; GroupedStatement always runs the grouped statement;
    // EveryToken counts every entry in one pass over all tokens where Auto
    // would take the lexicon. All write the same tables; Auto and
    // EveryToken give the same record.
    enum class Counting { Auto, GroupedStatement, EveryToken };
    Counting counting = Counting::Auto;
};

// Fills the copies of PARAMS from the live settings: use_query_ast from
// Global.General.useQueryAST and doc_filters from doc_filter_manager(). The
// thread that owns the settings (the interface thread), or a bench.
void takeRunCopies(WordListParams &params);

// The reader's path record.
struct WordListRefParams
{
    QString corpus_path;
};

// One entry of the list. A text column that the list type lacks stays empty
// and is absent from the row (WordListResult::columns).
struct WordListRow
{
    QString type;
    QString pos;
    QString headword;
    int64_t rank = 0;
    int64_t freq = 0;
    int64_t range = 0;
};

} // namespace lexmera

Q_DECLARE_TYPEINFO(lexmera::WordListRow, Q_MOVABLE_TYPE);

namespace lexmera {

// The result record: the rows in rank order (implicitly shared, so the
// record crosses threads and tabs without copying them) and the totals.
struct WordListResult
{
    QStringList columns; // the list type's text columns, in the list type's order
    QVector<WordListRow> rows;
    int64_t total_type_count = 0;
    int64_t total_token_count = 0;
    int64_t total_file_count = 0;
    int64_t corpus_type_count = 0;
    int64_t corpus_token_count = 0;
    int64_t corpus_file_count = 0;
    int64_t type_count = 0;  // rows
    int64_t token_count = 0; // sum of freq over rows
    int64_t file_count = 0;  // documents searched

    // Display settings a tab may add before its viewer sees the record.
    int float_precision = 3;
    int64_t norm_freq_scaler = 1000000;

    bool hasColumn(const QString &name) const { return columns.contains(name); }
    // Row ROW by column name: the list type's text columns, "rank", "freq",
    // "range"; an invalid QVariant for a column the row lacks.
    QVariant value(int row, const QString &name) const;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::WordListResult)
