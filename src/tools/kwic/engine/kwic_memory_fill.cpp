// The in-memory hit fill of a KWIC search; see kwic_memory_fill.h.
#include "tools/kwic/engine/kwic_memory_fill.h"

#include "corpus/store/connection.h"
#include "tools/kwic/engine/kwic_memory_table.h"
#include "tools/kwic/engine/kwic_sort.h"
#include "tools/kwic/engine/kwic_tables.h"

#include <QElapsedTimer>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lexmera {
namespace kwic {

namespace {

// The windows are read on as many connections at once as the machine has
// cores, at most kMaxReaders, each with at least kRowsPerReader driving rows
// (the first reader takes any number). Reading the rows costs SQLite's page
// and record work per row, which spreads over readers.
constexpr int64_t kRowsPerReader = 20000;
constexpr int kMaxReaders = 8;

int readerLimit()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp<unsigned>(cores, 1, kMaxReaders));
}

// Type ids beyond this are not held in a bit set (the SQL fill takes them)
// nor index the keys of words.
constexpr int64_t kMaxBitTypeId = int64_t(1) << 28;

// Storage classes of a key, in the order in which SQLite sorts them.
enum KeyClass : uint8_t { kNull = 0, kInteger = 1, kText = 2, kBlob = 3 };

struct KeyValue
{
    KeyClass cls = kNull;
    int64_t integer = 0;
    std::string bytes; // text (the stored UTF-8) or blob
};

// SQLite's order: NULL, numbers by value, texts by their bytes (the BINARY
// collation), blobs by their bytes; a shorter prefix first.
bool keyLess(const KeyValue &a, const KeyValue &b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls;
    if (a.cls == kInteger)
        return a.integer < b.integer;
    const size_t n = std::min(a.bytes.size(), b.bytes.size());
    const int c = n ? std::memcmp(a.bytes.data(), b.bytes.data(), n) : 0;
    return c != 0 ? c < 0 : a.bytes.size() < b.bytes.size();
}

// The distinct key values of one reader, each under a small id.
class KeyTable
{
public:
    uint32_t intern(KeyClass cls, int64_t integer, const char *data, size_t n)
    {
        std::string index(1, char(cls));
        if (cls == kInteger)
            index.append(reinterpret_cast<const char *>(&integer), sizeof integer);
        else if (n > 0)
            index.append(data, n);
        auto [it, inserted] = m_index.try_emplace(std::move(index), uint32_t(m_values.size()));
        if (inserted) {
            KeyValue v;
            v.cls = cls;
            v.integer = cls == kInteger ? integer : 0;
            if ((cls == kText || cls == kBlob) && n > 0)
                v.bytes.assign(data, n);
            m_values.push_back(std::move(v));
        }
        return it->second;
    }
    uint32_t intern(const KeyValue &v)
    {
        return intern(v.cls, v.integer, v.bytes.data(), v.bytes.size());
    }
    // The key of a word: almost always the same for every row of one type,
    // so the last id of TYPE_ID is tried first and checked.
    uint32_t internWord(int64_t typeId, KeyClass cls, const std::string &bytes)
    {
        const bool indexed = typeId >= 0 && typeId <= kMaxBitTypeId;
        if (indexed && size_t(typeId) < m_byType.size()) {
            const uint32_t known = m_byType[size_t(typeId)];
            if (known != kNoKey) {
                const KeyValue &v = m_values[known];
                if (v.cls == cls && v.bytes == bytes)
                    return known;
            }
        }
        const uint32_t id = intern(cls, 0, bytes.data(), bytes.size());
        if (indexed) {
            if (size_t(typeId) >= m_byType.size())
                m_byType.resize(size_t(typeId) + 1, kNoKey);
            m_byType[size_t(typeId)] = id;
        }
        return id;
    }
    const KeyValue &value(uint32_t id) const { return m_values[id]; }
    size_t size() const { return m_values.size(); }

private:
    static constexpr uint32_t kNoKey = ~uint32_t(0);
    std::vector<KeyValue> m_values;
    std::unordered_map<std::string, uint32_t> m_index;
    std::vector<uint32_t> m_byType; // last key id by type_id
};

// The type ids a position accepts, as a bit set over type_id.
class TypeBits
{
public:
    void add(int64_t id)
    {
        const size_t word = size_t(id) >> 6;
        if (word >= m_bits.size())
            m_bits.resize(word + 1, 0);
        m_bits[word] |= uint64_t(1) << (id & 63);
    }
    bool has(int64_t id) const
    {
        if (id < 0)
            return false;
        const size_t word = size_t(id) >> 6;
        return word < m_bits.size() && (m_bits[word] >> (id & 63) & 1);
    }

private:
    std::vector<uint64_t> m_bits;
};

// One corpus row as the windows read it.
struct Row
{
    int64_t rowid = 0;
    int64_t id = 0;
    int64_t doc = 0;
    int64_t docToken = 0;
    int64_t lex = 0;
    int64_t typeId = 0;
    bool plain = false; // id, doc_id and doc_token_id are integers
    bool hasDoc = false;
    bool hasLex = false;
    bool hasType = false;
    int keyType = SQLITE_NULL; // of the key column (type or type_lc)
    std::string key;
};

