// The side files of a corpus file; see corpus_side_files.h.
#include "corpus/store/corpus_side_files.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace lexmera {

namespace {

// What the existing file at PATH is when it is not a regular file ("a named
// pipe", ...); empty for a regular file or no file. A link is followed, as
// SQLite's open follows it.
QString irregularKind(const QString &path)
{
#ifndef Q_OS_WIN
    // stat, not lstat, is used so that a link is followed; a failed stat (no file at PATH) gives
    // the same empty answer as a regular file.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("a special file");
#else
    // Windows' file info tells only folders from other files, so every other kind is reported as
    // "a special file".
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return QString();
    return info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a special file");
#endif
}

} // namespace

const QStringList &corpusSideFileSuffixes()
{
    // Built once on first call. The order of the suffixes is the order in which
    // irregularSideFileRefusal checks them, so it decides which side file that sentence names.
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                         QStringLiteral("-shm")};
    return suffixes;
}

bool isCorpusSideFile(const QString &name)
{
    // No suffix ends another, so the first match is the only one. "x.DB-wal" strips to "x.DB",
    // which is a corpus name; "notes-journal" strips to "notes", which is not.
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

QString irregularSideFileRefusal(const QString &path)
{
    for (const QString &suffix : corpusSideFileSuffixes()) {
        // Returns at the first irregular side file. For "/c/z.db" with a folder at
        // "/c/z.db-journal", that is "z.db-journal" and "a folder".
        const QString kind = irregularKind(path + suffix);
        if (kind.isEmpty())
            continue;
        const QString side = QFileInfo(path).fileName() + suffix;
        return QStringLiteral("The corpus database \"%1\" cannot be opened: \"%2\" beside it is "
                              "%3, not a regular file. Remove or rename \"%2\", then try again.")
            .arg(path, side, kind);
    }
    return QString();
}

bool removeCorpusSideFiles(const QString &path)
{
    bool none = true;
    for (const QString &suffix : corpusSideFileSuffixes()) {
        const QString side = path + suffix;
        // QFile::remove also fails when the file is missing, so the existence check tells a
        // missing file (counted as gone) from one left behind. A failure does not stop the loop,
        // which still tries the other suffixes.
        if (!QFile::remove(side) && QFileInfo::exists(side))
            none = false;
    }
    return none;
}

} // namespace lexmera
