// The stored KWIC hits of one document, for File View.
#include "tools/kwic/engine/get_file_kwic_hits.h"

#include "corpus/store/connection.h"

namespace lexmera {

namespace {
const char *const kEntriesError = "Error creating the database entries. Check that your search "
                                  "query is valid. The error is shown below:\n";
}

GetFileKWICHits::GetFileKWICHits(FileKwicHitsRecord record, QObject *parent)
    : QObject(parent), m_record(std::move(record))
{
    // The connection opens once, here; on failure m_db stays closed and the error text is kept for
    // get_hits to report.
    auto db = connect_with_busy_timeout(m_record.corpus_path);
    if (db)
        m_db = std::move(*db);
    else
        m_openError = db.error().text();
}

GetFileKWICHits::~GetFileKWICHits()
{
    close();
}

FileKwicHits GetFileKWICHits::get_hits()
{
    FileKwicHits out;
    if (!m_db.isOpen()) {
        // A closed connection gives the stored open error, or the fixed closed-connection text
        // when there is none.
        emit signalWarning(
            QString::fromLatin1(kEntriesError) +
            (m_openError.isEmpty() ? QStringLiteral("The connection is closed.") : m_openError));
        return out;
    }
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT doc_token_id, hit_size FROM kwic WHERE doc_id = ? ORDER BY kwic_id"));
    if (!stmt) {
        emit signalWarning(QString::fromLatin1(kEntriesError) + stmt.error().detail);
        return out;
    }
    stmt->bind(1, int64_t(m_record.doc_id));
    for (;;) {
        const auto step = stmt->step();
        if (step == Statement::Step::Done)
            break;
        if (step == Statement::Step::Error) {
            emit signalWarning(QString::fromLatin1(kEntriesError) + m_db.errorMessage());
            // A failed step drops the hits read so far, so the caller gets no hits and
            // clicked_index -1.
            return FileKwicHits();
        }
        // Each row is one hit, given as its first token position and its size: first 40 and size 3
        // give {40, 41, 42}, and that hit becomes clicked_index when it equals hit_id_range.
        const int64_t first = stmt->int64(0);
        const int64_t size = stmt->int64(1);
        QVector<int64_t> positions;
        for (int64_t i = 0; i < size; ++i)
            positions << first + i;
        if (positions == m_record.hit_id_range)
            out.clicked_index = out.hits.size();
        out.hits << positions;
    }
    return out;
}

void GetFileKWICHits::close()
{
    m_db.close();
}

} // namespace lexmera