// The rows one reader knows for the current driving row: its window, read by
// the reader's join, and rows it looks up one by one (by rowid, or the first
// row of a position).
class RowReader
{
public:
    Status prepare(SqliteDb &db, bool caseSensitive)
    {
        m_db = &db;
        const QString select = QStringLiteral("SELECT ") + rowColumns(QString(), caseSensitive) +
                               QStringLiteral(" FROM corpus");
        auto one = db.prepare(select + QStringLiteral(" WHERE rowid = ?1"));
        // The first row of a position in the order of the position index,
        // which is the row the SQL fill's lookups take.
        auto position = db.prepare(select + QStringLiteral(" WHERE doc_id = ?1 AND "
                                                           "doc_lex_token_id = ?2 ORDER BY rowid "
                                                           "LIMIT 1"));
        if (!one)
            return one.error();
        if (!position)
            return position.error();
        m_one = std::move(*one);
        m_position = std::move(*position);
        return Status::success();
    }

    // The columns of a row, of table ALIAS (none: unqualified), in Row's order.
    static QString rowColumns(const QString &alias, bool caseSensitive)
    {
        QStringList columns;
        for (const char *c : {"rowid", "id", "doc_id", "doc_token_id", "doc_lex_token_id",
                              "type_id", caseSensitive ? "type" : "type_lc"})
            columns << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QLatin1String(c);
        return columns.join(QStringLiteral(", "));
    }

    // Starts the window of the next driving row; its rows follow by addRow.
    void startWindow()
    {
        m_extra.clear();
        m_count = 0;
    }
    // Takes the row of STMT whose columns from FIRST on are rowColumns.
    void addRow(sqlite3_stmt *stmt, int first)
    {
        if (m_count == m_rows.size())
            m_rows.emplace_back();
        take(stmt, first, m_rows[m_count++]);
    }

    // The row of ROWID, or nullptr when there is none.
    Result<const Row *> atRowid(int64_t rowid)
    {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_rows[i].rowid == rowid)
                return &m_rows[i];
        }
        sqlite3_stmt *stmt = m_one.handle();
        sqlite3_reset(stmt);
        sqlite3_bind_int64(stmt, 1, rowid);
        return stepOne(stmt);
    }

    // The word LEX of document DOC (the first by rowid), or nullptr.
    Result<const Row *> atPosition(int64_t doc, int64_t lex)
    {
        sqlite3_stmt *stmt = m_position.handle();
        sqlite3_reset(stmt);
        sqlite3_bind_int64(stmt, 1, doc);
        sqlite3_bind_int64(stmt, 2, lex);
        return stepOne(stmt);
    }

    // The word OFFSET words from BASE in its document, found as the SQL
    // joins find it: the row OFFSET rowids on when it is that word, else the
    // position's first row. Nullptr when BASE has no position or there is
    // no such word.
    Result<const Row *> neighbour(const Row &base, int offset)
    {
        if (!base.hasDoc || !base.hasLex)
            return static_cast<const Row *>(nullptr);
        const int64_t lex = base.lex + offset;
        auto near = atRowid(base.rowid + offset);
        if (!near)
            return near;
        const Row *row = *near;
        if (row && row->hasDoc && row->doc == base.doc && row->hasLex && row->lex == lex)
            return row;
        return atPosition(base.doc, lex);
    }

private:
    Result<const Row *> stepOne(sqlite3_stmt *stmt)
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return static_cast<const Row *>(nullptr);
        if (rc != SQLITE_ROW)
            return dbError(*m_db);
        m_extra.emplace_back();
        take(stmt, 0, m_extra.back());
        return &m_extra.back();
    }

    // One call per column: the value, then its type and content, which the
    // value functions give without the statement's bookkeeping.
    static bool integerAt(sqlite3_stmt *stmt, int column, int64_t &out)
    {
        sqlite3_value *value = sqlite3_column_value(stmt, column);
        if (sqlite3_value_type(value) != SQLITE_INTEGER)
            return false;
        out = sqlite3_value_int64(value);
        return true;
    }

    static void take(sqlite3_stmt *stmt, int first, Row &row)
    {
        row.rowid = sqlite3_value_int64(sqlite3_column_value(stmt, first));
        const bool id = integerAt(stmt, first + 1, row.id);
        row.hasDoc = integerAt(stmt, first + 2, row.doc);
        const bool docToken = integerAt(stmt, first + 3, row.docToken);
        row.plain = id && row.hasDoc && docToken;
        row.hasLex = integerAt(stmt, first + 4, row.lex);
        row.hasType = integerAt(stmt, first + 5, row.typeId);
        sqlite3_value *key = sqlite3_column_value(stmt, first + 6);
        row.keyType = sqlite3_value_type(key);
        if (row.keyType == SQLITE_TEXT)
            row.key.assign(reinterpret_cast<const char *>(sqlite3_value_text(key)),
                           size_t(sqlite3_value_bytes(key)));
        else if (row.keyType == SQLITE_BLOB)
            row.key.assign(static_cast<const char *>(sqlite3_value_blob(key)),
                           size_t(sqlite3_value_bytes(key)));
        else
            row.key.clear();
    }

    SqliteDb *m_db = nullptr;
    Statement m_one, m_position;
    std::vector<Row> m_rows;
    size_t m_count = 0;
    std::deque<Row> m_extra; // rows read one by one for the current window
};

// What one sort level stores.
struct Level
{
    enum Kind { Slot, DocId, DocTokenId, FileName, Null } kind = Null;
    int offset = 0;      // Slot: from R0
    bool joined = false; // Slot: a hit position, whose row the hit has
};

