// The hits of a query plan and the lexical rows around them, read by rowid
// ranges of the corpus table and counted in memory by the cluster worker and
// the collocate list builder; and the order of groups counted in memory (the
// cluster rows, the n-gram statistics) as the statements rank them. A hit is
// its first token's row; the rows at a lexical offset from it are the
// non-blank rows of its document whose
// doc_lex_token_id differs from the hit's by the offset, as the statements'
// equality joins on (doc_id, doc_lex_token_id) define them. Where the rows
// read are not laid out so (a document's lexical positions not following
// each other in rowid order) the rows are looked up position by position,
// so the result never depends on the layout. Each row's value text (the list
// type's expression) is read once per lexicon type_id. The thread that owns
// the connection.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace lexmera {
namespace lexrows {

struct BoundSql
{
    QString sql;
    QVariantList values;
};

// The position of PLAN whose lexicon conditions leave the fewest corpus
// tokens, when it is not the first and leaves less than half of the first's,
// or whenever the first is "+" (any token); 0 otherwise (also when no
// position has lexicon conditions or the estimates cannot be made).
int rarestPosition(SqliteDb &db, const QueryPlan &plan);

// The conditions of a search of PLAN: its own terms, SQLRESTRICTIONS (which
// bind nothing) and CONTEXT; the bind values of PLAN and CONTEXT, in the
// order of the conditions, are appended to VALUES.
QStringList planConditions(const QueryPlan &plan, const QStringList &sqlRestrictions,
                           const std::optional<ContextCondition> &context, QVariantList *values);

// SELECT the first token's rowid of every hit of PLAN with its position
// joins (a last "+" placed by LASTWILDCARD) and lexicon joins, its
// conditions, SQLRESTRICTIONS and CONTEXT. With START above 0 the hits are
// found from that position's tokens first.
BoundSql hitStatement(const QueryPlan &plan, LastWildcard lastWildcard, int start,
                      const QStringList &sqlRestrictions,
                      const std::optional<ContextCondition> &context);

// Distinct texts numbered in the order first met (0, 1, ...): the keys by
// which the in-memory counters count values. One thread.
class TextKeys
{
public:
    int keyOf(const char *utf8, int bytes)
    {
        const QByteArray probe = QByteArray::fromRawData(utf8, bytes);
        const auto found = m_byText.constFind(probe);
        if (found != m_byText.constEnd())
            return *found;
        const int key = int(m_texts.size());
        m_texts.emplace_back(utf8, bytes);
        m_byText.insert(m_texts.back(), key);
        return key;
    }
    // The texts (UTF-8), by key.
    const std::vector<QByteArray> &texts() const { return m_texts; }

private:
    QHash<QByteArray, int> m_byText;
    std::vector<QByteArray> m_texts;
};

// Whether type_ws texts are spaces alone, as the connection's REGEXP('^ +$',
// ...) of the statements' whitespace condition judges them; each distinct
// text is judged once. The thread that owns the connection.
class SpacedTexts
{
public:
    explicit SpacedTexts(SqliteDb &db) : m_db(db) {}
    Status prepare();
    // The key of TEXT; -1 for NULL.
    int keyOf(const char *text, int bytes)
    {
        if (!text)
            return -1;
        const int key = m_keys.keyOf(text, bytes);
        if (size_t(key) >= m_spaced.size())
            m_spaced.push_back(-1);
        return key;
    }
    // Whether the text of KEY is spaces alone; false for NULL (-1), as
    // REGEXP gives 0 there.
    Result<bool> spaced(int key);

private:
    SqliteDb &m_db;
    Statement m_test;
    TextKeys m_keys;
    std::vector<int8_t> m_spaced; // by key: -1 not judged, 0, 1
};

// Whether A sorts before B in SQLite's default (binary) collation: by their
// bytes, a prefix first.
bool bytesBefore(const QByteArray &a, const QByteArray &b);

// Each text's place in byte order of its compared form (the text, or with
// REVERSED its code points in reverse order, as STR_REV gives them); equal
// forms share a place.
std::vector<int> textRanks(const std::vector<QByteArray> &texts, bool reversed);

// A and B, tuples of WIDTH value keys (-1 for NULL), compared slot by slot
// through RANKS (a textRanks of the keys' texts), NULL before every text:
// -1, 0 or 1. The order of the grouped statements' groups.
int compareKeys(const int32_t *a, const int32_t *b, int width, const std::vector<int> &ranks);

// Rows counted in memory, in the order written: per row its frequency, its
// range and WIDTH value keys of the texts counted.
struct KeyedRows
{
    int width = 1;
    std::vector<int64_t> freq, range;
    std::vector<int32_t> keys; // width per row; -1 for NULL
};

// ROWS as the ranked read ranks their table (RANK() OVER the sort key, ties
// in table order): by SORTBY ("type" and "type_end" by the keys' TEXTRANKS,
// the textRanks of their texts, reversed for "type_end", ascending; "freq"
// and "range" descending), the other way with INVERT, equal keys sharing the
// rank of the first. ORDER[i] is the row at place i, RANKS[i] its rank.
struct RankedRows
{
    std::vector<size_t> order;
    std::vector<int64_t> ranks;
};
RankedRows rankRows(const KeyedRows &rows, const std::vector<int> &textRanks, const QString &sortBy,
                    bool invert);

// One hit: its first token's rowid and the number of components Q of its plan.
struct Hit
{
    int64_t rowid = 0;
    int q = 1;
};

// Runs BOUND (a hitStatement) and appends its hits with Q to HITS; false on
// a database error (the connection holds the message).
bool collectHits(SqliteDb &db, const BoundSql &bound, int q, std::vector<Hit> &hits);

// A corpus row as the counters see it.
struct Row
{
    static constexpr int64_t kNoPosition = std::numeric_limits<int64_t>::min();
    int64_t rowid = 0;
    int64_t doc = 0;
    int64_t position = kNoPosition; // doc_lex_token_id; kNoPosition on a blank row
    int64_t id = 0;
    int key = -1;       // the value text's index in texts(); -1 for NULL
    bool spaced = true; // the text after the token is spaces only (when asked)
};

// A hit's first token.
struct Token
{
    int64_t doc = 0;
    int64_t position = 0;
    int q = 1;
};

class RowReader
{
public:
    // VALUESQL: the value text as an SQL expression over the corpus columns.
    // SPACES: also judge each row's type_ws by REGEXP('^ +$', ...) (the
    // connection's REGEXP). STATEMENTREAD: read each row through the
    // statement's columns, as the counters did before the rows came through
    // a row function (kept for comparisons).
    RowReader(SqliteDb &db, QString valueSql, bool spaces, bool statementRead = false);
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    Status prepare();

