// The records of the File View engine: the parameters of a search or a jump
// (FileParams), of one re-rendering (JumpParams), one row of the shown
// document as read from `corpus` (FileRow) and the result a search hands the
// tab (FileSearchResult). Plain values, copied between threads; the tab
// builds them on the interface thread, the worker only reads them.
#pragma once

#include "search/params.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace lexmera {

// One hit: the doc_token_id of each of its rows, in term order (a Full Regex
// hit: every row from the first to the last token the match touches).
using FileHit = QVector<qint64>;

struct FileParams : Params
{
    qint64 doc_id = 0;
    QString color;             // hit colour, a CSS colour text
    QString list_type;         // lower-case list type of the display form
    QStringList list_types;    // the corpus's list types; carried, never read
    bool use_query_ast = true; // Global.General.useQueryAST when the run was made
};

// One `corpus` row of the document.
struct FileRow
{
    qint64 doc_token_id = 0;
    QString type;
    QString type_ws; // the text after the token up to the next one
    QString pos;
    QString headword;
};

struct JumpParams
{
    QString corpus_path;
    qint64 doc_id = 0;
    QVector<FileHit> hits;      // every hit of the shown document
    std::optional<FileHit> hit; // the current hit; none: no hit is current
    QString color;
    QString list_type;
    QStringList list_types;
    QVector<FileRow> cached_file_rows; // empty: the rows are read from the corpus
};

struct FileSearchResult
{
    QString doc_file_name; // last path component of docs.doc_file_name
    qint64 doc_type_count = 0;
    qint64 doc_token_count = 0;
    int hit_count = 0;
    QStringList file_contents; // one rendered string per row, in doc_token_id order
    QVector<FileHit> hit_ids;  // numbered from 0 in the order found
    QVector<FileRow> cached_file_rows;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::FileSearchResult)
