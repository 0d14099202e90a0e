// Writer of a raw-files build. Texts are bound straight from the pieces'
// UTF-8 buffers (SQLITE_STATIC: each buffer outlives the statements that
// read it, because every piece's rows are stepped before the next piece is
// taken). A full batch goes through one multi-row INSERT; the remainder of a
// piece through the one-row statement. Rows written for a document or an
// input that is then dropped are deleted by rowid: the build's tables start
// empty and only ever lose their last rows, so a `corpus` or
// `doc_token_offsets` row's rowid is its `id` + 1 and a `docs` row's its
// `doc_id` + 1.
#include "corpus/corpus_creator_writer.h"

#include "base/file_write.h"
#include "base/stopwatch.h"
#include "corpus/corpus_creator_indexes.h"
#include "corpus/schema.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
    // Inserts into TABLE (named WHAT in messages) over COLUMNS.
    Status prepare(SqliteDb &db, const QString &table,
                   const std::vector<schema::ColumnDef> &columns, int batchSize,
                   const QString &what = QString())
    {
        return prepareSql(db, what.isEmpty() ? table : what,
                          schema::insertSql(table.toLatin1().constData(), columns),
                          int(columns.size()), batchSize);
    }

    // SINGLE is the one-row INSERT of COLUMNS values, named WHAT in messages.
    Status prepareSql(SqliteDb &db, const QString &what, const QString &single, int columns,
                      int batchSize)
    {
        m_db = db.handle();
        m_table = what;
        m_columns = columns;
        m_batchRows = std::max(1, std::min(batchSize, kMaxParameters / m_columns));
        Result<Statement> one = db.prepare(single);
        if (!one)
            return one.error();
        m_single = std::move(one.value());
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
                if (sqlite3_step(stmt) != SQLITE_DONE) {
                    sqlite3_reset(stmt);
                    return sqliteError(m_db, m_table);
                }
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
    sqlite3 *m_db = nullptr;
    QString m_table;
    int m_columns = 1;
    int m_batchRows = 1;
    Statement m_single;
    Statement m_batch;
};

inline void bindUtf8(sqlite3_stmt *s, int i, const QByteArray &strings, Utf8Span span)
{
    sqlite3_bind_text(s, i, strings.constData() + span.offset, int(span.length), SQLITE_STATIC);
}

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
    InternTable() : m_slots(1024, -1) {}

    // The id of [DATA, DATA + LENGTH) with HASH (utf8Hash), added when absent.
    qint64 intern(const char *data, quint32 length, quint64 hash, bool *added)
    {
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
        const qint64 id = qint64(m_keys.size());
        m_keys.push_back({hash, m_bytes.size(), length});
        m_bytes.append(data, length);
        m_slots[slot] = id;
        *added = true;
        if (m_keys.size() * 2 > m_slots.size())
            grow();
        return id;
    }

    qint64 size() const { return qint64(m_keys.size()); }

    // Forgets the strings with ids from N on.
    void truncate(qint64 n)
    {
        if (n >= size())
            return;
        m_bytes.resize(m_keys[size_t(n)].offset);
        m_keys.resize(size_t(n));
        std::fill(m_slots.begin(), m_slots.end(), -1);
        rehash(m_slots);
    }
    const char *data(qint64 id) const { return m_bytes.data() + m_keys[size_t(id)].offset; }
    quint32 length(qint64 id) const { return m_keys[size_t(id)].length; }

private:
    struct Key
    {
        quint64 hash;
        size_t offset;
        quint32 length;
    };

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
    quint32 typeLength = 0;
    quint32 posLength = 0;
    qint64 lowerId = 0;
    qint64 freq = 0;
    qint64 range = 0;
    qint64 lastDoc = -1; // the last document that counted in its range
};

struct LowerEntry
{
    qint64 range = 0;
    qint64 lastDoc = -1;
};

// The type id of every row written, in row order (kBlankRow for a blank
// row): what the `type_id` indexes are filled from. It goes to a temporary
// file that the system deletes when it is closed (or the program ends), so
// the build's memory does not grow with the corpus (4 bytes a row); it is
// read back in order. A corpus cannot hold 2^32 - 1 types.
class RowTypeIds
{
public:
    static constexpr quint32 kBlankRow = 0xFFFFFFFFu;

