// Writer of a raw-files build. Texts are bound straight from the pieces'
// UTF-8 buffers (SQLITE_STATIC: each buffer outlives the statements that
// read it, because every piece's rows are stepped before the next piece is
// taken). A full batch goes through one multi-row INSERT; the remainder of a
// piece through the one-row statement. Rows written for a document or an
// input that is then dropped are deleted by rowid: the build's tables start
// empty and only ever lose their last rows, so a `corpus` or
// `doc_token_offsets` row's rowid is its `id` + 1 and a `docs` row's its
// `doc_id` + 1.
#include "corpus/create/corpus_creator_writer.h"

#include "base/stopwatch.h"
#include "corpus/create/corpus_creator_indexes.h"
#include "corpus/tables/schema.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lexmera {

namespace {

// SQLite's default limit on the parameters of one statement.
constexpr int kMaxParameters = 32766;

Error sqliteError(sqlite3 *db, const QString &what)
{
    return makeError(QStringLiteral("Could not write %1.").arg(what),
                     QString::fromUtf8(sqlite3_errmsg(db)));
}

// One table's two insert statements and the batching between them.
class BatchInserter
{
public:
    // Clamps the batch so one multi-row statement never binds more than kMaxParameters values. For
    // example, the corpus inserter binds 10 values per row, so the cap is 32766 / 10 = 3276 rows:
    // a batch size of 500 stays 500, and 5000 becomes 3276. A batch size of 0 or less becomes 1,
    // which means no multi-row statement is made.
    Status prepare(SqliteDb &db, const char *table, const std::vector<schema::ColumnDef> &columns,
                   int batchSize)
    {
        m_db = db.handle();
        m_table = QString::fromLatin1(table);
        m_columns = int(columns.size());
        m_batchRows = std::max(1, std::min(batchSize, kMaxParameters / m_columns));
        // The one-row statement is always prepared, because it inserts whatever is left over after
        // the last full batch.
        const QString single = schema::insertSql(table, columns);
        Result<Statement> one = db.prepare(single);
        if (!one)
            return one.error();
        m_single = std::move(one.value());
        // The multi-row SQL is the one-row SQL with another ", (?, ...)" tuple appended for each
        // extra row, so it relies on the one-row SQL ending with its value tuple. With 2 columns
        // and 3 rows it ends "(?, ?), (?, ?), (?, ?)".
        if (m_batchRows > 1) {
            QStringList marks;
            for (int c = 0; c < m_columns; ++c)
                marks << QStringLiteral("?");
            const QString row =
                QStringLiteral(", (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            QString sql = single;
            sql.reserve(single.size() + row.size() * m_batchRows);
            for (int r = 1; r < m_batchRows; ++r)
                sql += row;
            Result<Statement> batch = db.prepare(sql);
            if (!batch)
                return batch.error();
            m_batch = std::move(batch.value());
        }
        return Status::success();
    }

    // Inserts COUNT rows; BIND(stmt, firstParameter, rowIndex) binds one row.
    template <typename Bind> Status insert(qint64 count, Bind bind)
    {
        qint64 r = 0;
        if (m_batchRows > 1) {
            sqlite3_stmt *stmt = m_batch.handle();
            for (; r + m_batchRows <= count; r += m_batchRows) {
                for (int k = 0; k < m_batchRows; ++k)
                    bind(stmt, 1 + k * m_columns, r + k);
                // The statement is reset before returning so it can be stepped again. Rows from
                // batches already stepped stay in the table; the caller takes them back if needed.
                if (sqlite3_step(stmt) != SQLITE_DONE) {
                    sqlite3_reset(stmt);
                    return sqliteError(m_db, m_table);
                }
                // Each reset keeps the old bindings, so every batch rebinds all of its parameters
                // before the next step.
                sqlite3_reset(stmt);
            }
        }
        sqlite3_stmt *stmt = m_single.handle();
        for (; r < count; ++r) {
            bind(stmt, 1, r);
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                sqlite3_reset(stmt);
                return sqliteError(m_db, m_table);
            }
            sqlite3_reset(stmt);
        }
        return Status::success();
    }

private:
    // The connection is kept only to read its error message when a step fails.
    sqlite3 *m_db = nullptr;
    QString m_table;
    int m_columns = 1;
    int m_batchRows = 1;
    Statement m_single;
    Statement m_batch;
};

// Binds SPAN, a byte offset and length into STRINGS, without a copy; the buffer must stay
// unchanged until the statement has been stepped and reset.
inline void bindUtf8(sqlite3_stmt *s, int i, const QByteArray &strings, Utf8Span span)
{
    sqlite3_bind_text(s, i, strings.constData() + span.offset, int(span.length), SQLITE_STATIC);
}

// Binds the whole array as text, without a copy, under the same lifetime rule as bindUtf8.
inline void bindBytes(sqlite3_stmt *s, int i, const QByteArray &text)
{
    sqlite3_bind_text(s, i, text.constData(), text.size(), SQLITE_STATIC);
}

// Byte strings numbered densely in order of first insertion, found by the
// hash the tokenising threads computed: open addressing over one key buffer,
// so a lookup touches one slot array and one key and allocates nothing.
class InternTable
{
public:
    // The slot count starts at 1024 and only ever doubles, so it stays a power of two and a hash
    // can be masked to a slot; -1 marks an empty slot.
    InternTable() : m_slots(1024, -1) {}

