// The data-table export of the table tools (save_datatables): named tables of
// a corpus database written as "{table}.csv" files into one new ZIP archive,
// entries stored without compression, in the order asked. CSV in the Excel
// dialect: comma-separated, double quotes only around fields that hold a
// comma, a quote or a line break (quotes doubled), records ended by CR LF, a
// header record of the column names, UTF-8 without a byte-order mark, NULL as
// an empty field, integers in decimal, reals in their shortest round-trip
// form (exponent form below 1e-4 and from 1e16 on).
//
// Rows are streamed: each table goes into a staging file beside the archive,
// and libzip writes the archive under a temporary name and renames it into
// place only when it is complete, so memory stays flat in the number of rows
// and a failed or stopped export leaves an earlier archive as it was.
// Table names come from the tools' own lists and are quoted as identifiers.
// The export reads; it never writes the corpus. Any thread (one connection of
// its own); DataTableExportJob runs it in a thread for the interface.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lexmera {

// CSV records of one file, appended to a byte buffer that the owner flushes.
class CsvRecordWriter
{
public:
    // One field: text (UTF-8), quoted when the dialect asks for it.
    void text(const char *utf8, size_t size);
    void text(const QString &value);
    void integer(int64_t value);
    void real(double value);
    void null();
    // One field from column I of the current row of STATEMENT, by its type.
    void column(const Statement &statement, int i);
    // Ends the record (CR LF). A record of one empty field is written as ""
    // so that it does not read back as a blank line, which readers skip.
    void endRecord();

    std::string &buffer() { return m_buffer; }

private:
    void separate();

    std::string m_buffer;
    int m_fields = 0;
    bool m_lastEmpty = false;
};

// One field in the Excel dialect.
QString csvField(const QString &text);
// A real number as the export writes it: the shortest digits that read back
// to the same double; fixed form with at least one decimal ("1.0", "0.0001",
// "123.25") for magnitudes in [1e-4, 1e16), else exponent form ("1e-05",
// "1.5e+16"); "nan", "inf", "-inf".
std::string csvReal(double value);

// The rows of a table that is not written whole from its stored rows (the
// KWIC concordance, rebuilt from its positions). Made, used and dropped on the
// export's thread.
class DataTableSource
{
public:
    virtual ~DataTableSource() = default;
    // Prepares the read. False: there is nothing to write (no entry, no
    // message). A failure leaves the table out with its reason.
    virtual Result<bool> prepare(SqliteDb &db) = 0;
    // Rows that writeRows will write, for the progress; 0 when unknown.
    virtual int64_t rowCount() const = 0;
    // Writes the header and every row; ROW_WRITTEN after each row, returning
    // false to stop. Fails with the database's reason.
    virtual Status writeRows(CsvRecordWriter &out, const std::function<bool()> &rowWritten) = 0;
};
using DataTableSourceFactory = std::function<std::unique_ptr<DataTableSource>()>;

struct DataTableExportRequest
{
    QString databasePath;
    QStringList tables; // archive order; entries "{table}.csv"
    QString zipPath;
    // Tables written by a source instead of SELECT * (by table name).
    QHash<QString, DataTableSourceFactory> sources;
    // When set, every table is read in one read transaction that begins with
    // this check, so what it found holds for every row written. A failure
    // ends the export with the check's error as it stands (nothing written).
    std::function<Status(SqliteDb &db)> checkBeforeRead;
};

struct DataTableExportReport
{
    QStringList entries; // written, in order
    QStringList leftOut; // "{table}: {reason}" for tables left out by an error
    int64_t rows = 0;    // data records written, headers not counted
    int64_t archiveBytes = 0;
};

struct DataTableExportControl
{
    const std::atomic<bool> *stop = nullptr;   // set: the export ends, writing nothing
    std::function<void(int percent)> progress; // 0..100, on each change
    // Before each table is read (tests use it to lock the corpus meanwhile).
    std::function<void(const QString &table)> tableStarted;
    int busyTimeoutMs = 5000;
};

// The texts a failed export reports.
inline constexpr char kDataTablesNotSaved[] = "The datatables could not be saved.";
inline constexpr char kDataTablesStopped[] = "The datatables export was stopped.";

// Writes the tables of REQUEST. A table that does not exist is left out
// silently, and so is a source with nothing to write; a table that exists but
// cannot be read (a locked corpus, a failed read) is left out and named in
// leftOut. Fails (kDataTablesNotSaved with the reason) when the corpus cannot
// be opened or read at all, when the archive or its staging files cannot be
// written (a full disk as "The disk is full: {archive path}"), or when no
// table could be written; fails with kDataTablesStopped when stopped. A
// failure leaves any earlier file at zipPath untouched.
Result<DataTableExportReport> exportDataTables(const DataTableExportRequest &request,
                                               const DataTableExportControl &control = {});

// exportDataTables of TABLES (each written whole) without a report.
Status save_datatables(const QString &databasePath, const QStringList &tables,
                       const QString &zipPath);

// The warning for tables left out of an archive that was written; empty when
// none was.
QString leftOutTablesWarning(const DataTableExportReport &report);

} // namespace lexmera