Level levelOf(const QString &column, const QStringList &components)
{
    Level level;
    if (const auto offset = slotOffset(column)) {
        level.kind = Level::Slot;
        level.offset = *offset;
        const int size = components.size();
        level.joined = *offset == 0 || (*offset > 0 && *offset < size &&
                                        components.at(*offset) != QLatin1String("+"));
    } else if (column == QLatin1String("doc_id")) {
        level.kind = Level::DocId;
    } else if (column == QLatin1String("doc_token_id")) {
        level.kind = Level::DocTokenId;
    } else if (column == QLatin1String("doc_file_name")) {
        level.kind = Level::FileName;
    }
    return level;
}

// What a plan asks of the rows around each of its driving rows.
struct PlanReading
{
    int hitSize = 0;
    int driving = 0;
    QVector<int> positions;         // with a corpus row, ascending
    QVector<const TypeBits *> bits; // per position; nullptr: any word
    std::array<Level, 3> levels;
    int lo = 0, hi = 0; // the window, in rowids from the driving row
    // Other positions whose rows are few enough to look up in the type_id
    // index first: rowid distance from the driving row, their type table.
    QVector<QPair<int, QString>> neighbours;
};

// A set of rowids, as bits.
class RowidBits
{
public:
    explicit RowidBits(int64_t maxRowid) : m_bits(size_t(maxRowid / 64 + 1), 0) {}
    void add(int64_t rowid)
    {
        if (rowid >= 0 && size_t(rowid / 64) < m_bits.size())
            m_bits[size_t(rowid / 64)] |= uint64_t(1) << (rowid & 63);
    }
    bool has(int64_t rowid) const
    {
        return rowid >= 0 && size_t(rowid / 64) < m_bits.size() &&
               (m_bits[size_t(rowid / 64)] >> (rowid & 63) & 1);
    }

private:
    std::vector<uint64_t> m_bits;
};

// A position joins the index filter of a phrase when its rows are at most
// this many times the driving ones: reading them from the type_id index
// costs far less than reading a window for each driving row it rules out.
constexpr int64_t kNeighbourFilterRatio = 32;
// Rowids beyond this are not held as bits (the filter is then left out).
constexpr int64_t kMaxBitRowid = int64_t(1) << 32;

// What the readers find for one driving row.
struct Found
{
    int64_t doc = 0;
    int64_t id = 0;
    int64_t docToken = 0;
    uint32_t key[3] = {0, 0, 0};
    uint8_t reader = 0;
    bool hit = false;
};

} // namespace

struct KwicMemoryHits::Keys
{
    KeyTable table;
    std::vector<uint32_t> rank; // by key id: position in SQLite's order
};

struct KwicMemoryHits::Hit
{
    int64_t doc = 0;
    int64_t id = 0;
    int64_t docToken = 0;
    uint32_t key[3] = {0, 0, 0};
    int32_t hitSize = 0;
    uint32_t score[3] = {0, 0, 0};
};

KwicMemoryHits::KwicMemoryHits() : m_keys(std::make_unique<Keys>()) {}
KwicMemoryHits::~KwicMemoryHits() = default;

int64_t KwicMemoryHits::size() const
{
    return int64_t(m_hits.size());
}

// Reads the hits of a search; see fillKwicInMemory.
class MemoryFill
{
public:
    MemoryFill(const KwicRunContext &ctx, const KwicParams &params) : m_ctx(ctx), m_params(params)
    {
    }

    // Nothing when the plans are not served.
    Result<std::unique_ptr<KwicMemoryHits>> run(const QVector<KwicQueryPlan> &plans)
    {
        QElapsedTimer timer;
        timer.start();
        TypeSetCache typeSets(m_ctx);
        auto prepared = preparePlans(typeSets, plans);
        if (!prepared)
            return failed(prepared.error());
        if (!*prepared)
            return notServed();
        if (m_ctx.stopped())
            return stopped();
        if (m_needDocs) {
            Status s = loadDocs();
            if (!s)
                return failed(s.error());
            if (m_unsupported)
                return notServed();
        }
        Status s = collectDrivingRows();
        if (!s)
            return failed(s.error());
        if (m_ctx.stopped())
            return stopped();
        if (m_unsupported)
            return notServed();
        // Every driving row of a plan of one word (and nothing before it) is
        // a hit, unless the documents are joined.
        bool counted = false;
        if (!m_needDocs && std::all_of(m_plans.begin(), m_plans.end(), [](const PlanReading &p) {
                return p.positions.size() == 1 && p.driving == 0;
            })) {
            m_ctx.hitCount(int64_t(m_rowids.size()));
            counted = true;
        }
        s = readWindows();
        if (!s)
            return failed(s.error());
        if (m_ctx.stopped())
            return stopped();
        if (m_unsupported)
            return notServed();
        auto hits = collectHits();
        if (!counted)
            m_ctx.hitCount(hits->size());
        if (!m_drivingSql.isEmpty())
            emitQueryPlan(m_ctx, QStringLiteral("kwic_step1"), m_drivingSql, {});
        m_ctx.time(QStringLiteral("Time taken (kwic select loop):"), timer.nsecsElapsed() / 1e9);
        m_ctx.status(QStringLiteral("Inserted %1 KWIC rows").arg(hits->size()));
        return hits;
    }

private:
    static Result<std::unique_ptr<KwicMemoryHits>> notServed()
    {
        return std::unique_ptr<KwicMemoryHits>();
    }
    static Result<std::unique_ptr<KwicMemoryHits>> stopped()
    {
        return makeError(QString::fromLatin1(kKwicRunStopped));
    }
    // What ends a step of the SQL fill ends the run here too (a damaged
    // database, an interruption, the regular expressions' spent budget); any
    // other error leaves the search to the SQL fill, which reports it in its
    // own words.
    Result<std::unique_ptr<KwicMemoryHits>> failed(const Error &error)
    {
        if (m_ctx.stopped())
            return stopped();
        if (endsKwicRun(error))
            return error;
        return notServed();
    }