    // The id of [DATA, DATA + LENGTH) with HASH (utf8Hash), added when absent.
    qint64 intern(const char *data, quint32 length, quint64 hash, bool *added)
    {
        // Linear probing: the loop always ends at a match or an empty slot, because the table is
        // grown before it is more than half full.
        size_t mask = m_slots.size() - 1;
        size_t slot = size_t(hash) & mask;
        for (;;) {
            const qint64 id = m_slots[slot];
            if (id < 0)
                break;
            const Key &k = m_keys[size_t(id)];
            if (k.hash == hash && k.length == length &&
                std::memcmp(m_bytes.data() + k.offset, data, length) == 0) {
                *added = false;
                return id;
            }
            slot = (slot + 1) & mask;
        }
        // A new string's id is the count of strings before it, which keeps ids dense and in order
        // of first insertion.
        const qint64 id = qint64(m_keys.size());
        m_keys.push_back({hash, m_bytes.size(), length});
        m_bytes.append(data, length);
        m_slots[slot] = id;
        *added = true;
        // Growth happens once keys exceed half the slots. For example, the 513th key in 1024 slots
        // makes 1026 > 1024, so the table goes to 2048 slots.
        if (m_keys.size() * 2 > m_slots.size())
            grow();
        return id;
    }

    qint64 size() const { return qint64(m_keys.size()); }

    // Forgets the strings with ids from N on.
    void truncate(qint64 n)
    {
        // Keys' bytes are appended in id order, so cutting the byte buffer at the offset of key N
        // drops exactly the dropped strings. The slot array keeps its size and is refilled from
        // the keys that remain.
        if (n >= size())
            return;
        m_bytes.resize(m_keys[size_t(n)].offset);
        m_keys.resize(size_t(n));
        std::fill(m_slots.begin(), m_slots.end(), -1);
        rehash(m_slots);
    }
    // The pointer lasts only until the next intern appends to the byte buffer, which may
    // reallocate it.
    const char *data(qint64 id) const { return m_bytes.data() + m_keys[size_t(id)].offset; }
    quint32 length(qint64 id) const { return m_keys[size_t(id)].length; }

private:
    struct Key
    {
        // The stored hash lets a probe reject most non-matching keys without a memcmp, and lets
        // rehash place keys without the hash being recomputed.
        quint64 hash;
        size_t offset;
        quint32 length;
    };

    // Places every remaining id, in order, into TABLE, which must contain only empty slots.
    void rehash(std::vector<qint64> &table) const
    {
        const size_t mask = table.size() - 1;
        for (size_t id = 0; id < m_keys.size(); ++id) {
            size_t slot = size_t(m_keys[id].hash) & mask;
            while (table[slot] >= 0)
                slot = (slot + 1) & mask;
            table[slot] = qint64(id);
        }
    }

    void grow()
    {
        std::vector<qint64> table(m_slots.size() * 2, -1);
        rehash(table);
        m_slots.swap(table);
    }

