// The temporary database file of a raw-files build: made beside the corpus
// file under a hidden, unused name (".my_corpus.building-1a2b3c4d.db"), moved
// over the corpus file in one rename when the build has succeeded, and removed
// (with any journal SQLite left) on every other path. So a failed build never
// touches the corpus that was there. Used by the corpus creator.
#pragma once

#include "app/result.h"

#include <QString>

namespace lexmera {

class TemporaryCorpusFile
{
public:
    // Creates an empty file beside TARGET (same folder, so the final rename
    // stays on one file system). Fails with the system's reason as message.
    static Result<TemporaryCorpusFile> createBeside(const QString &target);

    TemporaryCorpusFile() = default;
    // Removes the file unless it was moved into place.
    ~TemporaryCorpusFile();
    TemporaryCorpusFile(TemporaryCorpusFile &&other) noexcept;
    TemporaryCorpusFile &operator=(TemporaryCorpusFile &&other) noexcept;
    TemporaryCorpusFile(const TemporaryCorpusFile &) = delete;
    TemporaryCorpusFile &operator=(const TemporaryCorpusFile &) = delete;

    const QString &path() const { return m_path; }

    // Replaces TARGET by this file in one step (any connection to the file
    // must be closed). Journal files left beside TARGET by its old database
    // are removed afterwards: they belong to the replaced content. Fails with
    // "The corpus file could not be replaced: {target}" and the system's
    // reason; the file then stays temporary and is removed.
    Status moveTo(const QString &target);

    // Removes the file now; safe to repeat.
    void discard();

private:
    explicit TemporaryCorpusFile(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

} // namespace lexmera