    // Readings of every plan; false when one is not served.
    Result<bool> preparePlans(TypeSetCache &typeSets, const QVector<KwicQueryPlan> &plans)
    {
        m_needDocs = sortKeysRequireDocs(m_params);
        int64_t expected = 0;
        m_bits.clear();
        for (const KwicQueryPlan &plan : plans) {
            const int size = plan.query_components.size();
            if (size == 0)
                continue; // as the SQL fill: an alternative without terms matches nothing
            const PlanShape shape = shapeOf(plan);
            if (!shape.split.kept.isEmpty() || !shape.split.keptBinds.isEmpty())
                return false;
            QVector<PositionTypes> types(size);
            for (int p : shape.positions) {
                if (!shape.constrained.at(p))
                    continue;
                auto resolved =
                    typeSets.resolve(p, shape.split.lexicon.at(p), shape.split.lexiconBinds.at(p));
                if (!resolved)
                    return resolved.error();
                types[p] = *resolved;
            }
            const QVector<int> order = positionOrder(shape.positions, types);
            if (order.isEmpty() || !types.at(order.first()).constrained)
                return false; // no driving position: a scan of the corpus
            PlanReading reading;
            reading.hitSize = size;
            reading.driving = order.first();
            reading.positions = shape.positions;
            reading.bits.resize(size);
            bool empty = false;
            for (int p : shape.positions) {
                if (!types.at(p).constrained)
                    continue;
                empty = empty || types.at(p).typeCount == 0;
                auto bits = typeBitsOf(types.at(p).table);
                if (!bits)
                    return bits.error();
                if (!*bits)
                    return false;
                reading.bits[p] = *bits;
            }
            if (empty)
                continue; // a position that no type meets: no hits
            for (int level = 0; level < 3; ++level) {
                const QString &column = level == 0   ? m_params.sort_1
                                        : level == 1 ? m_params.sort_2
                                                     : m_params.sort_3;
                reading.levels[level] = levelOf(column, plan.query_components);
            }
            // The window holds the hit's positions and the slots of its keys.
            int lo = 0, hi = 0;
            auto cover = [&](int fromR0) {
                lo = std::min(lo, fromR0 - reading.driving);
                hi = std::max(hi, fromR0 - reading.driving);
            };
            cover(0);
            for (int p : shape.positions)
                cover(p);
            for (const Level &level : reading.levels) {
                if (level.kind == Level::Slot)
                    cover(level.offset);
            }
            reading.lo = lo;
            reading.hi = hi;
            const PositionTypes &drivingTypes = types.at(reading.driving);
            for (int p : shape.positions) {
                const PositionTypes &t = types.at(p);
                if (p != reading.driving && t.constrained &&
                    t.freqSum <= kNeighbourFilterRatio * drivingTypes.freqSum)
                    reading.neighbours.push_back({p - reading.driving, t.table});
            }
            expected += drivingTypes.freqSum;
            if (expected > kMaxMemoryHits)
                return false;
            m_plans.push_back(reading);
            m_drivingTables.push_back(types.at(reading.driving).table);
        }
        return true;
    }

    // The type ids of temp table TABLE as a bit set (shared by the positions
    // with the same conditions); nullptr when an id does not fit one.
    Result<const TypeBits *> typeBitsOf(const QString &table)
    {
        auto found = m_bitsByTable.constFind(table);
        if (found != m_bitsByTable.constEnd())
            return *found;
        auto stmt = m_ctx.db.prepare(QStringLiteral("SELECT type_id FROM temp.%1").arg(table));
        if (!stmt)
            return stmt.error();
        auto bits = std::make_unique<TypeBits>();
        for (;;) {
            const auto step = stmt->step();
            if (step == Statement::Step::Done)
                break;
            if (step == Statement::Step::Error)
                return dbError(m_ctx.db);
            const int64_t id = stmt->int64(0);
            if (id < 0 || id > kMaxBitTypeId)
                return static_cast<const TypeBits *>(nullptr);
            bits->add(id);
        }
        const TypeBits *out = bits.get();
        m_bits.push_back(std::move(bits));
        m_bitsByTable.insert(table, out);
        return out;
    }

