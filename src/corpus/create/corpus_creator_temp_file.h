// The temporary database file of a build or of a corpus copy: a held
// temporary file beside the corpus file (held_temporary_file.h) under a hidden
// name that no "*.db" listing or filter picks up
// (".my_corpus.db.building-1a2b3c4d"), moved over the corpus file in one
// durable rename when the build has succeeded (replaceCorpusFile), and
// removed on every other path. So a failed build never touches the corpus
// that was there, and the leftover of a killed build is recognised (its hold
// is gone) and removed by the next build of that corpus or by the library
// listing. Used by the corpus creators, corpus imports and the library's
// Save.
#pragma once

#include "base/result.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/held_temporary_file.h"

#include <QString>

namespace lexmera {

class TemporaryCorpusFile : public HeldTemporaryFile
{
public:
    // Removes the unheld leftovers of earlier replacements of TARGET, then
    // creates an empty file beside TARGET and holds it. Fails with the
    // system's reason as message.
    static Result<TemporaryCorpusFile>
    createBeside(const QString &target, TemporaryPurpose purpose = TemporaryPurpose::Build);

    TemporaryCorpusFile() = default;

    // Replaces TARGET by this file (this file's own connections must be
    // closed) through replaceCorpusFile: the corpus at TARGET is locked, its
    // stale side files removed under the lock and the rename is durable.
    // Fails, keeping TARGET as it was, with the in-use message or "The corpus
    // file could not be replaced: {target}" and the system's reason; this
    // file then stays temporary and is removed with this object.
    Status moveTo(const QString &target);

private:
    explicit TemporaryCorpusFile(HeldTemporaryFile held) : HeldTemporaryFile(std::move(held)) {}
};

} // namespace lexmera
