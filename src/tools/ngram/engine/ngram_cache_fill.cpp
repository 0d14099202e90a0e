// The in-memory cache fill; see ngram_cache_fill.h.
#include "tools/ngram/engine/ngram_cache_fill.h"

#include "tools/ngram/engine/batch_insert.h"
#include "tools/ngram/engine/lexical_rows.h"

#include <QByteArray>

#include <sqlite3.h>

#include <limits>
#include <vector>

namespace lexmera {
namespace ngram {

namespace {

// Name of the row function registered for the scan; the destructor removes it under the same name
// and argument count.
constexpr char kScanFunction[] = "LEXMERA_NGRAM_ROW";
// Rowids per range statement: 1 << 20 = 1,048,576, so the rows gathered for one chunk stay
// bounded.
constexpr int64_t kChunkRows = 1 << 20;
// 1 << 24 = 16,777,216; m_types is indexed directly by type_id, so takeRows gives up with false on
// a type_id at or above this.
constexpr int64_t kDenseTypeIds = int64_t(1) << 24;
// Marks a NULL doc_lex_token_id, that is a blank row, and also "no earlier position" at the start
// of a document.
constexpr int64_t kNoPosition = std::numeric_limits<int64_t>::min();

// One corpus row as the row function received it.
struct ScanRow
{
    int64_t rowid;
    int64_t doc;
    int64_t position; // kNoPosition on a blank row
    int64_t typeId;   // -1 without one
    int ws;           // the type_ws text's key, -1 for NULL (with the option)
};

// The texts of one lexicon type_id, as its first corpus row holds them.
struct TypeTexts
{
    // Set once the texts are read, so each type_id costs one text query at most.
    bool known = false;
    bool nonBlank = false; // type is neither NULL nor ''
    std::vector<QByteArray> texts;
    // Parallel to texts: whether each text column was NULL, so NULL and '' stay distinct when
    // bound.
    std::vector<bool> isNull;
};

struct Scan
{
    std::vector<ScanRow> rows;
    lexrows::SpacedTexts *ws = nullptr; // keys the type_ws texts

    // SQLite calls this once per row of the range statement, with the Scan as user data; it
    // appends a ScanRow and returns NULL, so the COUNT around it serves only to drive the scan.
    static void call(sqlite3_context *context, int argc, sqlite3_value **argv)
    {
        auto *scan = static_cast<Scan *>(sqlite3_user_data(context));
        ScanRow r;
        r.rowid = sqlite3_value_int64(argv[0]);
        r.doc = sqlite3_value_int64(argv[1]);
        r.position =
            sqlite3_value_type(argv[2]) == SQLITE_NULL ? kNoPosition : sqlite3_value_int64(argv[2]);
        r.typeId = sqlite3_value_type(argv[3]) == SQLITE_NULL ? -1 : sqlite3_value_int64(argv[3]);
        r.ws = -1;
        // A fifth argument exists only when registered for true n-grams; type_ws is keyed only on
        // lexical rows, and NULL leaves -1.
        if (argc > 4 && r.position != kNoPosition && sqlite3_value_type(argv[4]) != SQLITE_NULL)
            r.ws = scan->ws->keyOf(reinterpret_cast<const char *>(sqlite3_value_text(argv[4])),
                                   sqlite3_value_bytes(argv[4]));
        scan->rows.push_back(r);
        sqlite3_result_null(context);
    }
};

class Filler
{
public:
    // The insert's column list comes from columns(), whose order endDocument follows when it
    // binds.
    Filler(SqliteDb &db, const QString &table, int size, const QStringList &textColumns,
           bool trueNgrams)
        : m_db(db), m_size(size), m_textColumns(textColumns), m_trueNgrams(trueNgrams),
          m_insert(db, table, columns(size, textColumns)), m_ws(db)
    {
        // Scan::call reaches the SpacedTexts keys through this pointer, since it only receives the
        // Scan.
        m_scan.ws = &m_ws;
    }