    Status loadDocs()
    {
        auto stmt = m_ctx.db.prepare(QStringLiteral("SELECT doc_id, doc_file_name FROM docs"));
        if (!stmt)
            return stmt.error();
        sqlite3_stmt *raw = stmt->handle();
        for (;;) {
            const auto step = stmt->step();
            if (step == Statement::Step::Done)
                return Status::success();
            if (step == Statement::Step::Error)
                return dbError(m_ctx.db);
            if (sqlite3_column_type(raw, 0) != SQLITE_INTEGER)
                continue; // matches no hit's integer doc_id
            const int64_t doc = sqlite3_column_int64(raw, 0);
            KeyValue name;
            switch (sqlite3_column_type(raw, 1)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                name.cls = kInteger;
                name.integer = sqlite3_column_int64(raw, 1);
                break;
            case SQLITE_TEXT:
                name.cls = kText;
                name.bytes.assign(reinterpret_cast<const char *>(sqlite3_column_text(raw, 1)),
                                  size_t(sqlite3_column_bytes(raw, 1)));
                break;
            case SQLITE_BLOB:
                name.cls = kBlob;
                name.bytes.assign(static_cast<const char *>(sqlite3_column_blob(raw, 1)),
                                  size_t(sqlite3_column_bytes(raw, 1)));
                break;
            default: // a real number
                m_unsupported = true;
                return Status::success();
            }
            // The join gives a hit once per documents row of its doc_id.
            if (m_docs.count(doc)) {
                m_unsupported = true;
                return Status::success();
            }
            m_docs.emplace(doc, std::move(name));
        }
    }