    std::vector<qint64> m_slots;
    std::vector<Key> m_keys;
    std::string m_bytes;
};

// A lexicon row; its texts are in the form table (key "type\0pos\0headword")
// and the lower-case table.
struct LexiconEntry
{
    // These two lengths split the form key "type\0pos\0headword" back into its parts when the
    // lexicon is written.
    quint32 typeLength = 0;
    quint32 posLength = 0;
    // The index of this entry's lower-case form in the lowers table and in lowerRanges.
    qint64 lowerId = 0;
    qint64 freq = 0;
    qint64 range = 0;
    qint64 lastDoc = -1; // the last document that counted in its range
};

// The range of a lower-case form over documents. It uses the same lastDoc rule as LexiconEntry, so
// a document counts once however many forms share that lower case.
struct LowerEntry
{
    qint64 range = 0;
    qint64 lastDoc = -1;
};

} // namespace

class CorpusWriter::Impl
{
public:
    // Not owned; the corpus creator's connection, which must outlive the writer.
    SqliteDb *db = nullptr;
    bool fullText = false;
    bool tokenTextIsType = true;
    int batchSize = 1;
    // Index building: those kept up by the inserts are made; the type_id
    // ones are made once the rows are in.
    bool typeIdIndexes = false;
    BatchInserter corpus, docs, lexicon, fulltext, offsets;
    double writingSeconds = 0.0;

    // The corpus id of the next row, and with it the next row's rowid minus 1.
    qint64 nextRowId = 0;
    // The number of documents kept so far, which is also the doc_id the document at hand will
    // take.
    qint64 fileCount = 0;
    qint64 tokenCount = 0;
    InternTable forms;                 // form key -> type_id
    std::vector<LexiconEntry> entries; // by type_id
    InternTable lowers;                // type_lc -> its id
    std::vector<LowerEntry> lowerRanges;
    // Token text -> the last document that counted it; only when token texts
    // are not the forms.
    QHash<QByteArray, qint64> tokenTexts;
    // A value of -1 marks a blank form, which has no lexicon id.
    std::vector<qint64> localIds; // form index -> type_id, per piece
    std::vector<qint64> lexIds;   // row -> doc_lex_token_id, per piece

    // The document at hand.
    qint64 docFirstRowId = 0;
    // Rows, blank ones included, of the document at hand. They number its token_id values across
    // pieces.
    qint64 docRows = 0;
    // Non-blank rows of the document at hand, and the counter for doc_lex_token_id.
    qint64 docTokens = 0;
    qint64 docTypes = 0;
    // Filled only for a document that comes in several pieces; a single-piece document's text is
    // bound straight from that piece.
    QByteArray docFullText;

    // State at the last mark().
    struct Mark
    {
        // For the interned strings only their counts are kept, because InternTable can truncate
        // back to them. The counts vectors and the token-text map change in place, so they are
        // copied whole.
        qint64 nextRowId = 0, fileCount = 0, tokenCount = 0, forms = 0, lowers = 0;
        std::vector<LexiconEntry> entries;
        std::vector<LowerEntry> lowerRanges;
        QHash<QByteArray, qint64> tokenTexts;
    } marked;

    // Deletes the rows from corpus id FIRST_ROW_ID and doc_id FIRST_DOC_ID on.
    Status deleteFrom(qint64 firstRowId, qint64 firstDocId);
};

// Each statement is prepared anew, since this runs only when a document or an input is dropped. A
// failure stops at the first statement that fails; deletes already done are not rolled back here.
Status CorpusWriter::Impl::deleteFrom(qint64 firstRowId, qint64 firstDocId)
{
    struct Target
    {
        const char *sql;
        qint64 after;
    };
    std::vector<Target> targets = {{"DELETE FROM corpus WHERE rowid > ?", firstRowId},
                                   {"DELETE FROM docs WHERE rowid > ?", firstDocId}};
    if (fullText) {
        targets.push_back({"DELETE FROM doc_token_offsets WHERE rowid > ?", firstRowId});
        // docs_fulltext is matched on doc_id itself rather than on rowid.
        targets.push_back({"DELETE FROM docs_fulltext WHERE doc_id >= ?", firstDocId});
    }
    for (const Target &t : targets) {
        Result<Statement> st = db->prepare(QString::fromLatin1(t.sql));
        if (!st)
            return st.error();
        st->bind(1, int64_t(t.after));
        if (st->step() != Statement::Step::Done)
            return sqliteError(db->handle(), QStringLiteral("the corpus"));
    }
    return Status::success();
}

