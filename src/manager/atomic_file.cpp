// One-step file replacement; see atomic_file.h.
#include "manager/atomic_file.h"

#include "base/file_write.h"
#include "corpus/create/corpus_creator_temp_file.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/held_temporary_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace lexmera {

namespace {

// What a new file gets; the temporary file starts private to its owner.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// One read takes at most 1 MiB (2^20 bytes), so the stop flag is checked at least once per MiB
// copied.
constexpr qint64 kCopyChunk = qint64(1) << 20;

// Copies IN, the file SOURCE, into OUT with SOURCE's file times (and
// permission bits), seeing STOP between chunks.
FileFill copyFill(QFile &in, const QString &source, bool keepPermissions,
                  const std::atomic_bool *stop = nullptr)
{
    const QFileInfo sourceInfo(source);
    // IN is captured by reference, so the returned fill must run while the caller's QFile is still
    // open. Each caller here runs it, through atomicReplaceFile, atomicReplaceCorpusFile or
    // fillTemporary, before IN leaves scope. SOURCE's info and STOP are captured by value.
    return [&in, sourceInfo, keepPermissions, stop](QFile &out, QString *error) {
        QByteArray buffer;
        for (;;) {
            if (stop && stop->load()) {
                *error = QStringLiteral("The copy was stopped.");
                return false;
            }
            // read gives an empty array both at end of file and on a read error. The error check
            // after the loop tells these apart.
            buffer = in.read(kCopyChunk);
            if (buffer.isEmpty())
                break;
            if (!writeFully(out, buffer.constData(), buffer.size(), error))
                return false;
        }
        // A read failure ends the fill with the device's reason, so a source cut short by an error
        // never takes the target's place.
        if (in.error() != QFileDevice::NoError) {
            *error = in.errorString();
            return false;
        }
        // Buffered bytes are written out before the times are set. A write that came later would
        // move the modification time again.
        out.flush();
        out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
        out.setFileTime(sourceInfo.lastRead(), QFileDevice::FileAccessTime);
        // Without KEEP_PERMISSIONS the mode that fillTemporary set before the fill stays.
        if (keepPermissions)
            out.setPermissions(sourceInfo.permissions());
        return true;
    };
}

// Fills the temporary file at PATH; failures name TARGET.
Status fillTemporary(const QString &path, const QString &target, const FileFill &fill)
{
    // Truncate empties whatever the temporary file may already hold before the fill writes into
    // it.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return makeError(out.errorString(), target);
    // The mode is set right after opening and before any content: owner read and write, group and
    // others read only.
    out.setPermissions(kNewFilePermissions);
    QString error;
    if (!fill(out, &error))
        return makeError(error, target);
    // A last flush reports a write error still held in QFile's buffer before the caller renames or
    // moves the file.
    if (!out.flush())
        return makeError(out.errorString(), target);
    return Status::success();
}

// A temporary file of the kind TEMPORARY beside TARGET (whose folder is made
// when missing), filled by FILL; failures name TARGET and leave no file.
template <class Temporary>
Result<Temporary> filledTemporaryBeside(const QString &target, const FileFill &fill)
{
    // The folder must exist before the temporary file is made beside TARGET. The temporary file
    // has to share TARGET's folder for the final rename to replace it in one step.
    if (const Status made = makeFolderPath(QFileInfo(target).absolutePath()); !made)
        return made.error();
    // The temporary file's own message is kept, but TARGET is the detail, so every failure names
    // the file the caller asked for.
    Result<Temporary> temp = Temporary::createBeside(target, TemporaryPurpose::Replacement);
    if (!temp)
        return makeError(temp.error().message, target);
    if (const Status filled = fillTemporary(temp->path(), target, fill); !filled)
        return filled.error();
    return temp;
}

} // namespace

Status atomicReplaceFile(const QString &target, const FileFill &fill)
{
    Result<HeldTemporaryFile> temp = filledTemporaryBeside<HeldTemporaryFile>(target, fill);
    if (!temp)
        return temp.error();
    // The rename is the only step that touches TARGET. Every earlier failure returns before it.
    return temp->renameOver(target);
}