    // The rows of the types in temp table TABLE, in type_id order and within
    // a type in rowid order, given to ADD.
    template <typename Add> Status rowsOfTypes(const QString &table, Add add)
    {
        const QString sql = QStringLiteral("SELECT D.rowid FROM temp.%1 AS T CROSS JOIN corpus "
                                           "AS D ON D.type_id = T.type_id")
                                .arg(table);
        if (m_drivingSql.isEmpty())
            m_drivingSql = sql;
        auto stmt = m_ctx.db.prepare(sql);
        if (!stmt)
            return stmt.error();
        sqlite3_stmt *raw = stmt->handle();
        for (;;) {
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE)
                return Status::success();
            if (rc != SQLITE_ROW)
                return dbError(m_ctx.db);
            add(sqlite3_column_int64(raw, 0));
        }
    }

    // The driving rows of every plan in the order the SQL fill finds its
    // hits: plan by plan, type by type_id, row by rowid. Where the words of
    // the corpus are rowid neighbours, a phrase's driving rows are first
    // kept to those whose neighbours have one of their position's types,
    // by the type_id index alone.
    Status collectDrivingRows()
    {
        std::optional<bool> rowidNeighbours;
        int64_t maxRowid = -1;
        std::unordered_map<std::string, std::unique_ptr<RowidBits>> bitsByTable;
        for (int plan = 0; plan < int(m_plans.size()); ++plan) {
            const PlanReading &reading = m_plans[size_t(plan)];
            std::vector<std::pair<int, const RowidBits *>> filters;
            if (!reading.neighbours.isEmpty()) {
                if (!rowidNeighbours) {
                    rowidNeighbours = wordsAreRowidNeighbours(m_ctx.db);
                    auto max = m_ctx.db.scalar(QStringLiteral("SELECT MAX(rowid) FROM corpus"));
                    if (!max)
                        return max.error();
                    maxRowid = max->isNull() ? -1 : max->toLongLong();
                }
                if (*rowidNeighbours && maxRowid >= 0 && maxRowid < kMaxBitRowid) {
                    for (const auto &[distance, table] : reading.neighbours) {
                        std::unique_ptr<RowidBits> &bits = bitsByTable[table.toStdString()];
                        if (!bits) {
                            bits = std::make_unique<RowidBits>(maxRowid);
                            RowidBits *fill = bits.get();
                            Status s = rowsOfTypes(table, [fill](int64_t r) { fill->add(r); });
                            if (!s)
                                return s;
                        }
                        filters.push_back({distance, bits.get()});
                    }
                }
            }
            Status s = rowsOfTypes(m_drivingTables.at(plan), [&](int64_t rowid) {
                for (const auto &[distance, bits] : filters) {
                    if (!bits->has(rowid + distance))
                        return;
                }
                m_rowids.push_back(rowid);
                m_planOf.push_back(uint16_t(plan));
            });
            if (!s)
                return s;
            if (int64_t(m_rowids.size()) > kMaxMemoryHits) {
                m_unsupported = true;
                return Status::success();
            }
        }
        return Status::success();
    }

    // Reads the windows of all driving rows in rowid order, split among the
    // readers, each on a read-only connection of its own that no other thread
    // uses (so without SQLite's per-call locking) and in one read
    // transaction.
    Status readWindows()
    {
        const int64_t n = int64_t(m_rowids.size());
        m_found.assign(size_t(n), Found());
        m_tables.assign(1, KeyTable());
        if (n == 0)
            return Status::success();
        std::vector<uint32_t> byRowid(static_cast<size_t>(n));
        std::iota(byRowid.begin(), byRowid.end(), 0u);
        std::stable_sort(byRowid.begin(), byRowid.end(),
                         [this](uint32_t a, uint32_t b) { return m_rowids[a] < m_rowids[b]; });
        const int readers = int(std::clamp<int64_t>(n / kRowsPerReader, 1, readerLimit()));
        m_tables.clear();
        m_tables.resize(size_t(readers));
        std::vector<Status> results(size_t(readers), Status::success());
        // The readers' waits for locks are the run's, on every thread.
        const BusyWaitRun::Share run = BusyWaitRun::current();
        const auto read = [this, &byRowid, &results, &run, n, readers](int r) {
            const BusyWaitRun part(run);
            auto db = openReader();
            if (!db) {
                results[size_t(r)] = db.error();
                return;
            }
            db->exec(QStringLiteral("BEGIN"));
            results[size_t(r)] = readRange(*db, byRowid, n * r / readers, n * (r + 1) / readers, r);
            db->exec(QStringLiteral("COMMIT"));
        };
        std::vector<std::thread> threads;
        for (int r = 1; r < readers; ++r) {
            try {
                threads.emplace_back(read, r);
            } catch (const std::system_error &) {
                read(r); // no thread to be had: this one reads that part too
            }
        }
        read(0);
        for (std::thread &t : threads)
            t.join();
        for (const Status &s : results) {
            if (!s)
                return s;
        }
        return Status::success();
    }

    Result<SqliteDb> openReader()
    {
        Result<SqliteDb> opened = SqliteDb::openConnection(
            m_params.corpus_path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        if (!opened)
            return opened.error();
        SqliteDb db = std::move(opened).value();
        if (Status s = setBusyWait(db); !s)
            return s.error();
        return db;
    }

    // Reads the windows of the driving rows BY_ROWID[FROM, TO) with one
    // statement: the corpus joined to a table of the windows.
    Status readRange(SqliteDb &db, const std::vector<uint32_t> &byRowid, int64_t from, int64_t to,
                     int reader)
    {
        RowReader rows;
        Status s = rows.prepare(db, m_params.search_with_case);
        if (!s)
            return s;
        const MemoryTable windows(
            db, QStringLiteral("kwic_windows"),
            {QStringLiteral("k"), QStringLiteral("lo"), QStringLiteral("hi")}, to - from,
            [this, &byRowid, from](int64_t row, int column, sqlite3_context *context) {
                const uint32_t c = byRowid[size_t(from + row)];
                const PlanReading &plan = m_plans[m_planOf[c]];
                const int64_t value = column == 0   ? int64_t(c)
                                      : column == 1 ? m_rowids[c] + plan.lo
                                                    : m_rowids[c] + plan.hi;
                sqlite3_result_int64(context, value);
            });
        if (!windows.status())
            return windows.status();
        auto join = db.prepare(
            QStringLiteral("SELECT W.k, %1 FROM kwic_windows AS W CROSS JOIN corpus AS C ON "
                           "C.rowid >= W.lo AND C.rowid <= W.hi")
                .arg(RowReader::rowColumns(QStringLiteral("C"), m_params.search_with_case)));
        if (!join)
            return join.error();
        sqlite3_stmt *stmt = join->handle();
        KeyTable &keys = m_tables[size_t(reader)];
        int64_t current = -1;
        int64_t done = 0;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return dbError(db);
            const int64_t k = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
            if (k != current && current >= 0) {
                s = readOne(rows, keys, uint32_t(current));
                if (!s)
                    return s;
                m_found[size_t(current)].reader = uint8_t(reader);
                if ((++done & 255) == 0 && (m_ctx.stopped() || m_unsupported.load()))
                    return Status::success();
            }
            if (rc == SQLITE_DONE)
                return Status::success();
            if (k != current) {
                rows.startWindow();
                current = k;
            }
            rows.addRow(stmt, 1);
        }
    }

    // The hit of driving row C, if any, with its keys, from the window that
    // ROWS holds.
    Status readOne(RowReader &rows, KeyTable &keys, uint32_t c)
    {
        const PlanReading &plan = m_plans[m_planOf[c]];
        const int64_t rid = m_rowids[c];
        Status s = Status::success();
        auto driving = rows.atRowid(rid);
        if (!driving)
            return driving.error();
        if (!*driving)
            return Status::success(); // gone since it was found
        const Row *r0 = *driving;
        if (plan.driving != 0) {
            auto found = rows.neighbour(**driving, -plan.driving);
            if (!found)
                return found.error();
            r0 = *found;
            if (!r0)
                return Status::success();
        }
        // Every other position of the hit, found from R0 (which the hit always
        // joins, a "+" in its place included).
        const Row *at[8] = {nullptr};
        std::vector<const Row *> many;
        const Row **hitRows = at;
        if (plan.hitSize > 8) {
            many.assign(size_t(plan.hitSize), nullptr);
            hitRows = many.data();
        }
        hitRows[0] = r0;
        for (int p : plan.positions) {
            const Row *row = nullptr;
            if (p == 0) {
                row = r0;
            } else if (p == plan.driving) {
                row = *driving;
            } else {
                auto found = rows.neighbour(*r0, p);
                if (!found)
                    return found.error();
                row = *found;
            }
            if (!row)
                return Status::success();
            const TypeBits *bits = plan.bits.at(p);
            if (bits && !(row->hasType && bits->has(row->typeId)))
                return Status::success();
            hitRows[p] = row;
        }
        if (!r0->plain) {
            m_unsupported = true; // a hit whose row the kwic columns cannot hold as integers
            return Status::success();
        }
        const KeyValue *fileName = nullptr;
        if (m_needDocs) {
            auto doc = m_docs.find(r0->doc);
            if (doc == m_docs.end())
                return Status::success(); // the documents join drops it
            fileName = &doc->second;
        }
        Found &out = m_found[c];
        for (int level = 0; level < 3; ++level) {
            const Level &l = plan.levels[size_t(level)];
            switch (l.kind) {
            case Level::Null:
                out.key[level] = keys.intern(kNull, 0, nullptr, 0);
                break;
            case Level::DocId:
                out.key[level] = keys.intern(kInteger, r0->doc, nullptr, 0);
                break;
            case Level::DocTokenId:
                out.key[level] = keys.intern(kInteger, r0->docToken, nullptr, 0);
                break;
            case Level::FileName:
                out.key[level] = keys.intern(*fileName);
                break;
            case Level::Slot: {
                const Row *row = nullptr;
                if (l.joined) {
                    row = hitRows[l.offset];
                } else {
                    auto found = rows.neighbour(*r0, l.offset);
                    if (!found)
                        return found.error();
                    row = *found;
                }
                s = wordKey(keys, row, out.key[level]);
                if (!s)
                    return s;
                break;
            }
            }
        }
        out.doc = r0->doc;
        out.id = r0->id;
        out.docToken = r0->docToken;
        out.hit = true;
        return Status::success();
    }

    // The key of a slot: the word's type (or type_lc), the empty text for a
    // missing word or value.
    Status wordKey(KeyTable &keys, const Row *row, uint32_t &out)
    {
        if (!row || row->keyType == SQLITE_NULL) {
            out = keys.intern(kText, 0, "", 0);
            return Status::success();
        }
        if (row->keyType == SQLITE_INTEGER || row->keyType == SQLITE_FLOAT) {
            m_unsupported = true; // a number in a word column: left to SQL's own comparison
            out = 0;
            return Status::success();
        }
        const KeyClass cls = row->keyType == SQLITE_TEXT ? kText : kBlob;
        out = row->hasType ? keys.internWord(row->typeId, cls, row->key)
                           : keys.intern(cls, 0, row->key.data(), row->key.size());
        return Status::success();
    }

    // The hits in the order found, their keys in one table.
    std::unique_ptr<KwicMemoryHits> collectHits()
    {
        auto out = std::make_unique<KwicMemoryHits>();
        KeyTable &global = out->m_keys->table;
        std::vector<std::vector<uint32_t>> remap(m_tables.size());
        for (size_t r = 0; r < m_tables.size(); ++r) {
            remap[r].resize(m_tables[r].size());
            for (size_t id = 0; id < m_tables[r].size(); ++id)
                remap[r][id] = global.intern(m_tables[r].value(uint32_t(id)));
        }
        size_t count = 0;
        for (const Found &f : m_found)
            count += f.hit ? 1 : 0;
        out->m_hits.reserve(count);
        for (size_t c = 0; c < m_found.size(); ++c) {
            const Found &f = m_found[c];
            if (!f.hit)
                continue;
            KwicMemoryHits::Hit hit;
            hit.doc = f.doc;
            hit.id = f.id;
            hit.docToken = f.docToken;
            for (int level = 0; level < 3; ++level)
                hit.key[level] = remap[f.reader][f.key[level]];
            hit.hitSize = m_plans[m_planOf[c]].hitSize;
            out->m_hits.push_back(hit);
        }
        return out;
    }

    const KwicRunContext &m_ctx;
    const KwicParams &m_params;
    bool m_needDocs = false;
    std::vector<PlanReading> m_plans;
    QStringList m_drivingTables;
    QString m_drivingSql;
    std::vector<std::unique_ptr<TypeBits>> m_bits;
    QHash<QString, const TypeBits *> m_bitsByTable;
    std::unordered_map<int64_t, KeyValue> m_docs;
    std::vector<int64_t> m_rowids;  // driving rows in the order found
    std::vector<uint16_t> m_planOf; // their plans
    std::vector<Found> m_found;     // by driving row
    std::vector<KeyTable> m_tables; // by reader
    std::atomic<bool> m_unsupported{false};
};