    RowTypeIds() = default;
    RowTypeIds(const RowTypeIds &) = delete;
    RowTypeIds &operator=(const RowTypeIds &) = delete;
    ~RowTypeIds() { close(); }

    Status open()
    {
        close();
        m_file = std::tmpfile();
        if (!m_file)
            return failure(writeErrorText(errno));
        return Status::success();
    }
    void close()
    {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        m_buffer.clear();
        m_written = 0;
        m_error = 0;
    }

    void push(quint32 typeId)
    {
        m_buffer.push_back(typeId);
        if (m_buffer.size() == kChunk)
            flush();
    }
    qint64 size() const { return m_written + qint64(m_buffer.size()); }
    // Forgets the rows from ROWS on.
    void truncate(qint64 rows)
    {
        if (rows >= m_written) {
            m_buffer.resize(size_t(std::min(size(), rows) - m_written));
            return;
        }
        m_buffer.clear();
        errno = 0;
        if (std::fflush(m_file) != 0 || ftruncate(fileno(m_file), off_t(rows) * 4) != 0 ||
            std::fseek(m_file, 0, SEEK_END) != 0)
            keepError();
        m_written = rows;
    }

    // Calls FN(row, typeId) for every row, in order. Fails when the file
    // could not be written or read.
    template <typename Fn> Status forEach(Fn fn)
    {
        flush();
        errno = 0;
        if (!m_error && (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0))
            keepError();
        if (m_error)
            return failure(writeErrorText(m_error));
        std::vector<quint32> chunk(kChunk);
        for (qint64 row = 0; row < m_written;) {
            const size_t want = size_t(std::min<qint64>(qint64(kChunk), m_written - row));
            if (std::fread(chunk.data(), sizeof(quint32), want, m_file) != want)
                return failure(QStringLiteral("read error"));
            for (size_t i = 0; i < want; ++i)
                fn(row + qint64(i), chunk[i]);
            row += qint64(want);
        }
        if (std::fseek(m_file, 0, SEEK_END) != 0)
            return failure(QStringLiteral("seek error"));
        return Status::success();
    }

private:
    static constexpr size_t kChunk = size_t(1) << 16;

    void flush()
    {
        if (m_buffer.empty())
            return;
        errno = 0;
        if (std::fwrite(m_buffer.data(), sizeof(quint32), m_buffer.size(), m_file) !=
            m_buffer.size())
            keepError();
        m_written += qint64(m_buffer.size());
        m_buffer.clear();
    }
    void keepError()
    {
        if (!m_error)
            m_error = errno ? errno : EIO;
    }
    static Error failure(const QString &why)
    {
        return makeError(
            QStringLiteral("Could not write corpus."),
            QStringLiteral("The row type ids could not be kept in a temporary file: ") + why);
    }

    std::FILE *m_file = nullptr;
    std::vector<quint32> m_buffer;
    qint64 m_written = 0;
    int m_error = 0; // the first failure's errno
};

} // namespace

class CorpusWriter::Impl
{
public:
    SqliteDb *db = nullptr;
    bool fullText = false;
    bool tokenTextIsType = true;
    int batchSize = 1;
    CorpusIndexPlan indexes;
    BatchInserter corpus, docs, lexicon, fulltext, offsets;
    RowTypeIds rowTypes; // only while indexes has type_id indexes to fill
    double writingSeconds = 0.0;

    qint64 nextRowId = 0;
    qint64 fileCount = 0;
    qint64 tokenCount = 0;
    InternTable forms;                 // form key -> type_id
    std::vector<LexiconEntry> entries; // by type_id
    InternTable lowers;                // type_lc -> its id
    std::vector<LowerEntry> lowerRanges;
    // Token text -> the last document that counted it; only when token texts
    // are not the forms.
    QHash<QByteArray, qint64> tokenTexts;
    std::vector<qint64> localIds; // form index -> type_id, per piece
    std::vector<qint64> lexIds;   // row -> doc_lex_token_id, per piece

    // The document at hand.
    qint64 docFirstRowId = 0;
    qint64 docRows = 0;
    qint64 docTokens = 0;
    qint64 docTypes = 0;
    QByteArray docFullText;

