// Imports, deletion and saving of library files; see library_files.h.
#include "manager/library_files.h"

#include "corpus/create/media_attach.h"
#include "corpus/create/media_folder_removal.h"
#include "corpus/store/connection.h"
#include "corpus/store/corpus_damage.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/version.h"
#include "corpus/tables/corpus_db_upgrade.h"
#include "corpus/tables/corpus_info.h"
#include "manager/atomic_file.h"
#include "manager/library_entry.h"
#include "manager/resource_library.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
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

// How long a deletion waits for the work of a program on the corpus to end.
// The short reads of another program (its library listing, a pane loading
// a document) end within it; a search that runs longer refuses the
// deletion, as this program's own running searches do at once.
constexpr double kDeletionWaitSeconds = 1.0;

// The lock under which a corpus file is deleted: the replacement's, so that
// the rule of which holds refuse it, and its sentences, are the Save's.
// Nothing to lock for a file that is not a corpus file by its name.
Result<std::optional<CorpusReplacementLock>> lockForDeletion(const QString &path)
{
    if (!isCorpusFileName(path) || !QFileInfo(path).isFile())
        return std::optional<CorpusReplacementLock>();
    auto locked = CorpusReplacementLock::acquire(path, QString(), kDeletionWaitSeconds,
                                                 QStringLiteral("deleted"));
    if (!locked)
        return locked.error();
    return std::optional<CorpusReplacementLock>(std::move(locked).value());
}

// SQLite's progress handler: a non-zero answer interrupts the statement.
int interruptWhenStopped(void *stop)
{
    return static_cast<const std::atomic_bool *>(stop)->load() ? 1 : 0;
}

} // namespace

ImportFilesReport importLibraryFiles(const QStringList &files, const QStringList &destinations,
                                     const QString &userLibrary, const FileInUseCheck &inUse,
                                     const ImportFilesCallbacks &callbacks,
                                     const ImportFileCheck &check, const std::atomic_bool *stop)
{
    ImportFilesReport report;
    const bool withDestinations = destinations.size() == files.size() && !destinations.isEmpty();
    for (int i = 0; i < files.size(); ++i) {
        if (stop && stop->load()) {
            report.stopped = true;
            break;
        }
        const QString &file = files[i];
        if (!QFileInfo(file).isFile()) {
            report.not_imported << file;
            continue;
        }
        if (check) {
            const Status accepted = check(file);
            if (!accepted) {
                report.not_imported << file;
                report.reasons.insert(file, accepted.error().text());
                continue;
            }
        }
        const QString relative = withDestinations ? destinations[i] : QFileInfo(file).fileName();
        const QString target = QDir::cleanPath(userLibrary + '/' + relative);
        auto fail = [&](const QString &reason) {
            if (callbacks.warning)
                callbacks.warning(QStringLiteral("Import failed for %1: %2").arg(file, reason));
            report.not_imported << file;
            report.reasons.insert(file, reason);
        };
        if (!pathResolvesUnder(target, userLibrary)) {
            fail(QStringLiteral("the destination lies outside the user library."));
            continue;
        }
        if (inUse && QFileInfo::exists(target) && inUse(target)) {
            fail(QStringLiteral("%1 is in use and was not replaced.").arg(target));
            continue;
        }
        // A media folder that a Delete of a corpus of this name left behind
        // is not this corpus's.
        if (isCorpusFileName(target)) {
            if (const Result<bool> cleared = removeLeftoverMediaFolder(target, QString(), {file});
                !cleared) {
                fail(cleared.error().text());
                continue;
            }
        }
        if (withDestinations && callbacks.status)
            callbacks.status(QStringLiteral("Importing to: ") + target);
        const Status copied = isCorpusFileName(target) ? atomicCopyCorpusFile(file, target, true)
                                                       : atomicCopyFile(file, target, true);
        if (!copied) {
            fail(copied.error().text());
            continue;
        }
        report.imported << file;
    }
    return report;
}

