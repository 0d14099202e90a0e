// Display paths of media files.
#include "tools/kwic/ui/media/media_paths.h"

#include "base/global.h"

#include <QDir>
#include <QFileInfo>

namespace lexmera {

QString format_display_path(const QString &path)
{
    // The setting is read at every call, so a change takes effect from the next path shown.
    if (Global::Files().toBool(QStringLiteral("radioButtonFullPath")))
        return QDir::toNativeSeparators(path);
    const QFileInfo file(QDir::fromNativeSeparators(path));
    // Names only: neither folder needs to exist.
    const QFileInfo folder(file.path());
    const QString folderName = folder.fileName();
    // For example, /data/corpus_iav/images/fig1.png becomes "images/fig1.png". The parent folder
    // must be named audio, video or images, and the folder above it must end in "_iav".
    if ((folderName == QLatin1String("audio") || folderName == QLatin1String("video") ||
         folderName == QLatin1String("images")) &&
        QFileInfo(folder.path()).fileName().endsWith(QLatin1String("_iav")))
        return folderName + QLatin1Char('/') + file.fileName();
    // absoluteFilePath resolves a relative path against the current folder before the comparison.
    const QString absolute = QDir::cleanPath(file.absoluteFilePath());
    const QString cwd = QDir::cleanPath(QDir::currentPath());
    // The added slash stops a sibling such as /work2 from counting as below /work. With cwd /work,
    // /work/media/a.wav becomes "media/a.wav".
    if (absolute.startsWith(cwd + QLatin1Char('/')))
        return QDir(cwd).relativeFilePath(absolute);
    return file.fileName();
}

} // namespace lexmera