    // State at the last mark().
    struct Mark
    {
        qint64 nextRowId = 0, fileCount = 0, tokenCount = 0, forms = 0, lowers = 0;
        std::vector<LexiconEntry> entries;
        std::vector<LowerEntry> lowerRanges;
        QHash<QByteArray, qint64> tokenTexts;
    } marked;

    // Deletes the rows from corpus id FIRST_ROW_ID and doc_id FIRST_DOC_ID on.
    Status deleteFrom(qint64 firstRowId, qint64 firstDocId);
    // Fills the indexes led by type_id from rowTypes, in key order, adding
    // each one's name and seconds to INDEX_SECONDS.
    Status fillTypeIdIndexes(QVector<QPair<QString, double>> *indexSeconds);
};

Status CorpusWriter::Impl::deleteFrom(qint64 firstRowId, qint64 firstDocId)
{
    struct Target
    {
        QString sql;
        qint64 after;
    };
    std::vector<Target> targets = {
        {QStringLiteral("DELETE FROM %1 WHERE rowid > ?")
             .arg(quoteIdentifier(indexes.corpusTable())),
         firstRowId},
        {QStringLiteral("DELETE FROM docs WHERE rowid > ?"), firstDocId}};
    if (fullText) {
        targets.push_back(
            {QStringLiteral("DELETE FROM doc_token_offsets WHERE rowid > ?"), firstRowId});
        targets.push_back(
            {QStringLiteral("DELETE FROM docs_fulltext WHERE doc_id >= ?"), firstDocId});
    }
    for (const Target &t : targets) {
        Result<Statement> st = db->prepare(t.sql);
        if (!st)
            return st.error();
        st->bind(1, int64_t(t.after));
        if (st->step() != Statement::Step::Done)
            return sqliteError(db->handle(), QStringLiteral("the corpus"));
    }
    if (!indexes.typeIdIndexes().empty())
        rowTypes.truncate(firstRowId);
    return Status::success();
}

Status CorpusWriter::Impl::fillTypeIdIndexes(QVector<QPair<QString, double>> *indexSeconds)
{
    // Index order is the type id with the blank rows' null first, then the
    // rowid: bucket 0 holds the blank rows, bucket t + 1 the rows of type t.
    // The rows of a run of buckets are gathered in one pass over rowTypes and
    // appended to each index in order. A run holds an eighth of the corpus
    // (at least a million rows, at most four million), so its buffer stays
    // small and the passes few.
    const std::vector<TypeIdIndexFill> &fills = indexes.typeIdIndexes();
    const qint64 rows = rowTypes.size();
    const qint64 buckets = qint64(entries.size()) + 1;
    const auto bucketOf = [](quint32 t) {
        return t == RowTypeIds::kBlankRow ? qint64(0) : qint64(t) + 1;
    };
    std::vector<qint64> start(size_t(buckets + 1), 0);
    Status st = rowTypes.forEach([&](qint64, quint32 t) { ++start[size_t(bucketOf(t) + 1)]; });
    if (!st)
        return st;
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];

    std::vector<BatchInserter> inserts(fills.size());
    for (size_t i = 0; i < fills.size(); ++i) {
        QStringList marks;
        for (int c = 0; c <= fills[i].keyColumns; ++c)
            marks << QStringLiteral("?");
        st = inserts[i].prepareSql(
            *db, fills[i].index,
            QStringLiteral("INSERT INTO %1 VALUES (%2)")
                .arg(quoteIdentifier(fills[i].standIn), marks.join(QStringLiteral(", "))),
            fills[i].keyColumns + 1, batchSize);
        if (!st)
            return st;
        indexSeconds->append({fills[i].index, 0.0});
    }
    const qint64 runRows = std::clamp<qint64>(rows / 8, qint64(1) << 20, qint64(1) << 22);
    std::vector<qint64> run, next;
    for (qint64 first = 0; first < buckets;) {
        qint64 last = first + 1; // the run is buckets [first, last)
        while (last < buckets && start[size_t(last + 1)] - start[size_t(first)] <= runRows)
            ++last;
        const qint64 base = start[size_t(first)];
        run.resize(size_t(start[size_t(last)] - base));
        next.assign(start.begin() + first, start.begin() + last);
        st = rowTypes.forEach([&](qint64 row, quint32 t) {
            const qint64 b = bucketOf(t);
            if (b >= first && b < last)
                run[size_t(next[size_t(b - first)]++ - base)] = row;
        });
        if (!st)
            return st;
        for (size_t i = 0; i < fills.size(); ++i) {
            const Stopwatch clock;
            const int keys = fills[i].keyColumns;
            qint64 bucket = first;
            st = inserts[i].insert(qint64(run.size()), [&](sqlite3_stmt *s, int p, qint64 at) {
                while (start[size_t(bucket + 1)] - base <= at)
                    ++bucket;
                const qint64 row = run[size_t(at)];
                if (bucket == 0)
                    sqlite3_bind_null(s, p);
                else
                    sqlite3_bind_int64(s, p, bucket - 1);
                if (keys > 1)
                    sqlite3_bind_int64(s, p + 1, row);    // id
                sqlite3_bind_int64(s, p + keys, row + 1); // rowid = id + 1
            });
            (*indexSeconds)[int(i)].second += clock.seconds();
            if (!st)
                return st;
        }
        first = last;
    }
    return Status::success();
}

