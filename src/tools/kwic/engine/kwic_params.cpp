// The stop flag of a KWIC run and the error that marks a stopped run.
#include "tools/kwic/engine/kwic_params.h"

namespace lexmera {

const char *const kKwicRunStopped = "KWIC run stopped.";
const char *const kKwicHitsNotStored =
    "The hits of this search could not be stored, so its other pages cannot be shown. Run the "
    "search again.";

const char *const kKwicHitsReplaced =
    "The hits of this search were replaced by another search of this corpus, so its other pages "
    "cannot be shown. Run the search again.";

void KwicStopFlag::requestStop()
{
    m_stop.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_db && m_db->isOpen())
        m_db->interrupt();
}

void KwicStopFlag::attach(SqliteDb *db)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_db = db;
    // A stop that came before the connection opened still ends its first
    // statement.
    if (m_db && m_db->isOpen() && m_stop.load())
        m_db->interrupt();
}

bool isStopError(const Error &error)
{
    return error.message == QLatin1String(kKwicRunStopped);
}

} // namespace lexmera
