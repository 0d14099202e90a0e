// The data-table export of the table tools (save_datatables): named tables of
// a corpus database written as "{table}.csv" files into one new ZIP archive,
// stored without compression. CSV in the Excel dialect: comma-separated,
// double quotes only around fields that hold a comma, a quote or a line
// break (quotes doubled), lines ended by CR LF, a header row of the column
// names, rows in storage order, UTF-8, NULL as an empty field. Table names
// come from the tools' own lists and are quoted as identifiers. Any thread.
#pragma once

#include "app/result.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// Writes TABLES of the corpus at DATABASEPATH, in order, into a new archive
// at ZIPPATH. The archive is written beside ZIPPATH under a temporary name
// and renamed into place only when complete, so a failure leaves no partial
// file and an existing file at ZIPPATH untouched. A table that does not exist
// is left out silently (an export before any search holds `corpus_info`
// alone). Fails with a message naming the archive or the table.
Status save_datatables(const QString &databasePath, const QStringList &tables,
                       const QString &zipPath);

// One CSV field in the Excel dialect.
QString csvField(const QString &text);

} // namespace lexmera