CorpusWriter::CorpusWriter(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
CorpusWriter::~CorpusWriter() = default;

Result<std::unique_ptr<CorpusWriter>> CorpusWriter::prepare(SqliteDb &db, bool fullText,
                                                            bool tokenTextIsType, int batchSize,
                                                            bool buildIndexes, bool typeIdIndexes)
{
    auto impl = std::make_unique<Impl>();
    impl->db = &db;
    impl->fullText = fullText;
    impl->tokenTextIsType = tokenTextIsType;
    impl->batchSize = std::max(1, batchSize);
    if (buildIndexes) {
        Result<CorpusIndexPlan> plan = CorpusIndexPlan::begin(db, typeIdIndexes);
        if (!plan)
            return plan.error();
        impl->indexes = std::move(plan.value());
        if (!impl->indexes.typeIdIndexes().empty()) {
            if (Status opened = impl->rowTypes.open(); !opened)
                return opened.error();
        }
    }
    Status st = impl->corpus.prepare(db, impl->indexes.corpusTable(), schema::corpusColumns(),
                                     impl->batchSize, QLatin1String(schema::kCorpus));
    if (st)
        st = impl->docs.prepare(db, QLatin1String(schema::kDocs), schema::docsColumns(), 1);
    if (st)
        st = impl->lexicon.prepare(db, QLatin1String(schema::kLexicon), schema::lexiconColumns(),
                                   impl->batchSize);
    if (st && fullText)
        st = impl->fulltext.prepare(db, QLatin1String(schema::kDocsFulltext),
                                    schema::docsFulltextColumns(), 1);
    if (st && fullText)
        st = impl->offsets.prepare(db, QLatin1String(schema::kDocTokenOffsets),
                                   schema::docTokenOffsetsColumns(), impl->batchSize);
    if (!st)
        return st.error();
    return std::unique_ptr<CorpusWriter>(new CorpusWriter(std::move(impl)));
}

Result<bool> CorpusWriter::addPiece(const DocumentTokens &piece, const QString &docFileName)
{
    Impl &w = *d;
    struct Clock
    {
        double &total;
        Stopwatch watch;
        ~Clock() { total += watch.seconds(); }
    } clock{w.writingSeconds, {}};
    const QByteArray &strings = piece.strings;
    const qint64 docId = w.fileCount;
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
        entry.lowerId = w.lowers.intern(strings.constData() + f.type_lc.offset, f.type_lc.length,
                                        f.lowerHash, &added);
        if (added)
            w.lowerRanges.emplace_back();
        w.entries.push_back(entry);
    }

    // corpus rows; doc_lex_token_id runs on over the document's pieces.
    const qint64 firstRowId = w.nextRowId;
    const qint64 firstTokenId = w.docRows;
    w.lexIds.assign(piece.rows.size(), -1);
    for (size_t r = 0; r < piece.rows.size(); ++r) {
        if (!piece.forms[size_t(piece.rows[r].form)].blank)
            w.lexIds[r] = w.docTokens++;
    }
    if (!w.indexes.typeIdIndexes().empty()) {
        for (const DocumentTokens::Row &row : piece.rows) {
            const qint64 id = w.localIds[size_t(row.form)];
            w.rowTypes.push(id < 0 ? RowTypeIds::kBlankRow : quint32(id));
        }
    }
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
        if (!(piece.startsDocument && piece.endsDocument))
            w.docFullText.append(piece.fullText);
    }
    w.nextRowId += qint64(piece.rows.size());
    w.docRows += qint64(piece.rows.size());

    // Merge the piece's counts now that its rows are written.
    for (size_t i = 0; i < piece.forms.size(); ++i) {
        const DocumentTokens::Form &f = piece.forms[i];
        if (f.blank)
            continue;
        LexiconEntry &entry = w.entries[size_t(w.localIds[i])];
        entry.freq += f.freq;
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
            qint64 &last = w.tokenTexts[piece.bytes(t)];
            if (last != docId + 1) { // stored + 1, so that 0 is "never"
                last = docId + 1;
                ++w.docTypes;
            }
        }
    }
    w.tokenCount += piece.token_count;
    if (!piece.endsDocument)
        return false;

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
        sqlite3_bind_int64(s, p + 5, w.nextRowId - 1);
    });
    if (!st)
        return st.error();
    ++w.fileCount;

    if (w.fullText) {
        const QByteArray &text = piece.startsDocument ? piece.fullText : w.docFullText;
        st = w.fulltext.insert(1, [&](sqlite3_stmt *s, int p, qint64) {
            sqlite3_bind_int64(s, p, docId);
            bindBytes(s, p + 1, text);
        });
        w.docFullText.clear();
        w.docFullText.squeeze();
        if (!st)
            return st.error();
    }
    return true;
}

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
    w.marked = Impl::Mark();
    w.docFullText.clear();
    return Status::success();
}

