// Depth-first folder walk with QDir listings. Links to folders are listed by
// QDir as folders; they are recognised and passed over so that a link cycle
// cannot make the walk endless.
#include "base/walk_file_paths.h"

#include "base/natural_sort.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lexmera {
namespace {

// Returns false once the limit has been reached.
bool walkInto(const QString &folder, bool fullPath, int limit, QStringList &out)
{
    const QDir dir(folder);
    if (!dir.isReadable())
        return true;
    const QDir::Filters filters =
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Name);
    QStringList subFolders;
    for (const QFileInfo &info : entries) {
        if (info.isDir()) {
            if (!info.isSymLink())
                subFolders << info.filePath();
            continue;
        }
        out << (fullPath ? info.filePath() : info.fileName());
        if (limit > 0 && out.size() >= limit)
            return false;
    }
    for (const QString &sub : subFolders) {
        if (!walkInto(sub, fullPath, limit, out))
            return false;
    }
    return true;
}

} // namespace

QStringList walkFilePaths(const QString &folder, bool fullPath, int limit)
{
    QStringList out;
    if (QFileInfo(folder).isDir())
        walkInto(QDir::fromNativeSeparators(folder), fullPath, limit, out);
    return out;
}

QStringList filesWithExtensions(const QString &folder, const QStringList &extensions)
{
    QStringList out;
    for (const QString &path : walkFilePaths(QFileInfo(folder).absoluteFilePath())) {
        if (extensions.contains(fileExtension(path)))
            out << QFileInfo(path).absoluteFilePath();
    }
    return naturalSort(out);
}

QString fileExtension(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\'));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Leading dots belong to the name (".profile" has no extension).
    int firstNonDot = 0;
    while (firstNonDot < name.size() && name.at(firstNonDot) == QLatin1Char('.'))
        ++firstNonDot;
    if (dot < firstNonDot)
        return QString();
    return name.mid(dot);
}

} // namespace lexmera