Status checkCorpusFileForImport(const QString &path, const std::atomic_bool *stop)
{
    // The file is named where the refusal is shown (an archive's member is
    // checked in a temporary file): the sentence names no path.
    const Error damaged = makeError(damagedCorpusMessage(QString()));
    Result<SqliteDb> opened =
        connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, SqliteDb::Mode::ReadOnly);
    if (!opened && !recordedCorpusDamage(path).isEmpty())
        return damaged;
    if (!opened)
        return makeError(QStringLiteral("The file cannot be opened as a corpus database."),
                         opened.error().detail.isEmpty() ? opened.error().message
                                                         : opened.error().detail);
    SqliteDb &db = opened.value();
    const Result<CorpusInfoRecord> info = readCorpusInfo(db);
    if (!info && is_database_malformed_error(info.error()))
        return damaged;
    if (!info)
        return makeError(QStringLiteral("The file is not a corpus database."),
                         info.error().message);

    const QVariant version = info->value(QStringLiteral("db_version"));
    const Result<bool> compatible = is_db_version_compatible(version);
    if (!compatible || !*compatible) {
        // An older layout is taken: it is upgraded when it is first given a role.
        db.close();
        const CorpusUpgradeInspection inspection = inspect_corpus_for_upgrade(path);
        if (!inspection.eligible)
            return makeError(
                QStringLiteral("The corpus database version cannot be used."),
                compatible
                    ? QStringLiteral("Unsupported db version: %1").arg(infoValueText(version))
                    : compatible.error().message);
        opened = connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                           SqliteDb::Mode::ReadOnly);
        if (!opened)
            return makeError(QStringLiteral("The file cannot be opened as a corpus database."),
                             opened.error().text());
    }

    // The check reads the whole file; a large corpus takes a while.
    if (stop)
        sqlite3_progress_handler(opened->handle(), 10000, interruptWhenStopped,
                                 const_cast<std::atomic_bool *>(stop));
    // SQLite's own error ends the check early: damaged pages are named in
    // words, anything else (a stop) with SQLite's text.
    const auto failed = [&](const QString &detail) {
        return (opened->errorCode() & 0xff) == SQLITE_CORRUPT
                   ? damaged
                   : makeError(QStringLiteral("The corpus database is damaged."), detail);
    };
    Result<Statement> quickCheck = opened->prepare(QStringLiteral("PRAGMA quick_check"));
    if (!quickCheck)
        return failed(quickCheck.error().detail.isEmpty() ? quickCheck.error().message
                                                          : quickCheck.error().detail);
    QStringList problems;
    for (;;) {
        const Statement::Step step = quickCheck->step();
        if (step == Statement::Step::Error)
            return failed(opened->errorMessage());
        if (step == Statement::Step::Done)
            break;
        const QString line = quickCheck->text(0);
        if (line != QLatin1String("ok") && problems.size() < 3)
            problems << line;
    }
    if (!problems.isEmpty())
        return makeError(damaged.message, problems.join('\n'));
    return Status::success();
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

QString corpusLockedByAnotherProgramRefusal(const QString &name)
{
    return QStringLiteral("The corpus \"%1\" cannot be deleted because another program is "
                          "writing it or reading it.\n\nPlease wait for that program to finish, "
                          "or close it, and try again.")
        .arg(name);
}

namespace {

// Under the replacement's lock: SQLite's own lock of the corpus at PATH,
// taken without waiting, and held until the caller has removed the file.
Result<std::optional<SqliteDb>> lockCorpusForDeletion(const QString &path)
{
    if (!isCorpusFileName(path))
        return std::optional<SqliteDb>();
    auto locked = lockCorpusWithoutWaiting(path);
    if (!locked)
        return makeError(corpusLockedByAnotherProgramRefusal(QFileInfo(path).fileName()));
    return locked;
}

} // namespace

Status checkCorpusNotHeld(const QString &path)
{
    const auto locked = lockForDeletion(path);
    if (!locked)
        return locked.error();
    if (*locked) {
        if (const auto sqliteLock = lockCorpusForDeletion(path); !sqliteLock)
            return sqliteLock.error();
    }
    return Status::success();
}

Result<DeletionScope> inspectDeletion(const QString &path, MediaSizes sizes)
{
    DeletionScope scope;
    if (!isCorpusFileName(path))
        return scope;
    const QString media = mediaFolderForCorpus(path);
    const QFileInfo folder(media);
    if (folder.isSymLink() || !folder.isDir())
        return scope;
    const bool file = QFileInfo(path).isFile();
    if (!file && !isLeftoverMediaFolder(media))
        return scope;
    scope.mediaFolder = media;
    scope.leftover = !file;
    scope.contents = inspectMediaFolder(media, {}, sizes);
    if (const Status removable = mediaFolderRemovable(media, scope.contents); !removable)
        return makeError((file ? QStringLiteral("The corpus \"%1\" was not deleted.")
                                     .arg(QFileInfo(path).fileName())
                               : QStringLiteral("The leftover media folder was not deleted.")) +
                         QStringLiteral("\n\n") + removable.error().text());
    return scope;
}

