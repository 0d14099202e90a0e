// Document metadata of a corpus built from texts: reads the user's metadata
// files (".csv" comma-, anything else tab-separated, always UTF-8), matches
// their rows to the documents in `docs` by file name or doc_id, merges the
// folder-derived categories and writes `doc_metadata` and
// `doc_metadata_columns`. The corpus creator runs it on its own connection,
// inside its one transaction; commit, rollback and showing reports are its.
#pragma once

#include "base/result.h"
#include "corpus/convert/csv_reader.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

class SqliteDb;

// A category derived from a document's source: its doc_id, the source's file
// name without extension and the name of the folder that holds it.
struct DerivedMetadataRow
{
    qint64 doc_id = 0;
    QString name;
    QString category;
};

// The unreadable files of a build step, one entry per file ("{path}\n{reason}"),
// and the scrolling warning that reports them.
struct FileReadReport
{
    QString file_type; // "metadata", "user", ...
    QStringList entries;

    bool isEmpty() const { return entries.isEmpty(); }
    // "The following {file_type} file could not be read.\nSee the error report
    // below." ("files" for more than one entry).
    QString message() const;
    // The entries joined with a blank line.
    QString detail() const;
};

// One metadata column: its SQL name (unique without regard to letter case) and
// the name shown to the user.
struct MetadataColumn
{
    QString name;
    QString display_name;
};

// The column names of one header row. TAKEN holds the names given so far
// (compared without regard to letter case, as SQLite compares identifiers);
// the new names are added to it. Lookup cells ("filename", "doc_id") give no
// column. Duplicates are renamed: "doc_id" -> "doc_id_original", "filename" ->
// "filename_original" when free, else NAME_2, NAME_3, ... the first free.
// Each entry pairs the cell's position in HEADER with its column.
QVector<QPair<int, MetadataColumn>> metadataColumnsForHeader(const QStringList &header,
                                                             QStringList &taken);

class CreateMetaDataTables
{
public:
    // CON must stay open for the object's life. METADATA_FILES are read in the
    // given order; DOC_METADATA_ROWS are used only with AUTO_METADATA_DOCS.
    CreateMetaDataTables(QStringList metadata_files, SqliteDb &con,
                         QVector<DerivedMetadataRow> doc_metadata_rows, bool auto_metadata_docs,
                         DecodeErrors decodeErrors);

    // Reads the files, matches their rows to `docs`, and (when any row results)
    // drops and creates both tables and fills them. Files that could not be
    // used are in the returned report (file type "metadata"), for the caller
    // to show. Fails only on a database error, which should end the build;
    // nothing is committed or rolled back here.
    Result<FileReadReport> start();

private:
    QStringList m_files;
    SqliteDb &m_con;
    QVector<DerivedMetadataRow> m_derived;
    bool m_autoMetadata;
    DecodeErrors m_decodeErrors;
};

} // namespace lexmera
