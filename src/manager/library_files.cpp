// Imports, deletion and saving of library files; see library_files.h.
#include "manager/library_files.h"

#include "manager/atomic_file.h"
#include "manager/library_entry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lexmera {

namespace {

bool isPermissionError(const std::error_code &ec)
{
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

ImportFilesReport importLibraryFiles(const QStringList &files, const QStringList &destinations,
                                     const QString &userLibrary, const FileInUseCheck &inUse,
                                     const ImportFilesCallbacks &callbacks)
{
    ImportFilesReport report;
    const bool withDestinations = destinations.size() == files.size() && !destinations.isEmpty();
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        if (!QFileInfo(file).isFile()) {
            report.not_imported << file;
            continue;
        }
        const QString relative = withDestinations ? destinations[i] : QFileInfo(file).fileName();
        const QString target = QDir::cleanPath(userLibrary + '/' + relative);
        auto fail = [&](const QString &reason) {
            if (callbacks.warning)
                callbacks.warning(QStringLiteral("Import failed for %1: %2").arg(file, reason));
            report.not_imported << file;
        };
        if (!pathResolvesUnder(target, userLibrary)) {
            fail(QStringLiteral("the destination lies outside the user library."));
            continue;
        }
        if (inUse && QFileInfo::exists(target) && inUse(target)) {
            fail(QStringLiteral("%1 is in use and was not replaced.").arg(target));
            continue;
        }
        if (withDestinations && callbacks.status)
            callbacks.status(QStringLiteral("Importing to: ") + target);
        const Status copied = atomicCopyFile(file, target, true);
        if (!copied) {
            fail(copied.error().text());
            continue;
        }
        report.imported << file;
    }
    return report;
}

FolderImport collectFolderImport(const QString &folder, const QStringList &patterns)
{
    QVector<QRegularExpression> matchers;
    for (const QString &pattern : patterns)
        matchers << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    QDirIterator it(absoluteFolder, QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileInfo().fileName();
        if (std::any_of(matchers.begin(), matchers.end(),
                        [&](const QRegularExpression &re) { return re.match(name).hasMatch(); }))
            found << QDir::cleanPath(path);
    }
    found.removeDuplicates();
    std::sort(found.begin(), found.end());
    FolderImport result;
    const QDir parent(QFileInfo(QDir::cleanPath(absoluteFolder)).absolutePath());
    for (const QString &file : found) {
        result.files << file;
        result.destinations << parent.relativeFilePath(file);
    }
    return result;
}

RemoveOutcome removeLibraryResource(const QString &path, const QStringList &roots)
{
    RemoveOutcome outcome;
    const QFileInfo info(path);
    if (!info.isFile())
        return outcome;
    std::error_code ec;
    std::filesystem::remove(fsPath(path), ec);
    if (!ec && path.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
        const QString media = info.absolutePath() + '/' + info.completeBaseName() + "_iav";
        if (QFileInfo(media).isDir())
            std::filesystem::remove_all(fsPath(media), ec);
    }
    if (ec) {
        outcome.ok = false;
        outcome.permission = isPermissionError(ec);
        outcome.error = QString::fromStdString(ec.message());
        return outcome;
    }
    const QString folder = QDir::cleanPath(info.absolutePath());
    for (const QString &root : roots) {
        if (QDir::cleanPath(QFileInfo(root).absoluteFilePath()) == folder)
            return outcome;
    }
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                             QDir::NoDotAndDotDot) &&
        !QDir().rmdir(folder))
        outcome.note = QStringLiteral("The empty folder could not be removed: ") + folder;
    return outcome;
}

} // namespace lexmera
