// SearcherFile: the File View search worker. It reads one document of the
// target corpus, finds the hits of the term in it (through the query plans,
// tied to the document and driven by its rows, or through Full Regex over the
// stored full text) and returns the document's rows, rendered with every hit
// marked, with its counts and hits. The tab runs it in a thread of its own for
// a search and directly on the interface thread for a jump. It writes nothing.
//
// Invariants of a result:
//  1. cached_file_rows are the document's `corpus` rows in doc_token_id order;
//     file_contents[k] renders cached_file_rows[k].
//  2. Every position of every hit is the doc_token_id of a row of this
//     document: a multi-word hit near the end never reaches into the next one.
//  3. hit_ids keep the order of the plans, each plan's hits in document order;
//     a row found by two alternatives gives two hits.
#pragma once

#include "search/worker_kit.h"
#include "tools/file/engine/file_params.h"

#include <optional>

namespace lexmera {

// "Error selecting data from the database table. ..." and the error: a read
// of the document's rows failed.
QString fileRowsReadWarning(const Error &error);

// The document's rows (doc_token_id, type, type_ws, pos, headword) in
// doc_token_id order. The thread that owns DB.
Result<QVector<FileRow>> readFileRows(SqliteDb &db, qint64 docId);

class SearcherFile : public SearchWorker
{
    Q_OBJECT
public:
    // A jump passes no CONTEXT and no SQL record.
    explicit SearcherFile(FileParams params, std::optional<ContextParams> context = std::nullopt,
                          std::optional<SQLParams> sql = std::nullopt);

    // The whole run on the calling thread; ends with signalFinished on every
    // path.
    void start() { run(); }

signals:
    void signalResult(const lexmera::FileSearchResult &result);

protected:
    void execute() override;

private:
    // The hits of the query path and of the Full Regex path; nothing after
    // a warning, or after a busy or damaged database, which they keep in
    // m_hitsFailure.
    QVector<FileHit> get_hits_in_file();
    QVector<FileHit> get_hits_in_file_full_regex();

    FileParams m_params;
    std::optional<ContextParams> m_context;
    std::optional<SQLParams> m_sql;
    std::optional<Error> m_hitsFailure; // ends the run
};

} // namespace lexmera