    ~Filler()
    {
        // Releases the range statement, which calls the row function, before the function is
        // removed.
        m_range = Statement();
        // Registering the name with null callbacks removes the function; run registers it with 5
        // arguments only for true n-grams, and the destructor removes the same count.
        if (m_registered)
            sqlite3_create_function_v2(m_db.handle(), kScanFunction, m_trueNgrams ? 5 : 4,
                                       SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    Result<bool> run(const std::function<bool()> &stop)
    {
        // SQLITE_DIRECTONLY allows the function only in top-level SQL, not from triggers or views.
        if (sqlite3_create_function_v2(m_db.handle(), kScanFunction, m_trueNgrams ? 5 : 4,
                                       SQLITE_UTF8 | SQLITE_DIRECTONLY, &m_scan, &Scan::call,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            return makeError(m_db.errorMessage());
        m_registered = true;
        // One step of this statement runs the row function over every row in the bound rowid range
        // and returns the single COUNT row.
        Result<Statement> range = m_db.prepare(
            QStringLiteral("SELECT COUNT(%1(rowid, doc_id, doc_lex_token_id, type_id%2)) FROM "
                           "corpus WHERE rowid BETWEEN ? AND ?")
                .arg(QLatin1String(kScanFunction),
                     m_trueNgrams ? QStringLiteral(", type_ws") : QString()));
        if (!range)
            return range.error();
        m_range = std::move(*range);
        // Column 0 is type, for the blank test; the text columns follow in TEXTCOLUMNS order,
        // which is also the order they are bound in.
        Result<Statement> texts = m_db.prepare(QStringLiteral("SELECT type, %1 FROM corpus WHERE "
                                                              "rowid = ?")
                                                   .arg(m_textColumns.join(QStringLiteral(", "))));
        if (!texts)
            return texts.error();
        m_texts = std::move(*texts);
        if (m_trueNgrams) {
            const Status spaced = m_ws.prepare();
            if (!spaced)
                return spaced.error();
        }
        Result<Statement> bounds = m_db.prepare(QStringLiteral("SELECT MIN(rowid), MAX(rowid) "
                                                               "FROM corpus"));
        // A failed prepare and a missing row are both reported with the connection's message.
        if (!bounds || bounds->step() != Statement::Step::Row)
            return makeError(m_db.errorMessage());
        // MIN is NULL only on an empty table; true reports the cache as filled, with no rows.
        if (bounds->isNull(0))
            return true; // no rows, no n-grams
        const int64_t first = bounds->int64(0);
        const int64_t last = bounds->int64(1);
        // Releases the bounds statement before the long scan.
        bounds = Statement();

        // For example, first 1 and last 3,000,000 give the ranges 1 to 1,048,576, 1,048,577 to
        // 2,097,152 and 2,097,153 to 3,000,000.
        for (int64_t from = first; from <= last; from += kChunkRows) {
            // STOP is polled only between chunks, so it can take up to one chunk's scan to take
            // effect.
            if (stop())
                return makeError(QStringLiteral("Stopped."));
            m_scan.rows.clear();
            m_range.reset();
            // The upper bound is clamped to last, so the final chunk may be shorter.
            m_range.bind(1, from).bind(2, std::min(last, from + kChunkRows - 1));
            if (m_range.step() != Statement::Step::Row)
                return makeError(m_db.errorMessage());
            // Resets after the single step so the statement is not left active while the rows are
            // processed.
            m_range.reset();
            // A false from takeRows returns at once without flushing; the caller then fills by
            // statement.
            Result<bool> laidOut = takeRows();
            if (!laidOut || !*laidOut)
                return laidOut;
        }
        // takeRows ends a document only when the next one begins, so the last document is written
        // here.
        Result<bool> ended = endDocument();
        if (!ended || !*ended)
            return ended;
        // Writes the rows still held by the batch insert.
        Status s = m_insert.flush();
        if (!s)
            return s.error();
        return true;
    }

private:
    // One lexical token of the current document: its type_id and the key of its type_ws text (-1
    // when there is none).
    struct Lexical
    {
        int64_t typeId;
        int ws;
    };

    // For example, size 2 with {"type", "pos"} gives S0_type, S0_pos, S0_doc_id, S0_type_id,
    // S1_type, S1_pos, S1_doc_id, S1_type_id.
    static QStringList columns(int size, const QStringList &textColumns)
    {
        QStringList out;
        for (int x = 0; x < size; ++x) {
            for (const QString &c : textColumns)
                out << QStringLiteral("S%1_%2").arg(x).arg(c);
            out << QStringLiteral("S%1_doc_id").arg(x) << QStringLiteral("S%1_type_id").arg(x);
        }
        return out;
    }

    // The rows of one chunk, in rowid order, into the current document.
    Result<bool> takeRows()
    {
        for (const ScanRow &r : m_scan.rows) {
            // Rowids must strictly increase across all chunks; otherwise the rows are not taken in
            // order and the in-memory fill gives up.
            if (r.rowid <= m_lastRowid)
                return false;
            m_lastRowid = r.rowid;
            // A new doc_id ends the previous document; the very first row only starts one, since
            // m_started is still false.
            if (!m_started || r.doc != m_doc) {
                // A doc_id lower than the current one means that document's rows are not
                // contiguous in rowid order.
                if (m_started && r.doc < m_doc)
                    return false; // a document's rows apart from each other
                Result<bool> ended = endDocument();
                if (!ended || !*ended)
                    return ended;
                m_started = true;
                m_doc = r.doc;
                m_lastPosition = kNoPosition;
            }
            // Blank rows still count for the document change above but add no token.
            if (r.position == kNoPosition)
                continue;
            // A lexical row without type_id, or one too large for the dense table, ends the fill
            // with false.
            if (r.typeId < 0 || r.typeId >= kDenseTypeIds)
                return false;
            // Lexical positions must run consecutively within a document, from whatever the first
            // one is.
            if (m_lastPosition != kNoPosition && r.position != m_lastPosition + 1)
                return false;
            m_lastPosition = r.position;
            // The texts are read from this row only when the type_id has not been seen before.
            Result<bool> known = knowType(r.typeId, r.rowid);
            if (!known)
                return known;
            m_tokens.push_back({r.typeId, r.ws});
        }
        return true;
    }

    Result<bool> knowType(int64_t typeId, int64_t rowid)
    {
        // Growing the table adds entries with known false, to be filled on first sight.
        if (size_t(typeId) >= m_types.size())
            m_types.resize(size_t(typeId) + 1);
        TypeTexts &t = m_types[size_t(typeId)];
        if (t.known)
            return true;
        m_texts.reset();
        m_texts.bind(1, rowid);
        if (m_texts.step() != Statement::Step::Row)
            return makeError(m_db.errorMessage());
        sqlite3_stmt *h = m_texts.handle();
        // Non-blank means type is neither NULL nor zero bytes long; endDocument tests this on each
        // run's first and last token.
        t.nonBlank = sqlite3_column_type(h, 0) != SQLITE_NULL && sqlite3_column_bytes(h, 0) > 0;
        for (int c = 0; c < m_textColumns.size(); ++c) {
            const bool null = sqlite3_column_type(h, c + 1) == SQLITE_NULL;
            // The text pointer is read before its length, and both are copied before the next
            // reset invalidates them.
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(h, c + 1));
            t.isNull.push_back(null);
            t.texts.emplace_back(null ? QByteArray()
                                      : QByteArray(text, sqlite3_column_bytes(h, c + 1)));
        }
        // Reset after reading so the statement holds no row between lookups.
        m_texts.reset();
        t.known = true;
        return true;
    }

    // Writes the n-grams of the document just read: every run of SIZE of its
    // lexical tokens whose first and last token are not blank and, with the
    // option, whose tokens but the last are followed by spaces alone.
    Result<bool> endDocument()
    {
        const int n = m_size;
        // Without a started document nothing is written. For example, 5 tokens with n = 3 give the
        // starts p = 0, 1 and 2.
        for (size_t p = 0; m_started && p + size_t(n) <= m_tokens.size(); ++p) {
            // Only the first and last token of a run are tested for blank; inner tokens may be
            // blank.
            if (!m_types[size_t(m_tokens[p].typeId)].nonBlank ||
                !m_types[size_t(m_tokens[p + size_t(n) - 1].typeId)].nonBlank)
                continue;
            bool keep = true;
            // The whitespace test covers tokens 0 to n - 2 only, so the text after the last token
            // is never tested.
            for (int x = 0; keep && m_trueNgrams && x + 1 < n; ++x) {
                // A failure of the test becomes the fill's error; a false result skips the run.
                Result<bool> ok = m_ws.spaced(m_tokens[p + size_t(x)].ws);
                if (!ok)
                    return ok;
                keep = *ok;
            }
            if (!keep)
                continue;
            // Binds each slot's text columns, then doc_id, then type_id, matching the order from
            // columns().
            for (int x = 0; x < n; ++x) {
                const int64_t typeId = m_tokens[p + size_t(x)].typeId;
                const TypeTexts &t = m_types[size_t(typeId)];
                // texts holds one entry per text column, since knowType pushes one per column.
                for (size_t c = 0; c < t.texts.size(); ++c) {
                    if (t.isNull[c])
                        m_insert.bindNull();
                    else
                        m_insert.bindText(t.texts[c].constData(), t.texts[c].size());
                }
                // Every slot gets the document's doc_id, since a run never crosses documents.
                m_insert.bindInt(m_doc);
                m_insert.bindInt(typeId);
            }
            Status s = m_insert.endRow();
            if (!s)
                return s.error();
        }
        // Cleared so the next document starts with no tokens; m_types is kept across documents.
        m_tokens.clear();
        return true;
    }

    SqliteDb &m_db;
    int m_size;
    QStringList m_textColumns;
    bool m_trueNgrams;
    BatchInsert m_insert;
    lexrows::SpacedTexts m_ws;
    Scan m_scan;
    bool m_registered = false;
    Statement m_range, m_texts;
    // Indexed by type_id; an entry is valid only once its known flag is set.
    std::vector<TypeTexts> m_types;
    std::vector<Lexical> m_tokens; // the current document's lexical tokens
    bool m_started = false;
    int64_t m_doc = 0;
    int64_t m_lastPosition = kNoPosition;
    // Starts at the lowest int64, so any first rowid passes the ordering check.
    int64_t m_lastRowid = std::numeric_limits<int64_t>::min();
};

} // namespace

// The Filler lives for one fill; when it goes out of scope the row function is unregistered.
Result<bool> fillCacheInMemory(SqliteDb &db, const QString &table, int size,
                               const QStringList &textColumns, bool trueNgrams,
                               const std::function<bool()> &stop)
{
    Filler filler(db, table, size, textColumns, trueNgrams);
    return filler.run(stop);
}

} // namespace ngram
} // namespace lexmera
