// Many-row inserts; see batch_insert.h.
#include "tools/ngram/engine/batch_insert.h"

#include <sqlite3.h>

#include <algorithm>

namespace lexmera {

namespace {

// SQLite 3.32 and later take 32766 host parameters in a statement; a batch of
// a few hundred rows already makes the per-step cost small.
constexpr int kMaxParameters = 32000;
// m_batch is min(256, 32000 / columns): 3 columns give 256 rows, 200 columns give 160, and 0
// columns give 256 through the max(1, ...).
constexpr int kMaxRows = 256;

} // namespace

BatchInsert::BatchInsert(SqliteDb &db, const QString &table, const QStringList &columns)
    : m_db(db), m_columns(int(columns.size()))
{
    // TABLE and COLUMNS are spliced into the SQL as text.
    m_prefix = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                   .arg(table, columns.join(QStringLiteral(", ")));
    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    // For 3 columns this gives "(?,?,?)".
    m_row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    m_batch = std::max(1, std::min(kMaxRows, kMaxParameters / std::max(1, m_columns)));
}

Status BatchInsert::ensure(Statement &statement, int rows)
{
    // A statement is prepared once; one that holds a handle is taken as already made for this row
    // count, so a caller that changes the count must empty it first, as flush() does.
    if (statement.handle())
        return Status();
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << m_row;
    Result<Statement> prepared = m_db.prepare(m_prefix + values.join(QLatin1Char(',')));
    if (!prepared)
        return prepared.error();
    statement = std::move(*prepared);
    return Status();
}

void BatchInsert::bindInt(int64_t value)
{
    Value v;
    v.kind = Value::Int;
    v.integer = value;
    m_values.push_back(v);
}

void BatchInsert::bindDouble(double value)
{
    Value v;
    v.kind = Value::Real;
    v.real = value;
    m_values.push_back(v);
}

void BatchInsert::bindText(const char *utf8, int bytes)
{
    Value v;
    // A null pointer binds SQL NULL; a negative byte count makes SQLite read up to the terminating
    // NUL.
    v.kind = utf8 ? Value::Text : Value::Null;
    v.text = utf8;
    v.bytes = bytes;
    m_values.push_back(v);
}

void BatchInsert::bindNull()
{
    m_values.push_back(Value());
}

Status BatchInsert::write(Statement &statement)
{
    sqlite3_stmt *h = statement.handle();
    // SQLite numbers parameters from 1, and m_values is row by row, so each value meets its "?" in
    // order.
    int i = 1;
    for (const Value &v : m_values) {
        switch (v.kind) {
        case Value::Null:
            sqlite3_bind_null(h, i);
            break;
        case Value::Int:
            sqlite3_bind_int64(h, i, v.integer);
            break;
        case Value::Real:
            sqlite3_bind_double(h, i, v.real);
            break;
        case Value::Text:
            // SQLITE_STATIC binds without copying, which is why a text must stay valid until it is
            // written.
            sqlite3_bind_text(h, i, v.text, v.bytes, SQLITE_STATIC);
            break;
        }
        ++i;
    }
    // Cleared before the step, so a failed step drops its batch rather than sending it again.
    m_values.clear();
    m_rows = 0;
    const bool ok = statement.step() == Statement::Step::Done;
    // The reset lets the same statement be bound and stepped for the next batch.
    sqlite3_reset(h);
    if (!ok)
        return makeError(m_db.errorMessage());
    return Status();
}

Status BatchInsert::endRow()
{
    // After k complete rows, the values must number (k+1) times the columns: with 3 columns the
    // second row needs 6. On a mismatch the values stay held.
    if (int(m_values.size()) != (m_rows + 1) * m_columns)
        return makeError(QStringLiteral("A row of the batch has the wrong number of values."));
    ++m_rows;
    if (m_rows < m_batch)
        return Status();
    // m_full is prepared at the first full batch with m_batch rows and reused for every later one.
    Status s = ensure(m_full, m_batch);
    if (!s)
        return s;
    return write(m_full);
}

Status BatchInsert::flush()
{
    // With nothing held, no statement is prepared.
    if (m_rows == 0)
        return Status();
    // The tail statement is prepared again only when the number of held rows differs from the last
    // tail's.
    if (m_tailRows != m_rows) {
        m_tail = Statement();
        m_tailRows = m_rows;
    }
    Status s = ensure(m_tail, m_rows);
    if (!s)
        return s;
    return write(m_tail);
}

} // namespace lexmera
