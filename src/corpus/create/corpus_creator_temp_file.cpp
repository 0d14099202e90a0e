// Temporary corpus file beside the corpus file; see corpus_creator_temp_file.h.
#include "corpus/create/corpus_creator_temp_file.h"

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
    // The hold's descriptor is closed right after the rename, before any
    // other thread of the program may open the file it now is.
    return replaceCorpusFile(
        path(), target, [this] { prepareRename(); }, [this] { release(); });
}

} // namespace lexmera
