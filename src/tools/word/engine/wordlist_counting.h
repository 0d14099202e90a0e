// The frequency list's counting pass: entries found through the lexicon (one
// row per type, POS and headword, with its frequency and ranges) and, where
// the lexicon cannot answer, one pass over the matching tokens by `type_id`
// and document, mapped to entry keys afterwards. It serves search terms whose
// conditions test the lexicon row only, with the document restrictions of the
// SQL terms and the document filter; context terms and conditions on corpus
// rows take the grouped statement instead (searcher_wordlist.cpp). The
// resulting rows, summaries and totals equal the grouped statement's. The
// thread that owns the connection.
#pragma once

#include "app/result.h"
#include "tools/word/engine/wordlist_list_types.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <vector>

namespace lexmera {

class SqliteDb;

namespace wordlist {

struct LexiconRow
{
    int64_t typeId = 0;
    QString type, typeLc, pos, headword;
    int64_t freq = 0, range = 0, rangeLc = 0;
};

struct Lexicon
{
    QVector<LexiconRow> rows;        // in type_id order (first occurrence in the corpus)
    QHash<int64_t, int> byTypeId;    // type_id -> index in rows
    QHash<QString, int> lcGroupSize; // type_lc -> number of rows
    bool hasRanges = false;          // `range` and `range_lc` present
};

Result<Lexicon> loadLexicon(SqliteDb &db);

// The text of COLUMN ("type", "pos", "headword") for an entry of LISTTYPE
// that holds ROW: the type as written with Case on or for the exact-type
// list type, type_lc otherwise.
QString keyText(const ListTypeSpec &listType, const QString &column, const LexiconRow &row,
                bool caseSensitive);
// The entry key of ROW (its key columns' texts).
QString entryKey(const ListTypeSpec &listType, const LexiconRow &row, bool caseSensitive);

// Documents of the corpus as id ranges: which document holds a corpus row.
struct DocMap
{
    std::vector<int64_t> from; // corpus_id_from, ascending
    std::vector<int> docIds;
    int docCount = 0; // max doc_id + 1
    int docOf(int64_t corpusId) const;
};
Result<DocMap> loadDocMap(SqliteDb &db);

// The doc_id values of SQL's rows (first column) as a set over DOCCOUNT ids.
Result<std::vector<char>> loadDocSet(SqliteDb &db, const QString &sql, const QVariantList &binds,
                                     int docCount);

// One entry of one alternative: its lexicon rows (indexes into Lexicon::rows).
struct Entry
{
    QString key;
    QVector<int> rows;
};

// What the pass counted for one lexicon row within the searched documents.
struct RowCounts
{
    int64_t count = 0;
    int64_t firstId = INT64_MAX;
    int64_t range = 0;
    int lastDoc = -1;
    std::vector<int> docs;   // kept only where an entry needs a union of documents
    int64_t filterCount = 0; // tokens in the documents of the role's filter
};

struct CountedRow
{
    QString type, pos, headword; // empty for columns the list type lacks
    int64_t freq = 0, range = 0;
};

class CountingPass
{
public:
    CountingPass(SqliteDb &db, const Lexicon &lexicon, const DocMap &docs,
                 const ListTypeSpec &listType, bool caseSensitive);

    // The entries of one alternative from the lexicon rows its conditions
    // accept (CANDIDATE: the SELECT of their indexes' type_id).
    Result<QVector<Entry>> entriesOf(const QString &candidateSql, const QStringList &binds);

    // Counts tokens for the entries the lexicon cannot answer. SEARCHED: the
    // documents searched, or empty for all; FILTER: the documents of the
    // role's document filter, or empty when no filter applies (then the
    // filtered totals equal the whole corpus's). A stop interrupts the
    // connection's statement, which ends the pass with an error.
    Status count(const QVector<QVector<Entry>> &alternatives, const std::vector<char> &searched,
                 const std::vector<char> &filter);

    // The rows of one alternative that reach the minimums.
    QVector<CountedRow> rowsOf(const QVector<Entry> &entries, int64_t minFreq,
                               int64_t minRange) const;

    // Distinct entry keys and tokens over the whole lexicon, and over the
    // filter's documents (count must have run with that filter).
    std::pair<int64_t, int64_t> totals() const;
    std::pair<int64_t, int64_t> filteredTotals() const;

private:
    bool lexiconAnswers(const Entry &entry) const;

    SqliteDb &m_db;
    const Lexicon &m_lexicon;
    const DocMap &m_docs;
    const ListTypeSpec &m_listType;
    bool m_case;
    bool m_restricted = false;   // searched documents restricted
    std::vector<char> m_scanned; // per lexicon row: counted by the pass
    std::vector<RowCounts> m_counts;
};

} // namespace wordlist
} // namespace lexmera
