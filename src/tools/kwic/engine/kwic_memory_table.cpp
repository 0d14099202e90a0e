// A virtual table over rows held in memory; see kwic_memory_table.h.
#include "tools/kwic/engine/kwic_memory_table.h"

#include <sqlite3.h>

namespace lexmera {
namespace kwic {

// Owned by MemoryTable and handed to SQLite as the module's client data; every connected Table
// points at it, so it has to outlive the module's registration, which the destructor ends.
struct MemoryTable::Source
{
    QByteArray schema; // "CREATE TABLE x(...)" for sqlite3_declare_vtab
    int64_t rows = 0;
    Cell cell;
};

namespace {

// SQLite's sqlite3_vtab comes first, so the pointer SQLite hands back can be cast to Table; source
// is borrowed, never freed here.
struct Table : sqlite3_vtab
{
    const MemoryTable::Source *source = nullptr;
};

// row is the 0-based row the scan is on; it doubles as the rowid.
struct Cursor : sqlite3_vtab_cursor
{
    int64_t row = 0;
};

const MemoryTable::Source &sourceOf(sqlite3_vtab_cursor *cursor)
{
    return *static_cast<Table *>(cursor->pVtab)->source;
}

// aux is the Source given to sqlite3_create_module_v2; the schema declared from it lists bare
// column names, with no types.
int connect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **)
{
    const auto *source = static_cast<const MemoryTable::Source *>(aux);
    const int rc = sqlite3_declare_vtab(db, source->schema.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *table = new Table();
    table->source = source;
    *out = table;
    return SQLITE_OK;
}

// Also serves as xDestroy; it frees only the Table, never the Source it points at.
int disconnect(sqlite3_vtab *table)
{
    delete static_cast<Table *>(table);
    return SQLITE_OK;
}

// Every read is a scan in row order; nothing is filtered here.
int bestIndex(sqlite3_vtab *table, sqlite3_index_info *info)
{
    const double rows = double(static_cast<Table *>(table)->source->rows);
    // Cost and row estimate both equal the row count (1000 rows give cost 1000); no constraint is
    // marked as used, so SQLite checks every WHERE term itself.
    info->estimatedCost = rows;
    info->estimatedRows = sqlite3_int64(rows);
    return SQLITE_OK;
}

int open(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    *out = new Cursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<Cursor *>(cursor);
    return SQLITE_OK;
}

// Restarts the scan at row 0; bestIndex passes no arguments, so all of them are ignored.
int filter(sqlite3_vtab_cursor *cursor, int, const char *, int, sqlite3_value **)
{
    static_cast<Cursor *>(cursor)->row = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor *cursor)
{
    ++static_cast<Cursor *>(cursor)->row;
    return SQLITE_OK;
}

// True once row reaches the row count; with 0 rows the scan ends before any column is read.
int eof(sqlite3_vtab_cursor *cursor)
{
    return static_cast<Cursor *>(cursor)->row >= sourceOf(cursor).rows;
}

// The cell function sets the result itself; this always reports OK, so a cell cannot fail the
// statement.
int column(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int i)
{
    sourceOf(cursor).cell(static_cast<Cursor *>(cursor)->row, i, context);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *out)
{
    *out = static_cast<Cursor *>(cursor)->row;
    return SQLITE_OK;
}

// Eponymous only (no xCreate): the table exists by its module's name alone.
const sqlite3_module *memoryModule()
{
    // Built once and shared by every MemoryTable, each registering it under its own name with its
    // own Source.
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.xConnect = connect;
        m.xBestIndex = bestIndex;
        m.xDisconnect = disconnect;
        m.xDestroy = disconnect;
        m.xOpen = open;
        m.xClose = close;
        m.xFilter = filter;
        m.xNext = next;
        m.xEof = eof;
        m.xColumn = column;
        m.xRowid = rowid;
        return m;
    }();
    return &module;
}

} // namespace

MemoryTable::MemoryTable(SqliteDb &db, const QString &name, const QStringList &columns,
                         int64_t rows, Cell cell)
    : m_db(db), m_name(name.toUtf8()), m_source(std::make_unique<Source>())
{
    // Columns {a, b} give "CREATE TABLE x(a,b)"; sqlite3_declare_vtab ignores the name x.
    m_source->schema = QStringLiteral("CREATE TABLE x(%1)").arg(columns.join(',')).toUtf8();
    m_source->rows = rows;
    m_source->cell = std::move(cell);
    // No destructor is given for the client data because m_source owns it; a failure is kept in
    // m_status, not thrown, so callers must check status() before using the table.
    if (sqlite3_create_module_v2(m_db.handle(), m_name.constData(), memoryModule(), m_source.get(),
                                 nullptr) != SQLITE_OK)
        m_status = makeError(m_db.errorMessage(), m_db.errorMessage());
}

// m_source is freed only after this body runs, so the module is gone before its Source is.
MemoryTable::~MemoryTable()
{
    // Drops the module and with it the table's connection to the source.
    sqlite3_create_module_v2(m_db.handle(), m_name.constData(), nullptr, nullptr, nullptr);
}

} // namespace kwic
} // namespace lexmera
