// The frequency list's counting pass: entries found through the lexicon (one
// row per type, POS and headword, with its frequency and ranges) and, where
// the lexicon cannot answer, the matching tokens counted by `type_id` and
// document, mapped to entry keys afterwards. A term reads only the lexicon
// rows its conditions accept and only their tokens (through the corpus's
// type_id index where there is one); the whole list reads every lexicon row.
// It serves search terms whose conditions test the lexicon row only, with
// the document restrictions of the SQL terms and the document filter; context
// terms and conditions on corpus rows take the grouped statement instead
// (searcher_wordlist.cpp). The resulting rows, summaries and totals equal the
// grouped statement's. The thread that owns the connection.
#pragma once

#include "base/result.h"
#include "tools/word/engine/wordlist_list_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <optional>
#include <vector>

namespace lexmera {

class SqliteDb;

namespace wordlist {

// A text column of a list type.
enum class Column { Type, Pos, Headword };

// A lexicon row; its texts in UTF-8, as stored.
struct LexiconRow
{
    int64_t typeId = 0;
    QByteArray type, typeLc, pos, headword;
    int64_t freq = 0, range = 0, rangeLc = 0;
};

// The lexicon rows a run reads, in type_id order (the order of first
// occurrence in the corpus): every row (loadAll) or the rows that the
// alternatives' conditions accept (readCandidates, then seal).
class Lexicon
{
public:
    // Whether `lexicon` has `range` and `range_lc` (the counts the lexicon
    // can answer with).
    static Result<bool> hasRangeColumns(SqliteDb &db);
    explicit Lexicon(bool hasRanges) : m_hasRanges(hasRanges) {}

    bool hasRanges() const { return m_hasRanges; }
    bool whole() const { return m_whole; }
    const std::vector<LexiconRow> &rows() const { return m_rows; }
    // The index in rows() of TYPEID, or -1.
    int indexOf(int64_t typeId) const;

    // The row columns of lexicon alias ALIAS as readCandidates reads them.
    QString rowColumns(const QString &alias) const;

    // Reads every row.
    Status loadAll(SqliteDb &db);
    // Runs SQL (its first columns: rowColumns()) and gives the type_id of
    // each row; keeps the rows unless every row is loaded already.
    Result<std::vector<int64_t>> readCandidates(SqliteDb &db, const QString &sql,
                                                const QStringList &binds);
    // Puts the rows read into type_id order, once they are all read.
    void seal();

private:
    bool m_hasRanges;
    bool m_whole = false;
    std::vector<LexiconRow> m_rows;
};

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

// One entry of one alternative: its lexicon rows (indexes into
// Lexicon::rows(), ascending).
struct Entry
{
    QByteArray key; // the key columns' texts
    QVector<int> rows;
    // The rows are every lexicon row of the entry's type_lc.
    bool wholeGroup = false;
};

} // namespace wordlist
} // namespace lexmera

Q_DECLARE_TYPEINFO(lexmera::wordlist::Entry, Q_MOVABLE_TYPE);

namespace lexmera {
namespace wordlist {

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

// One row of the list; its texts in UTF-8, empty for columns the list type
// lacks.
struct CountedRow
{
    QByteArray type, pos, headword;
    int64_t freq = 0, range = 0;
};

} // namespace wordlist
} // namespace lexmera

Q_DECLARE_TYPEINFO(lexmera::wordlist::CountedRow, Q_MOVABLE_TYPE);

namespace lexmera {
namespace wordlist {

class CountingPass
{
public:
    // EVERYTOKEN: count every entry from the tokens in one pass over the
    // corpus, never from the lexicon's counts.
    CountingPass(SqliteDb &db, const Lexicon &lexicon, const DocMap &docs,
                 const ListTypeSpec &listType, bool caseSensitive, bool everyToken = false);

    // The entries of one alternative: those of the lexicon rows with the
    // type_ids TYPEIDS (read by Lexicon::readCandidates), or of every row
    // when TYPEIDS is none (the whole lexicon must be loaded).
    Result<QVector<Entry>> entriesOf(const std::vector<int64_t> *typeIds);

    // Counts tokens for the entries the lexicon cannot answer. SEARCHED: the
    // documents searched, or empty for all; FILTER: the documents of the
    // role's document filter, or empty when no filter applies (then the
    // filtered totals equal the whole corpus's; a filter needs the whole
    // lexicon loaded). A stop interrupts the connection's statement, which
    // ends the pass with an error.
    Status count(const QVector<QVector<Entry>> &alternatives, const std::vector<char> &searched,
                 const std::vector<char> &filter);

    // The rows of one alternative that reach the minimums.
    QVector<CountedRow> rowsOf(const QVector<Entry> &entries, int64_t minFreq,
                               int64_t minRange) const;

    // Distinct entry keys and tokens over the whole lexicon, and over the
    // filter's documents (count must have run with that filter).
    Result<std::pair<int64_t, int64_t>> totals();
    std::pair<int64_t, int64_t> filteredTotals() const;

private:
    QByteArray entryKey(const LexiconRow &row) const;
    bool keyedByTypeLc() const;
    bool lexiconAnswers(const Entry &entry) const;
    Status markWholeGroups(QVector<Entry> &entries);
    const RowCounts &countsOf(int row) const;

    SqliteDb &m_db;
    const Lexicon &m_lexicon;
    const DocMap &m_docs;
    const ListTypeSpec &m_listType;
    bool m_case;
    bool m_everyToken;
    QVector<Column> m_keyColumns;
    bool m_restricted = false;   // searched documents restricted
    std::vector<char> m_scanned; // per lexicon row: counted by the pass
    std::vector<RowCounts> m_counts;
    std::optional<std::pair<int64_t, int64_t>> m_totals;
};

} // namespace wordlist
} // namespace lexmera
