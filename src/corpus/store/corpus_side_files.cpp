// The side files of a corpus file; see corpus_side_files.h.
#include "corpus/store/corpus_side_files.h"

#include <QFile>
#include <QFileInfo>

namespace lexmera {

const QStringList &corpusSideFileSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                         QStringLiteral("-shm")};
    return suffixes;
}

bool isCorpusSideFile(const QString &name)
{
    for (const QString &suffix : corpusSideFileSuffixes()) {
        if (name.endsWith(suffix))
            return isCorpusFileName(name.left(name.size() - suffix.size()));
    }
    return false;
}

bool isCorpusFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

bool removeCorpusSideFiles(const QString &path)
{
    bool none = true;
    for (const QString &suffix : corpusSideFileSuffixes()) {
        const QString side = path + suffix;
        if (!QFile::remove(side) && QFileInfo::exists(side))
            none = false;
    }
    return none;
}

} // namespace lexmera