CorpusWriter::CorpusWriter(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
CorpusWriter::~CorpusWriter() = default;

// The docs and docs_fulltext inserters use one row per batch, because each document gives only one
// row to each. Each prepare runs only if the ones before it succeeded.
Result<std::unique_ptr<CorpusWriter>> CorpusWriter::prepare(SqliteDb &db, bool fullText,
                                                            bool tokenTextIsType, int batchSize,
                                                            bool buildIndexes, bool typeIdIndexes)
{
    auto impl = std::make_unique<Impl>();
    impl->db = &db;
    impl->fullText = fullText;
    impl->tokenTextIsType = tokenTextIsType;
    impl->batchSize = std::max(1, batchSize);
    // The indexes that inserts keep up are made before any statement is prepared. typeIdIndexes
    // stays false unless indexes are built, so finishRows then makes nothing.
    if (buildIndexes) {
        if (Status made = makeIndexesKeptUpByInserts(db); !made)
            return made.error();
        impl->typeIdIndexes = typeIdIndexes;
    }
    Status st = impl->corpus.prepare(db, schema::kCorpus, schema::corpusColumns(), impl->batchSize);
    if (st)
        st = impl->docs.prepare(db, schema::kDocs, schema::docsColumns(), 1);
    if (st)
        st = impl->lexicon.prepare(db, schema::kLexicon, schema::lexiconColumns(), impl->batchSize);
    if (st && fullText)
        st = impl->fulltext.prepare(db, schema::kDocsFulltext, schema::docsFulltextColumns(), 1);
    if (st && fullText)
        st = impl->offsets.prepare(db, schema::kDocTokenOffsets, schema::docTokenOffsetsColumns(),
                                   impl->batchSize);
    if (!st)
        return st.error();
    return std::unique_ptr<CorpusWriter>(new CorpusWriter(std::move(impl)));
}

Result<bool> CorpusWriter::addPiece(const DocumentTokens &piece, const QString &docFileName)
{
    Impl &w = *d;
    // The destructor adds the elapsed time on every return path, errors included.
    struct Clock
    {
        double &total;
        Stopwatch watch;
        ~Clock() { total += watch.seconds(); }
    } clock{w.writingSeconds, {}};
    const QByteArray &strings = piece.strings;
    // A document's id is claimed only when its docs row is written (fileCount is incremented
    // then), so a dropped document leaves its id to the next one.
    const qint64 docId = w.fileCount;
    // Per-document state is reset only at a document's first piece; later pieces carry it on.
    if (piece.startsDocument) {
        w.docFirstRowId = w.nextRowId;
        w.docRows = 0;
        w.docTokens = 0;
        w.docTypes = 0;
        w.docFullText.clear();
    }

    // Lexicon ids: forms are in order of first occurrence, so new triples
    // take the next ids in the order they first occur in the document.
    w.localIds.assign(piece.forms.size(), -1);
    for (size_t i = 0; i < piece.forms.size(); ++i) {
        const DocumentTokens::Form &f = piece.forms[i];
        if (f.blank)
            continue;
        bool added = false;
        const qint64 id =
            w.forms.intern(strings.constData() + f.key.offset, f.key.length, f.keyHash, &added);
        w.localIds[i] = id;
        if (!added)
            continue;
        LexiconEntry entry;
        entry.typeLength = f.type.length;
        entry.posLength = f.pos.length;
        // The same added flag is reused, now for the lower-case string. Its entry in lowerRanges
        // is added only when the string is new, so lower ids index lowerRanges.
        entry.lowerId = w.lowers.intern(strings.constData() + f.type_lc.offset, f.type_lc.length,
                                        f.lowerHash, &added);
        if (added)
            w.lowerRanges.emplace_back();
        // A new form's id is entries.size() at that moment, so entries stays indexed by type_id.
        w.entries.push_back(entry);
    }

    // corpus rows; doc_lex_token_id runs on over the document's pieces.
    const qint64 firstRowId = w.nextRowId;
    // token_id counts every row, and doc_lex_token_id counts only non-blank ones. For example,
    // rows blank, word, word get token_id 0, 1, 2 and doc_lex_token_id NULL, 0, 1.
    const qint64 firstTokenId = w.docRows;
    w.lexIds.assign(piece.rows.size(), -1);
    for (size_t r = 0; r < piece.rows.size(); ++r) {
        if (!piece.forms[size_t(piece.rows[r].form)].blank)
            w.lexIds[r] = w.docTokens++;
    }
    // Ten values per row, in column order: id, doc_id, token_id, doc_lex_token_id, type_id, then
    // five texts. Blank rows get NULL for the two lexicon ids.
    Status st = w.corpus.insert(qint64(piece.rows.size()), [&](sqlite3_stmt *s, int p, qint64 r) {
        const DocumentTokens::Row &row = piece.rows[size_t(r)];
        const DocumentTokens::Form &f = piece.forms[size_t(row.form)];
        sqlite3_bind_int64(s, p, firstRowId + r);
        sqlite3_bind_int64(s, p + 1, docId);
        sqlite3_bind_int64(s, p + 2, firstTokenId + r);
        if (f.blank) {
            sqlite3_bind_null(s, p + 3);
            sqlite3_bind_null(s, p + 4);
        } else {
            sqlite3_bind_int64(s, p + 3, w.lexIds[size_t(r)]);
            sqlite3_bind_int64(s, p + 4, w.localIds[size_t(row.form)]);
        }
        bindUtf8(s, p + 5, strings, f.type);
        bindUtf8(s, p + 6, strings, f.type_lc);
        bindUtf8(s, p + 7, strings, row.type_ws);
        bindUtf8(s, p + 8, strings, f.pos);
        bindUtf8(s, p + 9, strings, f.headword);
    });
    if (!st)
        return st.error();
    if (w.fullText) {
        st = w.offsets.insert(qint64(piece.rows.size()), [&](sqlite3_stmt *s, int p, qint64 r) {
            const DocumentTokens::Row &row = piece.rows[size_t(r)];
            sqlite3_bind_int64(s, p, docId);
            sqlite3_bind_int64(s, p + 1, firstTokenId + r);
            sqlite3_bind_int64(s, p + 2, row.char_start);
            sqlite3_bind_int64(s, p + 3, row.char_end_excl);
        });
        if (!st)
            return st.error();
        // A document in one piece is not copied here; its text is bound from the piece when the
        // document ends.
        if (!(piece.startsDocument && piece.endsDocument))
            w.docFullText.append(piece.fullText);
    }
    // Counters advance only after every insert of the piece has succeeded. On an earlier error
    // they stay put, while rows already stepped remain in the table.
    w.nextRowId += qint64(piece.rows.size());
    w.docRows += qint64(piece.rows.size());

    // Merge the piece's counts now that its rows are written.
    for (size_t i = 0; i < piece.forms.size(); ++i) {
        const DocumentTokens::Form &f = piece.forms[i];
        if (f.blank)
            continue;
        LexiconEntry &entry = w.entries[size_t(w.localIds[i])];
        entry.freq += f.freq;
        // lastDoc keeps a document from being counted twice across its pieces. For example, a form
        // in two pieces of document 7: the first piece sets lastDoc to 7 and raises range to 1,
        // and the second piece changes nothing.
        if (entry.lastDoc != docId) {
            entry.lastDoc = docId;
            ++entry.range;
            if (w.tokenTextIsType)
                ++w.docTypes;
        }
        LowerEntry &lower = w.lowerRanges[size_t(entry.lowerId)];
        if (lower.lastDoc != docId) {
            lower.lastDoc = docId;
            ++lower.range;
        }
    }
    if (!w.tokenTextIsType) {
        for (const Utf8Span &t : piece.tokenTexts) {
            // A text not yet in the map is inserted with 0, so the map's size is the number of
            // distinct token texts that counts() reports.
            qint64 &last = w.tokenTexts[piece.bytes(t)];
            if (last != docId + 1) { // stored + 1, so that 0 is "never"
                last = docId + 1;
                ++w.docTypes;
            }
        }
    }
    // The piece's own token_count is added, not its row count.
    w.tokenCount += piece.token_count;
    if (!piece.endsDocument)
        return false;

    // The docs row was never written, so passing docId as the first doc_id only removes this
    // document's corpus and offset rows. Rewinding nextRowId lets the next document reuse those
    // ids.
    if (w.docTokens == 0) {
        // Only blank rows (of earlier pieces too): no document.
        st = w.deleteFrom(w.docFirstRowId, docId);
        if (!st)
            return st.error();
        w.nextRowId = w.docFirstRowId;
        return false;
    }
    const QByteArray name = docFileName.toUtf8();
    st = w.docs.insert(1, [&](sqlite3_stmt *s, int p, qint64) {
        sqlite3_bind_int64(s, p, docId);
        bindBytes(s, p + 1, name);
        sqlite3_bind_int64(s, p + 2, w.docTypes);
        sqlite3_bind_int64(s, p + 3, w.docTokens);
        sqlite3_bind_int64(s, p + 4, w.docFirstRowId);
        // The document's last corpus id; its rows run from docFirstRowId up to this value.
        sqlite3_bind_int64(s, p + 5, w.nextRowId - 1);
    });
    if (!st)
        return st.error();
    ++w.fileCount;

    if (w.fullText) {
        // A document that both starts and ends in this piece takes its text from the piece,
        // because nothing was appended to docFullText for it.
        const QByteArray &text = piece.startsDocument ? piece.fullText : w.docFullText;
        st = w.fulltext.insert(1, [&](sqlite3_stmt *s, int p, qint64) {
            sqlite3_bind_int64(s, p, docId);
            bindBytes(s, p + 1, text);
        });
        // The buffer is cleared and its memory freed before the status is checked, so a failed
        // insert does not keep a large text alive.
        w.docFullText.clear();
        w.docFullText.squeeze();
        if (!st)
            return st.error();
    }
    return true;
}

// Copies all lexicon counts and the token-text map, so the cost grows with the vocabulary.
void CorpusWriter::mark()
{
    Impl &w = *d;
    w.marked.nextRowId = w.nextRowId;
    w.marked.fileCount = w.fileCount;
    w.marked.tokenCount = w.tokenCount;
    w.marked.forms = w.forms.size();
    w.marked.lowers = w.lowers.size();
    w.marked.entries = w.entries;
    w.marked.lowerRanges = w.lowerRanges;
    w.marked.tokenTexts = w.tokenTexts;
}

// Rows are deleted first; if that fails, the in-memory state is left as it was.
Status CorpusWriter::discardSinceMark()
{
    Impl &w = *d;
    const Status st = w.deleteFrom(w.marked.nextRowId, w.marked.fileCount);
    if (!st)
        return st;
    w.nextRowId = w.marked.nextRowId;
    w.fileCount = w.marked.fileCount;
    w.tokenCount = w.marked.tokenCount;
    w.forms.truncate(w.marked.forms);
    w.lowers.truncate(w.marked.lowers);
    w.entries = std::move(w.marked.entries);
    w.lowerRanges = std::move(w.marked.lowerRanges);
    w.tokenTexts = std::move(w.marked.tokenTexts);
    // The mark is emptied after its copies are moved out, so mark() must be called again before
    // another discard.
    w.marked = Impl::Mark();
    w.docFullText.clear();
    return Status::success();
}

Status CorpusWriter::finishRows(QVector<QPair<QString, double>> *indexSeconds)
{
    Impl &w = *d;
    // No corpus row follows: its statements go before the schema changes.
    w.corpus = BatchInserter();
    if (!w.typeIdIndexes)
        return Status::success();
    return makeTypeIdIndexes(*w.db, indexSeconds);
}

double CorpusWriter::writingSeconds() const
{
    return d->writingSeconds;
}

Status CorpusWriter::writeLexicon()
{
    Impl &w = *d;
    // One id indexes both entries and the forms table, because both were filled in the same order.
    // For example, with type "run" (3 bytes) and pos "VB" (2 bytes), the key "run\0VB\0run" has
    // length 10. pos starts at 3 + 1 = 4, and the headword at 3 + 1 + 2 + 1 = 7 with length 10 - 7
    // = 3.
    return w.lexicon.insert(qint64(w.entries.size()), [&](sqlite3_stmt *s, int p, qint64 id) {
        const LexiconEntry &e = w.entries[size_t(id)];
        const char *key = w.forms.data(id);
        const quint32 keyLength = w.forms.length(id);
        const quint32 headwordOffset = e.typeLength + 1 + e.posLength + 1;
        sqlite3_bind_int64(s, p, id);
        sqlite3_bind_text(s, p + 1, key, int(e.typeLength), SQLITE_STATIC);
        sqlite3_bind_text(s, p + 2, w.lowers.data(e.lowerId), int(w.lowers.length(e.lowerId)),
                          SQLITE_STATIC);
        sqlite3_bind_text(s, p + 3, key + e.typeLength + 1, int(e.posLength), SQLITE_STATIC);
        sqlite3_bind_text(s, p + 4, key + headwordOffset, int(keyLength - headwordOffset),
                          SQLITE_STATIC);
        sqlite3_bind_int64(s, p + 5, e.freq);
        sqlite3_bind_int64(s, p + 6, e.range);
        // The last value is the range of the entry's lower-case form, taken from lowerRanges.
        sqlite3_bind_int64(s, p + 7, w.lowerRanges[size_t(e.lowerId)].range);
    });
}

CorpusCounts CorpusWriter::counts() const
{
    CorpusCounts c;
    c.file_count = d->fileCount;
    c.token_count = d->tokenCount;
    // With token texts that are the forms, types are the lexicon entries; otherwise they are the
    // distinct token texts seen.
    c.type_count = d->tokenTextIsType ? qint64(d->entries.size()) : qint64(d->tokenTexts.size());
    return c;
}

Result<WrittenInput> writeInput(InputTokenizerPool &pool, int index, CorpusWriter &writer,
                                HeldRows &held,
                                const std::function<QString(qint64 docId)> &documentName)
{
    WrittenInput out;
    std::optional<Error> failure;
    bool marked = false;
    // The callback runs once per batch of the input. Returning false from it asks the pool to stop
    // giving batches.
    const bool taken = pool.take(index, [&](InputTokens &&batch) {
        // The row count is read before the batch is written, so the full amount is released
        // whatever happens below.
        const qint64 rows = batch.rowCount();
        try {
            // An input that comes in several batches may fail after some of
            // them are written: mark where it started.
            if (!batch.complete && !marked) {
                writer.mark();
                marked = true;
            }
            // The error and warning are recorded, and the pieces of that same batch are still
            // written below.
            if (!batch.fileError.isEmpty()) {
                out.fileError = batch.fileError;
                out.outOfMemory = batch.outOfMemory;
            }
            if (!batch.fileWarning.isEmpty())
                out.fileWarning = batch.fileWarning;
            for (const DocumentTokens &piece : batch.pieces) {
                // The current file_count is the doc_id that addPiece will give a document ending
                // in this piece.
                const qint64 docId = writer.counts().file_count;
                const Result<bool> kept = writer.addPiece(piece, documentName(docId));
                if (!kept) {
                    failure = kept.error();
                    break;
                }
                if (kept.value())
                    out.documents.push_back(docId);
            }
        } catch (const std::bad_alloc &) {
            out.outOfMemory = true;
            out.fileError = kOutOfMemory;
        }
        // Rows are released on every path, so the held count falls even when writing fails.
        held.release(rows);
        return !failure && !out.outOfMemory;
    });
    // A database error is reported first; running out of memory comes next and returns without
    // taking back rows.
    if (failure)
        return *failure;
    if (out.outOfMemory)
        return out;
    if (!taken)
        return makeError(QStringLiteral("The tokenising of an input stopped."));
    // With a file error no document of the input is reported as written. Its rows are taken back
    // only when a mark was made.
    if (!out.fileError.isEmpty()) {
        out.documents.clear();
        if (marked) {
            const Status st = writer.discardSinceMark();
            if (!st)
                return st.error();
        }
    }
    return out;
}

} // namespace lexmera
