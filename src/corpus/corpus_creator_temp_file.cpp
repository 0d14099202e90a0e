// Temporary corpus file beside the corpus file; see corpus_creator_temp_file.h.
#include "corpus/corpus_creator_temp_file.h"

namespace lexmera {

Result<TemporaryCorpusFile> TemporaryCorpusFile::createBeside(const QString &target,
                                                              TemporaryPurpose purpose)
{
    Result<HeldTemporaryFile> held = HeldTemporaryFile::createBeside(target, purpose);
    if (!held)
        return held.error();
    return TemporaryCorpusFile(std::move(held).value());
}

Status TemporaryCorpusFile::moveTo(const QString &target)
{
    // replaceCorpusFile does the replacing, running prepareRename through the callback it is
    // handed.
    const Status moved = replaceCorpusFile(path(), target, [this] { prepareRename(); });
    // Only a successful move releases the file; after a failure it stays held, so it remains
    // temporary.
    if (moved)
        release();
    return moved;
}

} // namespace lexmera