bool memoryFillMayServe(const KwicParams &params)
{
    return params.memory_fill && !params.search_with_full_regex && params.results_set == -1 &&
           !params.use_context && !params.use_sql;
}

Result<std::unique_ptr<KwicMemoryHits>> fillKwicInMemory(const KwicRunContext &ctx,
                                                         const KwicParams &params,
                                                         const QVector<KwicQueryPlan> &plans)
{
    if (!memoryFillMayServe(params) || plans.size() > 0xffff)
        return std::unique_ptr<KwicMemoryHits>();
    return MemoryFill(ctx, params).run(plans);
}

void KwicMemoryHits::order(const KwicRunContext &ctx, const KwicParams &params)
{
    const size_t n = m_hits.size();
    // Ranks of the keys in SQLite's order.
    const KeyTable &table = m_keys->table;
    std::vector<uint32_t> byKey(table.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(),
              [&table](uint32_t a, uint32_t b) { return keyLess(table.value(a), table.value(b)); });
    std::vector<uint32_t> &rank = m_keys->rank;
    rank.assign(table.size(), 0);
    for (size_t i = 0; i < byKey.size(); ++i)
        rank[byKey[i]] = uint32_t(i);

    // Each hit's terms of the order, packed into whole numbers, so that the
    // sort compares numbers in one array; the hit's number (the order found)
    // comes last and breaks every tie.
    struct Entry
    {
        uint64_t a = 0, b = 0, c = 0, d = 0;
        uint32_t hit = 0;
        bool operator<(const Entry &o) const
        {
            return a != o.a ? a < o.a : b != o.b ? b < o.b : c != o.c ? c < o.c : d < o.d;
        }
    };
    std::vector<Entry> entries(n);
    const auto pack = [](uint64_t high, uint64_t low) { return high << 32 | (low & 0xffffffffu); };
    const auto sortBy = [&](auto fill) {
        for (size_t i = 0; i < n; ++i) {
            entries[i] = fill(m_hits[i], uint32_t(i));
            entries[i].hit = uint32_t(i);
        }
        std::sort(entries.begin(), entries.end());
        m_order.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_order[i] = entries[i].hit;
    };
    if (!params.sorts()) {
        // corpus_id, then the order found (corpus ids are compared as signed).
        sortBy([](const Hit &h, uint32_t i) {
            Entry e;
            e.a = uint64_t(h.id) ^ (uint64_t(1) << 63);
            e.b = i;
            return e;
        });
        return;
    }
    const auto byKeys = [&rank, &pack](const Hit &h, uint32_t i) {
        Entry e;
        e.a = pack(rank[h.key[0]], rank[h.key[1]]);
        e.b = pack(rank[h.key[2]], i);
        return e;
    };
    sortBy(byKeys);
    if (!params.sortsByFrequency())
        return;

    ctx.status(QStringLiteral("Step 2/3: Calculating pattern score groups"));
    ctx.status(QStringLiteral("Step 3/3: Updating S1/S2/S3 values"));
    QElapsedTimer timer;
    timer.start();
    // Group sizes along the key order: level 1, levels 1-2, levels 1-3. The
    // sorted entries hold the three ranks (rank 1 and 2 in a, rank 3 in the
    // upper half of b).
    const auto sameGroup = [&entries](size_t i, size_t j, int level) {
        const Entry &x = entries[i];
        const Entry &y = entries[j];
        if (level == 0)
            return x.a >> 32 == y.a >> 32;
        if (level == 1)
            return x.a == y.a;
        return x.a == y.a && x.b >> 32 == y.b >> 32;
    };
    for (int level = 0; level < 3; ++level) {
        size_t start = 0;
        for (size_t i = 1; i <= n; ++i) {
            if (i < n && sameGroup(i, start, level))
                continue;
            for (size_t j = start; j < i; ++j)
                m_hits[entries[j].hit].score[level] = uint32_t(i - start);
            start = i;
        }
    }
    m_scored = true;
    // Larger groups first at every level: the scores enter as their
    // complements.
    sortBy([&rank, &pack](const Hit &h, uint32_t i) {
        Entry e;
        e.a = pack(~h.score[0], rank[h.key[0]]);
        e.b = pack(~h.score[1], rank[h.key[1]]);
        e.c = pack(~h.score[2], rank[h.key[2]]);
        e.d = i;
        return e;
    });
    ctx.time(QStringLiteral("Time taken (calculate_kwic_scores):"), timer.nsecsElapsed() / 1e9);
}

