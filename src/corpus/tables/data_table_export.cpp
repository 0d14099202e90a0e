// The ZIP of CSV tables; see data_table_export.h.
#include "corpus/tables/data_table_export.h"

#include "base/file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zip.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace lexmera {

namespace {

// Staging files are flushed at this size: memory stays flat in the rows.
constexpr size_t kFlushBytes = size_t(1) << 20;
// Share of the progress taken by reading the tables; the archive gets the rest.
constexpr int kReadPercent = 95;

// Scans byte by byte for the four characters that force quoting; this works on UTF-8 because these
// ASCII bytes never occur inside a multibyte sequence. An empty field needs no quotes here, and
// endRecord handles a record that holds only one empty field.
bool needsQuotes(const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// Deleter for ZipHandle: discarding abandons the archive without writing it, so every early return
// before zip_close leaves the target file as it was.
struct ZipDiscard
{
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

// zip_open gives only an error code and no archive to ask, so a zip_error_t is built from the
// code, its text is copied, and then it is finalised.
QString zipOpenError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Every table that is not rebuilt: all its columns and rows as stored.
class WholeTableSource : public DataTableSource
{
public:
    explicit WholeTableSource(QString table) : m_table(std::move(table)) {}

    // Counts the rows for the progress before preparing SELECT *. Outside a checkBeforeRead
    // transaction the count may differ from the rows later read; the progress clamps for that.
    // Success always returns true, so an existing table with no rows is still written, as a header
    // only.
    Result<bool> prepare(SqliteDb &db) override
    {
        const QString name = quoteIdentifier(m_table);
        Result<QVariant> count = db.scalar(QStringLiteral("SELECT count(*) FROM ") + name);
        if (!count)
            return count.error();
        m_rows = count->toLongLong();
        Result<Statement> read = db.prepare(QStringLiteral("SELECT * FROM ") + name);
        if (!read)
            return read.error();
        m_read = std::move(*read);
        m_db = &db;
        return true;
    }

    int64_t rowCount() const override { return m_rows; }

    // Writes the header from the statement's column names, then one record per step, until the
    // statement is done or fails.
    Status writeRows(CsvRecordWriter &out, const std::function<bool()> &rowWritten) override
    {
        const int n = m_read.columnCount();
        for (int i = 0; i < n; ++i)
            out.text(m_read.columnName(i));
        out.endRecord();
        for (;;) {
            const Statement::Step step = m_read.step();
            if (step == Statement::Step::Done)
                return Status::success();
            if (step == Statement::Step::Error)
                return makeError(m_db->errorMessage());
            for (int i = 0; i < n; ++i)
                out.column(m_read, i);
            out.endRecord();
            // rowWritten also returns false when a flush failed; exportDataTables checks
            // writeError before this status, so the "stopped" text only reaches the user on a real
            // stop.
            if (!rowWritten())
                return makeError(QString::fromLatin1(kDataTablesStopped));
        }
    }

private:
    QString m_table;
    SqliteDb *m_db = nullptr;
    Statement m_read;
    int64_t m_rows = 0;
};

// Whether TABLE exists (a table or a view); fails when the schema cannot be
// read (a locked or damaged corpus).
Result<bool> tableExists(SqliteDb &db, const QString &table)
{
    // Views count as tables, so they are exported whole through SELECT * as well. With no matching
    // row the value is invalid, which reads as false.
    Result<QVariant> found = db.scalar(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?"),
        {table});
    if (!found)
        return found.error();
    return found->isValid();
}

int stopHandler(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

struct ArchiveProgress
{
    const DataTableExportControl *control;
    int last;
};

// Maps libzip's share (0..1) onto the last 5 percent: share 0.5 gives 95 + int(2.5) = 97. Only
// changes are reported; `last` starts at the read phase's last percent, so no value is repeated.
void archiveProgress(zip_t *, double share, void *state)
{
    auto *p = static_cast<ArchiveProgress *>(state);
    const int percent = kReadPercent + int(share * (100 - kReadPercent));
    if (percent != p->last && p->control->progress) {
        p->last = percent;
        p->control->progress(percent);
    }
}

int archiveCancel(zip_t *, void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

// Each source keeps a statement prepared on the export's connection, which is why `planned` is
// cleared before db.close().
struct PlannedTable
{
    QString table;
    std::unique_ptr<DataTableSource> source;
};

} // namespace

// Puts a comma before every field except the first of a record; m_fields also lets endRecord
// recognise a record with exactly one field.
void CsvRecordWriter::separate()
{
    if (m_fields++ > 0)
        m_buffer += ',';
}

// m_lastEmpty records whether this field is empty. When quoting is needed, each quote is doubled:
// a"b is written as "a""b".
void CsvRecordWriter::text(const char *utf8, size_t size)
{
    separate();
    m_lastEmpty = size == 0;
    if (!needsQuotes(utf8, size)) {
        m_buffer.append(utf8, size);
        return;
    }
    m_buffer += '"';
    for (size_t i = 0; i < size; ++i) {
        if (utf8[i] == '"')
            m_buffer += '"';
        m_buffer += utf8[i];
    }
    m_buffer += '"';
}

void CsvRecordWriter::text(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    text(utf8.constData(), size_t(utf8.size()));
}

void CsvRecordWriter::integer(int64_t value)
{
    separate();
    // 24 bytes hold any int64 in decimal (at most 19 digits plus a sign), so to_chars cannot run
    // out of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_buffer.append(digits, end);
    m_lastEmpty = false;
}

void CsvRecordWriter::real(double value)
{
    separate();
    m_buffer += csvReal(value);
    m_lastEmpty = false;
}

// Writes only the separator: NULL and empty text look the same in the CSV. The field counts as
// empty for endRecord.
void CsvRecordWriter::null()
{
    separate();
    m_lastEmpty = true;
}

void CsvRecordWriter::column(const Statement &statement, int i)
{
    sqlite3_stmt *stmt = statement.handle();
    // The switch uses the storage type of this row's value, not the column's declared type, so one
    // column can mix integers, reals and text. Blob bytes are copied as they are; the default case
    // covers SQLITE_TEXT.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        integer(sqlite3_column_int64(stmt, i));
        break;
    case SQLITE_FLOAT:
        real(sqlite3_column_double(stmt, i));
        break;
    case SQLITE_NULL:
        null();
        break;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
        text(data, size_t(sqlite3_column_bytes(stmt, i)));
        break;
    }
    default: {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        text(data, size_t(sqlite3_column_bytes(stmt, i)));
        break;
    }
    }
}

void CsvRecordWriter::endRecord()
{
    // For example, a row whose only column is NULL would otherwise be a bare CR LF; it is written
    // as "" instead.
    if (m_fields == 1 && m_lastEmpty)
        m_buffer += "\"\"";
    m_buffer += "\r\n";
    m_fields = 0;
    m_lastEmpty = false;
}

// Produces a single field without a record end, through the same quoting rules as the export.
QString csvField(const QString &text)
{
    CsvRecordWriter writer;
    writer.text(text);
    return QString::fromStdString(writer.buffer());
}

// to_chars without a precision gives the shortest round-trip digits. Zero skips the exponent test,
// which it would otherwise meet, since 0 < 1e-4. Fixed output without a point gets ".0": 100
// becomes "100.0" and 0 becomes "0.0"; 1e-5 becomes "1e-05".
std::string csvReal(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char digits[64];
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific).ptr;
        return std::string(digits, end);
    }
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
    std::string out(digits, end);
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

// Runs in phases: it checks the target, makes the staging folder, opens the database, plans the
// tables, writes each table to a staging file, and finally builds the archive in zip_close.
Result<DataTableExportReport> exportDataTables(const DataTableExportRequest &request,
                                               const DataTableExportControl &control)
{
    const QString notSaved = QString::fromLatin1(kDataTablesNotSaved);
    const auto stopped = [&] { return control.stop && control.stop->load(); };
    const QFileInfo target(request.zipPath);
    // This catches, for example, a path that ends in a separator, or one that names an existing
    // folder.
    if (target.fileName().isEmpty() || target.isDir())
        return makeError(notSaved, QStringLiteral("Not a file name: ") + request.zipPath);

    // Staged beside the archive: the same file system as its temporary file,
    // and never a memory-backed temporary folder.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                          QStringLiteral("-XXXXXX"));
    // QTemporaryDir removes the folder and the staged CSV files when it goes out of scope, on
    // every return path.
    if (!staging.isValid())
        return makeError(notSaved, staging.errorString() + QStringLiteral(": ") +
                                       QDir::toNativeSeparators(target.absolutePath()));

    Result<SqliteDb> opened = SqliteDb::open(request.databasePath, SqliteDb::Mode::ReadOnly);
    if (!opened)
        return makeError(notSaved, opened.error().text());
    SqliteDb &db = *opened;
    db.setBusyTimeout(control.busyTimeoutMs);
    // The interrupt handler is installed only when a stop flag is given.
    if (control.stop)
        sqlite3_progress_handler(db.handle(), 1000, stopHandler,
                                 const_cast<std::atomic<bool> *>(control.stop));
    // A file that is not a database, or one that is locked, fails here, so the whole export ends
    // instead of each table being left out one by one.
    if (Result<QVariant> readable = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        !readable)
        return makeError(notSaved, readable.error().text());
    // BEGIN is deferred: the read snapshot starts at the check's first read and covers every later
    // SELECT on this connection.
    if (request.checkBeforeRead) {
        // The transaction ends with the connection.
        if (Status begun = db.exec(QStringLiteral("BEGIN")); !begun)
            return makeError(notSaved, begun.error().text());
        if (Status checked = request.checkBeforeRead(db); !checked)
            return checked.error();
    }

    DataTableExportReport report;
    const auto leaveOut = [&](const QString &table, const Error &error) {
        report.leftOut << table + QStringLiteral(": ") + error.text();
    };

    // Which tables there are, what each will write and how many rows.
    std::vector<PlannedTable> planned;
    int64_t totalRows = 0;
    for (const QString &table : request.tables) {
        if (stopped())
            return makeError(QString::fromLatin1(kDataTablesStopped));
        // A schema that cannot be read leaves the table out with its reason; a table that does not
        // exist is skipped without a word.
        Result<bool> exists = tableExists(db, table);
        if (!exists) {
            leaveOut(table, exists.error());
            continue;
        }
        if (!*exists)
            continue;
        // A factory registered under the table's name takes precedence; otherwise the whole stored
        // table is written.
        const auto custom = request.sources.constFind(table);
        std::unique_ptr<DataTableSource> source = custom != request.sources.constEnd()
                                                      ? (*custom)()
                                                      : std::make_unique<WholeTableSource>(table);
        Result<bool> ready = source->prepare(db);
        if (!ready) {
            leaveOut(table, ready.error());
            continue;
        }
        if (!*ready)
            continue;
        totalRows += source->rowCount();
        planned.push_back({table, std::move(source)});
    }

    // Each table into its staging file.
    int64_t rowsDone = 0;
    // The value -1 makes sure the first reportProgress(0) is always delivered.
    int lastPercent = -1;
    const auto reportProgress = [&](int percent) {
        if (percent != lastPercent && control.progress) {
            lastPercent = percent;
            control.progress(percent);
        }
    };
    reportProgress(0);
    // Kept parallel to report.entries, index for index; the archive loop relies on this.
    QStringList stagedFiles;
    for (PlannedTable &entry : planned) {
        if (control.tableStarted)
            control.tableStarted(entry.table);
        const QString path = staging.filePath(entry.table + QStringLiteral(".csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return makeError(notSaved, file.errorString() + QStringLiteral(": ") + path);
        // Our own buffer batches the rows; writeFully keeps a failed write's
        // reason, which Qt would forget when the file is closed.
        CsvRecordWriter out;
        QString writeError;
        // After a failed write, later flushes only empty the buffer, so the first failure's reason
        // is kept. The return value says whether everything so far was written.
        const auto flush = [&] {
            std::string &buffer = out.buffer();
            if (writeError.isEmpty() && !buffer.empty())
                writeFully(file, buffer.data(), qint64(buffer.size()), &writeError);
            buffer.clear();
            return writeError.isEmpty();
        };
        int64_t tableRows = 0;
        const Status written = entry.source->writeRows(out, [&] {
            ++tableRows;
            // Example: with 200 planned rows, 100 done and 50 in this table, the progress is 150 *
            // 95 / 200 = 71. The min clamps when a source writes more rows than it counted.
            if (totalRows > 0)
                reportProgress(int(std::min<int64_t>(rowsDone + tableRows, totalRows) *
                                   kReadPercent / totalRows));
            // The buffer is flushed once it reaches 1 MiB.
            if (out.buffer().size() >= kFlushBytes && !flush())
                return false;
            return !stopped();
        });
        flush();
        file.close();
        // A failed write to staging ends the whole export rather than leaving one table out; the
        // message names the archive path.
        if (!writeError.isEmpty())
            return makeError(notSaved, writeError + QStringLiteral(": ") +
                                           QDir::toNativeSeparators(target.absoluteFilePath()));
        if (stopped())
            return makeError(QString::fromLatin1(kDataTablesStopped));
        // A read failure drops that table's partial file and leaves the table out; the following
        // tables are still exported.
        if (!written) {
            QFile::remove(path);
            leaveOut(entry.table, written.error());
            continue;
        }
        rowsDone += tableRows;
        report.rows += tableRows;
        report.entries << entry.table + QStringLiteral(".csv");
        stagedFiles << path;
    }
    planned.clear(); // statements go before the connection
    db.close();

    // No archive is opened here, so an existing file at zipPath is not touched.
    if (report.entries.isEmpty()) {
        // libzip removes the file when it closes an archive without entries:
        // an earlier archive must stay.
        QString detail = QStringLiteral("No table could be read.");
        if (!report.leftOut.isEmpty())
            detail += QStringLiteral("\n\n") + report.leftOut.join(QLatin1Char('\n'));
        return makeError(notSaved, detail);
    }

    int code = 0;
    ZipHandle archive(zip_open(QFile::encodeName(target.absoluteFilePath()).constData(),
                               ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        return makeError(notSaved, zipOpenError(code) + QStringLiteral(": ") + request.zipPath);
    // A full disk is reported with writeErrorText's sentence; any other failure is reported with
    // libzip's own message.
    const auto archiveError = [&] {
        const bool full = zip_error_code_system(zip_get_error(archive.get())) == ENOSPC;
        return makeError(notSaved, (full ? writeErrorText(ENOSPC)
                                         : QString::fromUtf8(zip_strerror(archive.get()))) +
                                       QStringLiteral(": ") + request.zipPath);
    };
    for (int i = 0; i < report.entries.size(); ++i) {
        // The source reads the staging file only when zip_close runs, so the staging folder must
        // outlive zip_close, and it does.
        zip_source_t *source =
            zip_source_file(archive.get(), QFile::encodeName(stagedFiles.at(i)).constData(), 0, 0);
        if (!source)
            return archiveError();
        const QByteArray name = report.entries.at(i).toUtf8();
        const zip_int64_t index = zip_file_add(archive.get(), name.constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // When zip_file_add fails, the archive has not taken the source, so it is freed here.
        if (index < 0) {
            zip_source_free(source);
            return archiveError();
        }
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)
            return archiveError();
    }
    // Starting from lastPercent keeps the archive phase from reporting a percent the read phase
    // already sent.
    ArchiveProgress progressState{&control, lastPercent};
    zip_register_progress_callback_with_state(archive.get(), 0.01, archiveProgress, nullptr,
                                              &progressState);
    if (control.stop)
        zip_register_cancel_callback_with_state(archive.get(), archiveCancel, nullptr,
                                                const_cast<std::atomic<bool> *>(control.stop));
    // zip_close writes a temporary file beside the target and renames it
    // over the target only when complete.
    if (zip_close(archive.get()) < 0) {
        if (stopped())
            return makeError(QString::fromLatin1(kDataTablesStopped));
        return archiveError();
    }
    // On success zip_close has already freed the archive, so the handle is released, not
    // discarded.
    archive.release();
    report.archiveBytes = QFileInfo(target.absoluteFilePath()).size();
    reportProgress(100);
    return report;
}

// Uses the default control, so there is no stop flag, no progress callback, and a 5000 ms busy
// timeout.
Status save_datatables(const QString &databasePath, const QStringList &tables,
                       const QString &zipPath)
{
    DataTableExportRequest request;
    request.databasePath = databasePath;
    request.tables = tables;
    request.zipPath = zipPath;
    Result<DataTableExportReport> report = exportDataTables(request);
    if (!report)
        return report.error();
    return Status::success();
}

QString leftOutTablesWarning(const DataTableExportReport &report)
{
    if (report.leftOut.isEmpty())
        return QString();
    return QStringLiteral("These tables could not be read and were left out of the archive:\n\n") +
           report.leftOut.join(QLatin1Char('\n'));
}

} // namespace lexmera
