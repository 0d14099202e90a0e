// Library archives through libzip; see library_archive.h. libzip reads the
// files of an export only while it writes the archive (zip_close), one member
// after the other; each file member is therefore a source of this file's own
// (MemberSource) that makes a corpus's whole copy when libzip opens it and
// removes it when libzip closes it, so that one copy at a time takes disk
// space, and that sees the stop flag between reads. libzip writes the archive
// through a source of this file's own too (ArchiveWriteTarget), into a held
// temporary file beside the archive that replaces it durably once complete:
// libzip's own temporary file would have a name nothing recognises when a
// killed export leaves it.
#include "manager/library_archive.h"

#include "base/file_write.h"
#include "corpus/create/media_attach.h"
#include "corpus/create/media_folder_removal.h"
#include "corpus/store/corpus_damage.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/held_temporary_file.h"
#include "manager/atomic_file.h"
#include "manager/library_entry.h"
#include "manager/resource_library.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace lexmera {

namespace {

// zlib level 1: on a large SQLite file about three times the speed of the
// default level for a few per cent more bytes.
constexpr zip_uint32_t kDeflateLevel = 1;
constexpr qint64 kChunk = 1 << 20;

struct ZipDiscard
{
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose
{
    void operator()(zip_file_t *file) const
    {
        if (file)
            zip_fclose(file);
    }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

const QString kStopped = QStringLiteral("The export was stopped.");

bool stopped(const std::atomic_bool *stop)
{
    return stop && stop->load();
}

// What the file members of one export share.
struct ExportRun
{
    const std::atomic_bool *stop = nullptr;
    QString archivePath; // the whole copies of corpora are made beside it
    QString failure;     // the first failure of a member, worded for the user
    QString damaged;     // the corpus whose copy failed because it is damaged
    int64_t bytes = 0;
};

// One file member of an export as a libzip source.
class MemberSource
{
public:
    MemberSource(ExportRun &run, QString path, bool corpus)
        : m_run(run), m_path(std::move(path)), m_corpus(corpus),
          m_mtime(QFileInfo(m_path).lastModified().toSecsSinceEpoch())
    {
        zip_error_init(&m_error);
    }
    ~MemberSource() { zip_error_fini(&m_error); }
    MemberSource(const MemberSource &) = delete;
    MemberSource &operator=(const MemberSource &) = delete;

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        auto *self = static_cast<MemberSource *>(state);
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_OPEN:
            return self->open() ? 0 : -1;
        case ZIP_SOURCE_READ:
            return self->read(data, length);
        case ZIP_SOURCE_CLOSE:
            self->close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->m_error);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->mtime = self->m_mtime;
            stat->valid |= ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    bool open()
    {
        if (stopped(m_run.stop))
            return fail(kStopped);
        QString readPath = m_path;
        if (m_corpus) {
            Result<HeldTemporaryFile> copy =
                HeldTemporaryFile::createBeside(m_run.archivePath, TemporaryPurpose::ExportCopy);
            if (!copy)
                return fail(copy.error().text());
            m_copy = std::move(copy).value();
            bool notADatabase = false;
            const Status copied =
                copyCorpusSnapshot(m_path, m_copy.path(), m_run.stop, &notADatabase);
            if (copied)
                readPath = m_copy.path();
            else if (notADatabase)
                m_copy.discard(); // no database, so no journal: stored as it is
            else if (stopped(m_run.stop))
                return fail(kStopped);
            else {
                // The open that refused it for damage has recorded it.
                if (!recordedCorpusDamage(m_path).isEmpty())
                    m_run.damaged = m_path;
                return fail(copied.error().text());
            }
        }
        m_file.setFileName(readPath);
        if (!m_file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1: %2").arg(m_file.errorString(), m_path));
        return true;
    }

    zip_int64_t read(void *data, zip_uint64_t length)
    {
        if (stopped(m_run.stop)) {
            fail(kStopped);
            return -1;
        }
        const qint64 n = m_file.read(static_cast<char *>(data), qint64(length));
        if (n < 0) {
            fail(QStringLiteral("%1: %2").arg(m_file.errorString(), m_path));
            return -1;
        }
        m_run.bytes += n;
        return n;
    }

    void close()
    {
        m_file.close();
        m_copy.discard();
    }

    // Records the failure for libzip and for the caller; false.
    bool fail(const QString &text)
    {
        if (m_run.failure.isEmpty())
            m_run.failure = text;
        zip_error_set(&m_error, ZIP_ER_READ, 0);
        return false;
    }

    ExportRun &m_run;
    const QString m_path;
    const bool m_corpus;
    const time_t m_mtime;
    zip_error_t m_error;
    HeldTemporaryFile m_copy;
    QFile m_file;
};

// The archive as libzip writes it: a writable libzip source over the held
// temporary file beside the archive. The archive is new (truncated), so
// libzip never reads it; an archive without members is written as an empty
// ZIP file (its end record alone) rather than removed.
class ArchiveWriteTarget
{
public:
    // Writes into the file at PATH; failures name ARCHIVE, the file it becomes.
    ArchiveWriteTarget(const QString &path, QString archive)
        : m_file(path), m_archive(std::move(archive))
    {
        zip_error_init(&m_error);
    }
    ~ArchiveWriteTarget() { zip_error_fini(&m_error); }
    ArchiveWriteTarget(const ArchiveWriteTarget &) = delete;
    ArchiveWriteTarget &operator=(const ArchiveWriteTarget &) = delete;

    bool open() { return m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    QString errorString() const { return m_file.errorString(); }
    // The first write failure, worded for the user; empty when none.
    const QString &failure() const { return m_failure; }
    void close() { m_file.close(); }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        auto *self = static_cast<ArchiveWriteTarget *>(state);
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // Not there yet: libzip makes a new archive.
            zip_error_set(&self->m_error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
            return self->truncate() ? 0 : -1;
        case ZIP_SOURCE_WRITE:
            return self->write(static_cast<const char *>(data), qint64(length));
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t offset = zip_source_seek_compute_offset(
                zip_uint64_t(self->m_file.pos()), zip_uint64_t(self->m_file.size()), data, length,
                &self->m_error);
            if (offset < 0)
                return -1;
            return self->m_file.seek(offset) ? 0 : self->fail();
        }
        case ZIP_SOURCE_TELL_WRITE:
            return self->m_file.pos();
        case ZIP_SOURCE_COMMIT_WRITE:
            return 0; // synced when it replaces the archive
        case ZIP_SOURCE_REMOVE: {
            static const char endRecord[22] = {'P', 'K', 5, 6};
            return self->truncate() && self->write(endRecord, sizeof endRecord) >= 0 ? 0 : -1;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    bool truncate()
    {
        if (m_file.resize(0) && m_file.seek(0))
            return true;
        fail();
        return false;
    }

    zip_int64_t write(const char *data, qint64 length)
    {
        QString reason;
        if (!writeFully(m_file, data, length, &reason)) {
            if (m_failure.isEmpty())
                m_failure = QStringLiteral("%1: %2").arg(reason, m_archive);
            zip_error_set(&m_error, ZIP_ER_WRITE, 0);
            return -1;
        }
        // writeFully writes past QFile; its position follows the descriptor.
        m_file.seek(m_file.pos() + length);
        return length;
    }

    zip_int64_t fail()
    {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("%1: %2").arg(m_file.errorString(), m_archive);
        zip_error_set(&m_error, ZIP_ER_WRITE, 0);
        return -1;
    }

    QFile m_file;
    const QString m_archive;
    zip_error_t m_error;
    QString m_failure;
};

// One member of an export: NAME in the archive, PATH on disk.
struct Member
{
    QString name;
    QString path;
    bool folder;
};

// Writes MEMBERS, in their order, into a new archive at ARCHIVE (absolute;
// ZIP_PATH as the caller named it, for messages) through a held temporary
// file that replaces it once complete. On a failure DAMAGED is set to the
// corpus whose copy failed because it is damaged, if that was the cause.
Result<LibraryArchiveFigures> writeArchive(const std::vector<Member> &members,
                                           const QString &zipPath, const QString &archive,
                                           const std::atomic_bool *stop, QString *damaged)
{
    Result<HeldTemporaryFile> temporary =
        HeldTemporaryFile::createBeside(archive, TemporaryPurpose::Replacement);
    if (!temporary)
        return makeError(temporary.error().message, zipPath);
    ArchiveWriteTarget output(temporary->path(), zipPath);
    if (!output.open())
        return makeError(output.errorString(), zipPath);
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t *outputSource =
        zip_source_function_create(&ArchiveWriteTarget::callback, &output, &zipError);
    ZipHandle zip(outputSource
                      ? zip_open_from_source(outputSource, ZIP_CREATE | ZIP_TRUNCATE, &zipError)
                      : nullptr);
    if (!zip) {
        const QString reason = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        if (outputSource)
            zip_source_free(outputSource);
        return makeError(reason, zipPath);
    }
    zip_error_fini(&zipError);

    ExportRun run;
    run.stop = stop;
    run.archivePath = archive;
    LibraryArchiveFigures figures;
    for (const Member &member : members) {
        const QByteArray name = member.name.toUtf8();
        if (member.folder) {
            if (zip_dir_add(zip.get(), name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                return makeError(QString::fromUtf8(zip_strerror(zip.get())), member.name);
            ++figures.folders;
            continue;
        }
        auto state =
            std::make_unique<MemberSource>(run, member.path, isCorpusFileName(member.name));
        zip_source_t *source = zip_source_function(zip.get(), &MemberSource::callback, state.get());
        if (!source)
            return makeError(QString::fromUtf8(zip_strerror(zip.get())), member.path);
        state.release(); // the source frees it
        const zip_int64_t index =
            zip_file_add(zip.get(), name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return makeError(QString::fromUtf8(zip_strerror(zip.get())), member.name);
        }
        zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel);
        ++figures.files;
    }
    // The files are read (corpora copied) and compressed here, one after the
    // other.
    if (zip_close(zip.get()) < 0) {
        const QString libzip = QString::fromUtf8(zip_strerror(zip.get()));
        *damaged = run.damaged;
        if (!run.failure.isEmpty())
            return makeError(run.failure);
        if (!output.failure().isEmpty())
            return makeError(output.failure());
        return makeError(libzip, zipPath);
    }
    zip.release(); // closed
    output.close();
    if (const Status replaced = temporary->renameOver(archive); !replaced)
        return replaced.error();
    figures.bytes = run.bytes;
    return figures;
}

// Takes the corpus at CORPUS, DAMAGED or one that cannot be opened, out of
// MEMBERS, and its media folder with everything in it: files that belong to
// a corpus the library cannot use. Gives what was taken out.
LeftOutCorpus leaveOutCorpus(std::vector<Member> &members, const QString &corpus, bool damaged)
{
    LeftOutCorpus leftOut;
    leftOut.damaged = damaged;
    const QString media = mediaFolderForCorpus(corpus);
    const auto isMedia = [&media](const Member &member) {
        return member.path == media || member.path.startsWith(media + '/');
    };
    for (const Member &member : members) {
        if (member.path == corpus)
            leftOut.name = member.name;
        else if (member.folder && member.path == media)
            leftOut.mediaFolder = member.name;
    }
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const Member &member) {
                                     return member.path == corpus || isMedia(member);
                                 }),
                  members.end());
    return leftOut;
}

} // namespace

QString libraryArchivePath(const QString &chosenPath)
{
    const QFileInfo info(chosenPath);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString folder = chosenPath.left(chosenPath.size() - name.size());
    return folder + stem + QStringLiteral(".zip");
}

Result<LibraryArchiveFigures> export_library_archive(const QString &libraryFolder,
                                                     const QString &zipPath,
                                                     const std::atomic_bool *stop)
{
    // Absolute, so that member names come out relative to the folder also
    // when the caller gives a relative path.
    const QString absoluteFolder = QFileInfo(libraryFolder).absoluteFilePath();
    const QDir root(absoluteFolder);
    if (!root.exists())
        return makeError(QStringLiteral("The library folder does not exist."), libraryFolder);
    const QString archiveAbsolute = QFileInfo(zipPath).absoluteFilePath();

    std::vector<Member> members;
    QDirIterator it(absoluteFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Left out: the archive, the temporary files of running builds,
        // imports and saves (and of this export when it writes inside the
        // folder), and the mark of a leftover media folder, which is this
        // library's own.
        if (info.absoluteFilePath() == archiveAbsolute ||
            isHeldTemporaryFileName(info.fileName()) || isRemovalMarkName(info.fileName()))
            continue;
        const QString relative = root.relativeFilePath(path);
        if (info.isDir() && !info.isSymLink())
            members.push_back({relative + '/', path, true});
        else if (info.isFile() && !isCorpusSideFile(info.fileName()))
            members.push_back({relative, path, false});
    }
    // A folder's "name/" sorts ahead of everything below it.
    std::sort(members.begin(), members.end(),
              [](const Member &a, const Member &b) { return a.name < b.name; });

    // What killed exports and Saves left in the chosen folder (an archive
    // half written, the whole-corpus copies read into it), whatever their
    // names; the files of running ones stay.
    removeStaleTemporaryFiles(QFileInfo(archiveAbsolute).absolutePath());

    // A corpus the library cannot use is left out, so that the others are
    // still saved: one known to be damaged, or that cannot be opened, at
    // once; one that its copy finds damaged by writing the archive again
    // without it.
    QVector<std::pair<QString, bool>> unusable; // path, damaged
    for (const Member &member : members) {
        if (member.folder || !isCorpusFileName(member.name))
            continue;
        if (!recordedCorpusDamage(member.path).isEmpty())
            unusable.push_back({member.path, true});
        else if (!irregularSideFileRefusal(member.path).isEmpty())
            unusable.push_back({member.path, false});
    }
    QVector<LeftOutCorpus> leftOut;
    for (const auto &corpus : unusable)
        leftOut << leaveOutCorpus(members, corpus.first, corpus.second);
    for (;;) {
        QString found;
        Result<LibraryArchiveFigures> written =
            writeArchive(members, zipPath, archiveAbsolute, stop, &found);
        if (written) {
            std::sort(
                leftOut.begin(), leftOut.end(),
                [](const LeftOutCorpus &a, const LeftOutCorpus &b) { return a.name < b.name; });
            written->leftOut = leftOut;
        }
        if (written || found.isEmpty())
            return written;
        // FOUND is a member's path: each pass has one corpus fewer.
        leftOut << leaveOutCorpus(members, found, true);
    }
}

Result<LibraryArchiveFigures> import_library_archive(const QString &zipPath,
                                                     const QString &libraryFolder,
                                                     const LibraryArchiveImport &options)
{
    int code = 0;
    ZipHandle archive(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return makeError(openError(code), zipPath);
    if (!QDir().mkpath(libraryFolder))
        return makeError(QStringLiteral("The library folder could not be made."), libraryFolder);

    LibraryArchiveFigures figures;
    auto refuse = [&figures](const QString &name, const QString &reason) {
        figures.refused.push_back({name, reason});
    };
    // Every corpus member is checked as a corpus file that the user imports
    // is: a file that is no sound corpus never enters the library.
    const ImportFileCheck checkCorpus = [stop = options.stop](const QString &path) {
        return checkCorpusFileForImport(path, stop);
    };
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // The media folder that a Delete of a corpus of an archive's corpus's
    // name left in the library without its corpus goes before anything is
    // written (the archive may hold the new media folder ahead of its
    // corpus), so that the corpus never sits beside media it does not know.
    // One that cannot be removed keeps the corpus out.
    QHash<QString, QString> leftoverMedia;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name =
            QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const auto safe = safeRelativeResourcePath(name);
        const QString target = safe ? QDir::cleanPath(libraryFolder + '/' + *safe) : QString();
        if (!isCorpusFileName(name) || !safe || !pathResolvesUnder(target, libraryFolder))
            continue;
        if (const Result<bool> cleared = removeLeftoverMediaFolder(target, QString(), {zipPath});
            !cleared)
            leftoverMedia.insert(name, cleared.error().text());
    }
    QByteArray buffer(int(kChunk), Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (stopped(options.stop)) {
            figures.stopped = true;
            break;
        }
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return makeError(QString::fromUtf8(zip_strerror(archive.get())), zipPath);
        const QString name = QString::fromUtf8(rawName);
        const bool folder = name.endsWith('/');
        const QString trimmed = folder ? name.left(name.size() - 1) : name;
        const auto safe = safeRelativeResourcePath(trimmed);
        const QString target = safe ? QDir::cleanPath(libraryFolder + '/' + *safe) : QString();
        if (!safe || !pathResolvesUnder(target, libraryFolder)) {
            refuse(name, QStringLiteral("The name leads outside the library folder."));
            continue;
        }
        // A journal beside a file it does not belong to damages that file, and
        // a corpus needs none once it is whole. A folder of such a name does
        // harm too: SQLite takes it for the journal and fails on every read.
        const QStringList parts = trimmed.split('/', Qt::SkipEmptyParts);
        if (std::any_of(parts.begin(), parts.end(),
                        [](const QString &part) { return isCorpusSideFile(part); })) {
            refuse(name, QStringLiteral("A database's side file is never imported."));
            continue;
        }
        // Written, it would make the folder a leftover of a Delete that never
        // was, which the library lists and removes while this import fills it.
        if (isRemovalMarkName(trimmed)) {
            refuse(name, QStringLiteral("The mark of a deleted corpus's media folder is never "
                                        "imported."));
            continue;
        }
        if (folder) {
            if (const Status made = makeFolderPath(target); !made) {
                refuse(name, made.error().message);
                continue;
            }
            ++figures.folders;
            continue;
        }
        if (options.inUse && QFileInfo::exists(target) && options.inUse(target)) {
            refuse(name, QStringLiteral("The file is in use and was not replaced."));
            continue;
        }
        if (leftoverMedia.contains(name)) {
            refuse(name, leftoverMedia.value(name));
            continue;
        }
        ZipFileHandle member(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!member) {
            refuse(name, QString::fromUtf8(zip_strerror(archive.get())));
            continue;
        }
        int64_t written = 0;
        const FileFill fill = [&](QFile &out, QString *error) {
            for (;;) {
                if (stopped(options.stop)) {
                    *error = QStringLiteral("The import was stopped.");
                    return false;
                }
                const zip_int64_t n = zip_fread(member.get(), buffer.data(), zip_uint64_t(kChunk));
                if (n < 0) {
                    *error = QString::fromUtf8(zip_file_strerror(member.get()));
                    return false;
                }
                if (n == 0)
                    return true;
                if (!writeFully(out, buffer.constData(), n, error))
                    return false;
                written += n;
            }
        };
        const Status status = isCorpusFileName(trimmed)
                                  ? atomicReplaceCorpusFile(target, fill, checkCorpus)
                                  : atomicReplaceFile(target, fill);
        if (stopped(options.stop)) {
            figures.stopped = true;
            break;
        }
        if (!status) {
            refuse(name, status.error().text());
            continue;
        }
        figures.bytes += written;
        ++figures.files;
    }
    return figures;
}

} // namespace lexmera
