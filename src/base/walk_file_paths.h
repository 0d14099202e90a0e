// Folder walks over the file system: every file under a folder, and the files
// under a folder that carry one of a set of extensions (the folder choice of
// the file dialogs). Engine code without widgets; any thread may call these.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

// Every file under `folder`: the folder's own files first (by name), then
// those of each sub-folder, depth first, each sub-folder after the folder
// that contains it. With `fullPath` a file is given with its folder path
// ("/" separators), otherwise as a bare name; a positive `limit` stops the
// walk after that many files. Links to folders are not followed; a folder
// that cannot be read is skipped silently. A missing folder gives an empty list.
QStringList walkFilePaths(const QString &folder, bool fullPath = true, int limit = -1);

// Absolute paths of the files under `folder` whose extension (the file name
// from its last dot, exact letter case) is one of `extensions`, in natural order.
QStringList filesWithExtensions(const QString &folder, const QStringList &extensions);

// The extension of a path's last component: from its last dot, such as ".txt";
// empty for a name without a dot or whose only dot leads the name.
QString fileExtension(const QString &path);

} // namespace lexmera
