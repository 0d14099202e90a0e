// One-step file replacement; see atomic_file.h.
#include "manager/atomic_file.h"

#include "base/file_write.h"
#include "corpus/corpus_creator_temp_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace lexmera {

namespace {

// What a new file gets; the temporary file starts private to its owner.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Moves TEMP over TARGET in one step.
bool replaceFile(const QString &temp, const QString &target, QString *error)
{
#ifdef Q_OS_WIN
    QFile::remove(target);
#endif
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) ==
        0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Copies SOURCE into OUT with SOURCE's file times (and permission bits).
FileFill copyFill(QFile &in, bool keepPermissions)
{
    const QFileInfo sourceInfo(in.fileName());
    return [&in, sourceInfo, keepPermissions](QFile &out, QString *error) {
        QByteArray buffer;
        for (;;) {
            buffer = in.read(1 << 20);
            if (buffer.isEmpty())
                break;
            if (!writeFully(out, buffer.constData(), buffer.size(), error))
                return false;
        }
        if (in.error() != QFileDevice::NoError) {
            *error = in.errorString();
            return false;
        }
        out.flush();
        out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
        out.setFileTime(sourceInfo.lastRead(), QFileDevice::FileAccessTime);
        if (keepPermissions)
            out.setPermissions(in.permissions());
        return true;
    };
}

} // namespace

Status atomicReplaceFile(const QString &target, const FileFill &fill)
{
    const QFileInfo info(target);
    if (const Status made = makeFolderPath(info.absolutePath()); !made)
        return made;
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX.tmp"));
    if (!temp.open())
        return makeError(temp.errorString(), target);
    temp.setPermissions(kNewFilePermissions);
    QString error;
    if (!fill(temp, &error))
        return makeError(error, target);
    if (!temp.flush())
        return makeError(temp.errorString(), target);
    temp.close();
    if (!replaceFile(temp.fileName(), target, &error))
        return makeError(error, target);
    temp.setAutoRemove(false); // renamed into place
    return Status::success();
}

Status atomicCopyFile(const QString &source, const QString &target, bool keepPermissions)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return makeError(in.errorString(), source);
    return atomicReplaceFile(target, copyFill(in, keepPermissions));
}

Status atomicReplaceCorpusFile(const QString &target, const FileFill &fill,
                               const std::function<Status(const QString &)> &check)
{
    if (const Status made = makeFolderPath(QFileInfo(target).absolutePath()); !made)
        return made;
    Result<TemporaryCorpusFile> temp = TemporaryCorpusFile::createBeside(target);
    if (!temp)
        return makeError(temp.error().message, target);
    {
        QFile out(temp->path());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return makeError(out.errorString(), target);
        out.setPermissions(kNewFilePermissions);
        QString error;
        if (!fill(out, &error))
            return makeError(error, target);
        if (!out.flush())
            return makeError(out.errorString(), target);
    }
    if (check) {
        if (const Status accepted = check(temp->path()); !accepted)
            return accepted;
    }
    return temp->moveTo(target);
}

Status atomicCopyCorpusFile(const QString &source, const QString &target, bool keepPermissions)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return makeError(in.errorString(), source);
    return atomicReplaceCorpusFile(target, copyFill(in, keepPermissions));
}

Status makeFolderPath(const QString &folder)
{
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).constData()), ec);
    if (ec)
        return makeError(QStringLiteral("The folder could not be made: %1")
                             .arg(QString::fromLocal8Bit(ec.message().c_str())),
                         folder);
    return Status::success();
}

Status moveFileOver(const QString &source, const QString &target)
{
    QString error;
    if (!replaceFile(source, target, &error))
        return makeError(error, target);
    return Status::success();
}

Status atomicWriteFile(const QString &target, const QByteArray &data)
{
    return atomicReplaceFile(target, [&](QFile &out, QString *error) {
        return writeFully(out, data.constData(), data.size(), error);
    });
}

} // namespace lexmera