QString fileCountText(qint64 files)
{
    return QLocale(QLocale::English).toString(files) +
           (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString describeFolderContents(const MediaFolderContents &contents)
{
    if (contents.files == 0)
        return QStringLiteral("no files");
    return QStringLiteral("%1 (%2)").arg(fileCountText(contents.files),
                                         format_size(double(contents.bytes)));
}

namespace {

// The folder that held a removed resource goes when it is now empty, unless
// it is one of ROOTS; OUTCOME notes one that could not be removed.
void removeEmptiedFolder(const QFileInfo &removed, const QStringList &roots, RemoveOutcome *outcome)
{
    const QString folder = QDir::cleanPath(removed.absolutePath());
    for (const QString &root : roots) {
        if (QDir::cleanPath(QFileInfo(root).absoluteFilePath()) == folder)
            return;
    }
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                             QDir::NoDotAndDotDot) &&
        !QDir().rmdir(folder))
        outcome->note = QStringLiteral("The empty folder could not be removed: ") + folder;
}

// Removes the media folder of SCOPE into OUTCOME; false when a part stays.
bool removeScopeMedia(const DeletionScope &scope, RemoveOutcome *outcome)
{
    outcome->mediaFiles = scope.contents.files;
    const MediaRemoval removal = removeMediaFolder(scope.mediaFolder);
    outcome->mediaFilesRemoved = removal.filesRemoved;
    if (removal.ok())
        return true;
    outcome->ok = false;
    outcome->mediaLeft = scope.mediaFolder;
    outcome->error = removal.error;
    return false;
}

} // namespace

RemoveOutcome removeLibraryResource(const QString &path, const QStringList &roots)
{
    RemoveOutcome outcome;
    const QFileInfo info(path);
    const auto refuse = [&outcome](const Error &error) {
        outcome.ok = false;
        outcome.refusal = error.message;
        return outcome;
    };
    if (!info.isFile()) {
        // The corpus file is gone: what is left of its media folder (a Delete
        // that could not finish) goes now.
        const Result<DeletionScope> scope = inspectDeletion(path, MediaSizes::Skip);
        if (!scope)
            return refuse(scope.error());
        if (scope->leftover && removeScopeMedia(*scope, &outcome))
            removeEmptiedFolder(info, roots, &outcome);
        return outcome;
    }
    // Held until the file, its side files and its media are gone.
    const auto locked = lockForDeletion(path);
    if (!locked)
        return refuse(locked.error());
    // Held until the file is gone: another program's write waits for it,
    // and then finds the file removed instead of losing its commit.
    auto sqliteLock = lockCorpusForDeletion(path);
    if (!sqliteLock)
        return refuse(sqliteLock.error());
    const Result<DeletionScope> scope = inspectDeletion(path, MediaSizes::Skip);
    if (!scope)
        return refuse(scope.error());
    const bool withMedia = !scope->mediaFolder.isEmpty();
    if (withMedia) {
        if (const Status marked = markMediaFolderForRemoval(path); !marked) {
            outcome.ok = false;
            outcome.error = marked.error().message + QStringLiteral(": ") + scope->mediaFolder;
            return outcome;
        }
    }
    std::error_code ec;
    std::filesystem::remove(fsPath(path), ec);
    if (ec) {
        if (withMedia)
            unmarkMediaFolder(path);
        outcome.ok = false;
        outcome.permission = isPermissionError(ec);
        outcome.error = QString::fromStdString(ec.message());
        return outcome;
    }
    outcome.fileRemoved = true;
    sqliteLock->reset();
    if (isCorpusFileName(path)) {
        // Left behind, a journal would be played into the next corpus of
        // this name.
        removeCorpusSideFiles(path);
        if (withMedia && !removeScopeMedia(*scope, &outcome))
            return outcome;
        // A link in the media folder's place goes as a link.
        const QString media = mediaFolderForCorpus(path);
        if (!withMedia && QFileInfo(media).isSymLink())
            QFile::remove(media);
    }
    removeEmptiedFolder(info, roots, &outcome);
    return outcome;
}

} // namespace lexmera
