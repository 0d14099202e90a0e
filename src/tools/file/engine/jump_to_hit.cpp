// Re-rendering of the shown document; see jump_to_hit.h.
#include "tools/file/engine/jump_to_hit.h"

#include "corpus/store/connection.h"
#include "tools/file/engine/file_rendering.h"
#include "tools/file/engine/searcher_file.h"

namespace lexmera {

// Holds one JumpParams and renders the document from it. When no cached rows came with the params,
// the constructor opens a read-only corpus connection and keeps either the open database or the
// opening error. get_output_text_tokens renders from the cached rows, or from rows read through
// that connection. close, which the destructor also runs, drops the connection.
JumpToHit::JumpToHit(JumpParams params, QObject *parent)
    : QObject(parent), m_params(std::move(params))
{
    if (!m_params.cached_file_rows.isEmpty())
        return;
    Result<SqliteDb> opened = connect_with_busy_timeout(
        m_params.corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, SqliteDb::Mode::ReadOnly);
    if (opened)
        m_db.emplace(std::move(*opened));
    else
        m_openError = opened.error();
}

JumpToHit::~JumpToHit()
{
    close();
}

QStringList JumpToHit::get_output_text_tokens()
{
    QVector<FileRow> read;
    const QVector<FileRow> *rows = &m_params.cached_file_rows;
    if (rows->isEmpty()) {
        // With no connection and no stored opening error (for example after close), a generic
        // closed-connection error is reported.
        Result<QVector<FileRow>> fetched =
            m_db ? readFileRows(*m_db, m_params.doc_id)
                 : Result<QVector<FileRow>>(m_openError.value_or(
                       makeError(QStringLiteral("The corpus connection is closed."))));
        if (!fetched) {
            emit signalWarning(fileRowsReadWarning(fetched.error()));
            return {};
        }
        read = std::move(*fetched);
        rows = &read;
    }
    return renderFileRows(*rows, m_params.hits, m_params.hit, m_params.color, m_params.list_type);
}

void JumpToHit::close()
{
    if (m_db)
        m_db->close();
    m_db.reset();
}

} // namespace lexmera
