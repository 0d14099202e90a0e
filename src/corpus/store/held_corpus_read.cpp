// Reads of corpus files kept open by their thread; see held_corpus_read.h.
//
// The holds of a thread are listed in a list of that thread, so that the busy
// handler, which runs on the thread whose statement waits, finds those on
// the file it waits for without any lock of its own.
#include "corpus/store/held_corpus_read.h"

#include "corpus/store/connection.h"
#include "corpus/store/corpus_damage.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace lexmera {

struct HeldCorpusRead::State
{
    SqliteDb db;
    QString file; // fileKey of the path
};

namespace {

thread_local std::vector<HeldCorpusRead::State *> t_held;

// One name for a file under all of its names, as far as the path tells.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void forget(HeldCorpusRead::State *state)
{
    t_held.erase(std::remove(t_held.begin(), t_held.end(), state), t_held.end());
}

} // namespace

Result<HeldCorpusRead> HeldCorpusRead::begin(const QString &path)
{
    Result<SqliteDb> db =
        connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
    // A deferred transaction takes the shared lock at its first read and keeps
    // it to its end. The schema cookie is that read: it needs no schema, so
    // the lock is taken once (a statement that needs the schema takes it
    // twice, once to read the schema and once to run).
    Status read = db->exec(QStringLiteral("BEGIN"));
    if (read)
        read = db->exec(QStringLiteral("PRAGMA schema_version"));
    if (!read) {
        if (const QString damage = recordedCorpusDamage(path); !damage.isEmpty())
            return makeError(damage);
        return makeError(read.error().detail, path);
    }
    HeldCorpusRead held;
    held.m_state = std::make_unique<State>();
    held.m_state->db = std::move(db).value();
    held.m_state->file = fileKey(path);
    t_held.push_back(held.m_state.get());
    return held;
}

HeldCorpusRead::HeldCorpusRead() = default;

HeldCorpusRead::~HeldCorpusRead()
{
    end();
}

HeldCorpusRead::HeldCorpusRead(HeldCorpusRead &&other) noexcept = default;

HeldCorpusRead &HeldCorpusRead::operator=(HeldCorpusRead &&other) noexcept
{
    if (this != &other) {
        end();
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool HeldCorpusRead::isHeld() const
{
    return m_state && m_state->db.isOpen();
}

void HeldCorpusRead::end()
{
    if (!m_state)
        return;
    forget(m_state.get());
    m_state->db.close();
    m_state.reset();
}

void endHeldCorpusReadsOf(const QString &path)
{
    if (t_held.empty())
        return;
    const QString file = fileKey(path);
    for (auto it = t_held.begin(); it != t_held.end();) {
        if ((*it)->file == file) {
            (*it)->db.close();
            it = t_held.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lexmera
