// The ZIP of CSV tables; see data_table_export.h.
#include "corpus/data_table_export.h"

#include "corpus/sqlite_db.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <zip.h>

#include <cstdio>
#include <deque>
#include <memory>

namespace lexmera {

namespace {

// Deleter for the archive handle. zip_discard frees the archive without writing it, so every early
// return below leaves the temporary file unwritten by libzip.
struct ZipDiscard
{
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};

// A NULL cell gives a null string, which csvField passes through as an empty field. A real is
// printed in its shortest round-trip form and gets ".0" unless it has a point, an exponent or an
// "n" (inf, nan): 3.0 prints "3" and becomes "3.0", while 1e20 stays "1e+20". Other types use
// SQLite's text form.
QString cellText(const Statement &s, int i)
{
    if (s.isNull(i))
        return QString();
    const QVariant v = s.value(i);
    if (v.userType() == QMetaType::Double) {
        // A real keeps a point (1.0, not 1), as the stored value is real.
        QString text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
            !text.contains(QLatin1String("n")))
            text += QLatin1String(".0");
        return text;
    }
    return s.text(i);
}

// Builds the whole table as one string and converts it to UTF-8 once at the end. The table name
// goes through quoteIdentifier, so any name is read as an identifier. Every line, including the
// last, ends in CR LF.
Result<QByteArray> tableCsv(SqliteDb &db, const QString &table)
{
    Result<Statement> read =
        db.prepare(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table)));
    if (!read)
        return read.error();
    QString text;
    QStringList header;
    for (int i = 0; i < read->columnCount(); ++i)
        header << csvField(read->columnName(i));
    text += header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (;;) {
        const Statement::Step step = read->step();
        if (step == Statement::Step::Done)
            break;
        // A failed step ends the whole export, with a message naming the table and SQLite's own
        // error text.
        if (step == Statement::Step::Error)
            return makeError(QStringLiteral("The table %1 could not be read.").arg(table),
                             db.errorMessage());
        QStringList cells;
        for (int i = 0; i < read->columnCount(); ++i)
            cells << csvField(cellText(*read, i));
        text += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return text.toUtf8();
}

} // namespace

// The comma is tested here regardless of any delimiter, because this dialect is always
// comma-separated. For example, say "hi" becomes "say ""hi""" in quotes, while plain text and
// empty text come back unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Every table is read into memory before the archive is opened, so a read failure returns before
// any file is created.
Status save_datatables(const QString &databasePath, const QStringList &tables,
                       const QString &zipPath)
{
    Result<SqliteDb> db = SqliteDb::open(databasePath, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
    // The archive's members stay alive until it is written.
    std::deque<QByteArray> members;
    QStringList names;
    for (const QString &table : tables) {
        // names and members grow together only for existing tables, so index i pairs each buffer
        // with its file name below.
        if (!db->tableExists(table))
            continue;
        Result<QByteArray> csv = tableCsv(*db, table);
        if (!csv)
            return csv.error();
        members.push_back(std::move(*csv));
        names << table + QStringLiteral(".csv");
    }

    const QFileInfo target(zipPath);
    // The temporary file sits in the target's own folder under a dot-prefixed name, so /out/t.zip
    // is written as /out/.t.zip.XXXXXX (random characters) and the final rename stays within one
    // file system.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return makeError(QStringLiteral("The data tables could not be saved."),
                         temporary.errorString() + QStringLiteral(": ") + zipPath);
    const QString partPath = temporary.fileName();
    // Closed so libzip can open the path itself. The QTemporaryFile object still holds the name
    // and, with its default auto-remove, deletes the file on any return that comes before the
    // rename.
    temporary.close();
    int code = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(QFile::encodeName(partPath).constData(), ZIP_TRUNCATE, &code));
    if (!archive) {
        // zip_open reports failure only as a numeric code; a zip_error_t turns that code into text
        // and is then released.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return makeError(QStringLiteral("The data tables could not be saved."), text);
    }
    for (size_t i = 0; i < members.size(); ++i) {
        const QByteArray name = names.at(int(i)).toUtf8();
        zip_source_t *source =
            zip_source_buffer(archive.get(), members[i].constData(), zip_uint64_t(members[i].size()), 0);
        if (!source)
            return makeError(QStringLiteral("The data tables could not be saved."),
                             QString::fromUtf8(zip_strerror(archive.get())));
        const zip_int64_t index =
            zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A source whose add failed still belongs to the caller and is freed here; once an add
            // succeeds, the archive owns the source.
            zip_source_free(source);
            return makeError(QStringLiteral("The data tables could not be saved."),
                             QString::fromUtf8(zip_strerror(archive.get())));
        }
        // ZIP_CM_STORE writes each member uncompressed; the call's return value is not checked.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // On failure the handle stays valid, so its error text is read before the partial file is
    // removed; the unique_ptr then discards the handle.
    if (zip_close(archive.get()) < 0) {
        const QString text = QString::fromUtf8(zip_strerror(archive.get()));
        QFile::remove(partPath);
        return makeError(QStringLiteral("The data tables could not be saved."), text);
    }
    // A successful zip_close has already freed the archive, so ownership is dropped here to keep
    // the deleter from discarding it a second time.
    archive.release();
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(partPath);
        return makeError(QStringLiteral("The data tables could not be saved."), zipPath);
    }
    return Status::success();
}

} // namespace lexmera
