// The temporary database file of a build: made beside the corpus file under a
// hidden name that no "*.db" listing or filter picks up
// (".my_corpus.db.building-1a2b3c4d"), locked for as long as the build holds
// it, moved over the corpus file in one rename when the build has succeeded,
// and removed on every other path. So a failed build never touches the corpus
// that was there, and the leftover of a killed build is recognised (its lock
// is gone) and removed by the next build of that corpus or by the library
// listing (remove_stale_build_files). Used by the corpus creators.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace lexmera {

class TemporaryCorpusFile
{
public:
    // Removes the unheld leftovers of earlier builds of TARGET, then creates
    // an empty file beside TARGET (same folder, so the final rename stays on
    // one file system) and locks it. Fails with the system's reason as
    // message.
    static Result<TemporaryCorpusFile> createBeside(const QString &target);

    TemporaryCorpusFile() = default;
    // Removes the file unless it was moved into place.
    ~TemporaryCorpusFile();
    TemporaryCorpusFile(TemporaryCorpusFile &&other) noexcept;
    TemporaryCorpusFile &operator=(TemporaryCorpusFile &&other) noexcept;
    TemporaryCorpusFile(const TemporaryCorpusFile &) = delete;
    TemporaryCorpusFile &operator=(const TemporaryCorpusFile &) = delete;

    const QString &path() const { return m_path; }

    // Replaces TARGET by this file in one step (this file's own connections
    // must be closed). An existing corpus at TARGET is locked exclusively
    // first (check_corpus_not_in_use's wait), so no other connection is
    // reading or writing it when it is replaced and no journal of another
    // connection is left beside the new file; a journal left by a crashed
    // writer is rolled back into the old file by that lock, and any side file
    // still beside TARGET (left by a removed corpus, or beside a file that is
    // no database) is removed before the rename. Fails, keeping TARGET as it
    // was, with the in-use message or "The corpus file could not be replaced:
    // {target}" and the system's reason; this file then stays temporary and
    // is removed.
    Status moveTo(const QString &target);

    // Removes the file now; safe to repeat.
    void discard();

private:
    TemporaryCorpusFile(QString path, int lockHandle)
        : m_path(std::move(path)), m_lockHandle(lockHandle)
    {
    }
    void unlock();

    QString m_path;
    int m_lockHandle = -1; // open descriptor holding the lock (POSIX)
};

// Fails with "The corpus file is in use: {path}" and the advice to wait when
// another connection holds a lock on the corpus database at PATH for the
// wait of DEFAULT_DB_LOCK_TIMEOUT_SECONDS (a search writing its results, an
// indexing run). A missing file, and a file that is no database, are not in
// use. Any thread.
Status check_corpus_not_in_use(const QString &path);

// Removes, in FOLDER, the temporary files of builds that no running build
// holds (the leftovers of a killed or crashed build, and any journal beside
// them). Gives the paths removed. Files of running builds are kept. The
// corpus library calls it when it lists a folder; a build calls it for its
// own corpus name. Any thread.
QStringList remove_stale_build_files(const QString &folder);

} // namespace lexmera