    // For HITS (any order; duplicates kept), with the rows around each read
    // by rowid ranges wide enough for the lexical offsets MINOFFSET to
    // MAXOFFSET (MINOFFSET <= 0): VISIT(hit, token, index) for every hit whose
    // first row is non-blank, where rows() holds the hit's row at INDEX. STOP
    // ends it early with an error. VISIT's failure ends it.
    Status forEachHit(std::vector<Hit> hits, int minOffset, int maxOffset,
                      const std::function<Status(const Hit &, const Token &, size_t)> &visit,
                      const std::function<bool()> &stop);

    // The rows at lexical offsets FIRST to LAST of TOKEN (whose row is
    // rows()[INDEX]), ascending, into OUT; none (and OUT unspecified) when
    // one of them does not exist in the token's document.
    Result<bool> rowsAt(const Token &token, size_t index, int first, int last,
                        std::vector<Row> &out);

    const std::vector<Row> &rows() const { return m_rows; }
    // The distinct value texts (UTF-8), by key.
    const std::vector<QByteArray> &texts() const { return m_texts.texts(); }

private:
    friend struct RowVisitor;
    Status readRange(int64_t from, int64_t to);
    Status finishRows(size_t from);
    Result<int> keyOfRowid(int64_t rowid);
    Result<int> keyOfTypeId(int64_t typeId, int64_t rowid);
    Result<bool> lookUp(const Token &token, int offset, Row &out);
    bool walk(const Token &token, size_t index, int first, int last, std::vector<Row> &out);

    SqliteDb &m_db;
    QString m_valueSql;
    bool m_spaces;
    bool m_statementRead;
    bool m_registered = false;
    Statement m_range;
    Statement m_point;
    Statement m_valueOf;
    std::vector<Row> m_rows;
    std::vector<int64_t> m_typeIds; // per row read, -1 without one
    std::vector<int> m_wsKeys;      // per row read, with SPACES
    std::vector<int> m_byTypeId;    // type_id -> key, kUnknown when not met
    TextKeys m_texts;               // the value texts
    SpacedTexts m_ws;               // the type_ws texts, with SPACES
    std::vector<Row> m_before;
};

} // namespace lexrows
} // namespace lexmera