Status KwicMemoryHits::insertRows(SqliteDb &db, const QString &table, int64_t from,
                                  int64_t to) const
{
    from = std::max<int64_t>(0, from);
    to = std::min<int64_t>(to, int64_t(m_order.size()));
    if (to <= from)
        return Status::success();
    const KeyTable &keys = m_keys->table;
    const QStringList columns = {
        QStringLiteral("kwic_id"),      QStringLiteral("doc_id"),     QStringLiteral("corpus_id"),
        QStringLiteral("doc_token_id"), QStringLiteral("hit_size"),   QStringLiteral("sort_key_1"),
        QStringLiteral("sort_key_2"),   QStringLiteral("sort_key_3"), QStringLiteral("S1"),
        QStringLiteral("S2"),           QStringLiteral("S3")};
    // The rows in read order as a table, copied in one statement.
    const MemoryTable rows(db, QStringLiteral("kwic_memory_rows"), columns, to - from,
                           [this, &keys, from](int64_t row, int column, sqlite3_context *context) {
                               const int64_t position = from + row;
                               const Hit &hit = m_hits[m_order[size_t(position)]];
                               switch (column) {
                               case 0:
                                   sqlite3_result_int64(context, position + 1);
                                   return;
                               case 1:
                                   sqlite3_result_int64(context, hit.doc);
                                   return;
                               case 2:
                                   sqlite3_result_int64(context, hit.id);
                                   return;
                               case 3:
                                   sqlite3_result_int64(context, hit.docToken);
                                   return;
                               case 4:
                                   sqlite3_result_int64(context, hit.hitSize);
                                   return;
                               case 5:
                               case 6:
                               case 7: {
                                   const KeyValue &key = keys.value(hit.key[column - 5]);
                                   switch (key.cls) {
                                   case kNull:
                                       sqlite3_result_null(context);
                                       return;
                                   case kInteger:
                                       sqlite3_result_int64(context, key.integer);
                                       return;
                                   case kText:
                                       sqlite3_result_text(context, key.bytes.data(),
                                                           int(key.bytes.size()), SQLITE_STATIC);
                                       return;
                                   case kBlob:
                                       sqlite3_result_blob(context, key.bytes.data(),
                                                           int(key.bytes.size()), SQLITE_STATIC);
                                       return;
                                   }
                                   return;
                               }
                               default:
                                   if (m_scored)
                                       sqlite3_result_int64(context, hit.score[column - 8]);
                                   else
                                       sqlite3_result_null(context);
                                   return;
                               }
                           });
    if (!rows.status())
        return rows.status();
    return execSql(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM kwic_memory_rows")
                           .arg(table, columns.join(',')));
}

} // namespace kwic
} // namespace lexmera