Status CorpusWriter::finishRows(QVector<QPair<QString, double>> *indexSeconds)
{
    Impl &w = *d;
    // Nothing is prepared on the stand-ins once they are gone.
    w.corpus = BatchInserter();
    Status st = Status::success();
    const std::vector<TypeIdIndexFill> fills = w.indexes.typeIdIndexes();
    if (!fills.empty()) {
        // The entries carry rowid = id + 1, which holds for rows appended to
        // an empty table and only ever taken back from its end.
        const Result<QVariant> last =
            w.db->scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1")
                             .arg(quoteIdentifier(w.indexes.corpusTable())));
        if (!last)
            st = last.error();
        else if (last->toLongLong() != w.rowTypes.size())
            st = makeError(QStringLiteral("Could not write corpus."),
                           QStringLiteral("The corpus rows are not numbered from 1 without gaps."));
    }
    QVector<QPair<QString, double>> seconds;
    if (st && !fills.empty())
        st = w.fillTypeIdIndexes(&seconds);
    if (indexSeconds)
        *indexSeconds += seconds;
    w.rowTypes.close();
    w.indexes.end(*w.db);
    return st;
}

double CorpusWriter::writingSeconds() const
{
    return d->writingSeconds;
}

Status CorpusWriter::writeLexicon()
{
    Impl &w = *d;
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
        sqlite3_bind_int64(s, p + 7, w.lowerRanges[size_t(e.lowerId)].range);
    });
}

CorpusCounts CorpusWriter::counts() const
{
    CorpusCounts c;
    c.file_count = d->fileCount;
    c.token_count = d->tokenCount;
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
    const bool taken = pool.take(index, [&](InputTokens &&batch) {
        const qint64 rows = batch.rowCount();
        try {
            // An input that comes in several batches may fail after some of
            // them are written: mark where it started.
            if (!batch.complete && !marked) {
                writer.mark();
                marked = true;
            }
            if (!batch.fileError.isEmpty()) {
                out.fileError = batch.fileError;
                out.outOfMemory = batch.outOfMemory;
            }
            if (!batch.fileWarning.isEmpty())
                out.fileWarning = batch.fileWarning;
            for (const DocumentTokens &piece : batch.pieces) {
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
        held.release(rows);
        return !failure && !out.outOfMemory;
    });
    if (failure)
        return *failure;
    if (out.outOfMemory)
        return out;
    if (!taken)
        return makeError(QStringLiteral("The tokenising of an input stopped."));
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