Status atomicCopyFile(const QString &source, const QString &target, bool keepPermissions,
                      const std::atomic_bool *stop)
{
    QFile in(source);
    // A source that cannot be opened fails before any temporary file exists, and the error names
    // SOURCE rather than TARGET.
    if (!in.open(QIODevice::ReadOnly))
        return makeError(in.errorString(), source);
    return atomicReplaceFile(target, copyFill(in, source, keepPermissions, stop));
}

Status atomicReplaceCorpusFile(const QString &target, const FileFill &fill,
                               const std::function<Status(const QString &)> &check)
{
    Result<TemporaryCorpusFile> temp = filledTemporaryBeside<TemporaryCorpusFile>(target, fill);
    if (!temp)
        return temp.error();
    // CHECK gets the path of the complete temporary file before the move. A refusal is returned as
    // it is, and TARGET is not touched.
    if (check) {
        if (const Status accepted = check(temp->path()); !accepted)
            return accepted;
    }
    return temp->moveTo(target);
}

Status atomicCopyCorpusFile(const QString &source, const QString &target, bool keepPermissions)
{
    // A connection of the program may be using the corpus: its descriptor
    // must not drop that connection's locks when it is closed.
    const int fd = openCorpusFileDescriptor(source);
    // errno is read straight after the failed open, so the message is that open's reason.
    if (fd < 0)
        return makeError(QString::fromLocal8Bit(std::strerror(errno)), source);
    Status copied;
    {
        // The QFile lives in its own scope and does not close the handle. The descriptor is
        // therefore closed exactly once, by closeCorpusFileDescriptor, after the copy on both the
        // success and the failure path.
        QFile in;
        if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            copied = makeError(in.errorString(), source);
        else
            copied = atomicReplaceCorpusFile(target, copyFill(in, source, keepPermissions));
    }
    closeCorpusFileDescriptor(fd);
    return copied;
}

Status saveCorpusCopy(const QString &source, const QString &target, const std::atomic_bool *stop)
{
    Result<TemporaryCorpusFile> temp =
        TemporaryCorpusFile::createBeside(target, TemporaryPurpose::Replacement);
    if (!temp)
        return makeError(temp.error().message, target);
    bool notADatabase = false;
    // The SQLite snapshot is tried first. Only when it fails and reports that SOURCE is no
    // database does the byte copy below run. Any other failure, including a stop, is returned
    // unchanged.
    const Status copied = copyCorpusSnapshot(source, temp->path(), stop, &notADatabase);
    if (!copied) {
        if (!notADatabase)
            return copied;
        // No database, so no journal: the bytes are the file.
        QFile in(source);
        // The byte copy keeps SOURCE's permission bits and sees the same STOP flag.
        if (!in.open(QIODevice::ReadOnly))
            return makeError(in.errorString(), source);
        if (const Status filled =
                fillTemporary(temp->path(), target, copyFill(in, source, true, stop));
            !filled)
            return filled;
    }
    // Both the snapshot path and the byte-copy path end in this one move over TARGET.
    return temp->moveTo(target);
}

Status makeFolderPath(const QString &folder)
{
    // The error_code overload reports failures as a Status instead of throwing. A folder that
    // already exists gives no error.
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).constData()), ec);
    if (ec)
        return makeError(QStringLiteral("The folder could not be made: %1")
                             .arg(QString::fromLocal8Bit(ec.message().c_str())),
                         folder);
    return Status::success();
}

Status moveFileOver(const QString &source, const QString &target,
                    const std::function<void()> &afterRename)
{
    // A corpus is recognised by TARGET's name alone, and the corpus route gets no check function.
    if (isCorpusFileName(target))
        return replaceCorpusFile(source, target, {}, afterRename);
    const Status moved = replaceFileDurably(source, target);
    // AFTER_RENAME runs only when the move succeeded, and at most once.
    if (moved && afterRename)
        afterRename();
    return moved;
}

Status atomicWriteFile(const QString &target, const QByteArray &data)
{
    // DATA is captured by reference. This is sound because atomicReplaceFile runs the fill before
    // it returns.
    return atomicReplaceFile(target, [&](QFile &out, QString *error) {
        return writeFully(out, data.constData(), data.size(), error);
    });
}

} // namespace lexmera
