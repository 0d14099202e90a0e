// Library archives through libzip; see library_archive.h.
#include "manager/library_archive.h"

#include "base/file_write.h"
#include "manager/atomic_file.h"
#include "manager/library_entry.h"
#include "manager/resource_library.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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

bool isBuildTemporary(const QString &name)
{
    return name.startsWith('.') && name.contains(QLatin1String(".building-"));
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
                                                     const QString &zipPath)
{
    // Absolute, so that member names come out relative to the folder also
    // when the caller gives a relative path.
    const QString absoluteFolder = QFileInfo(libraryFolder).absoluteFilePath();
    const QDir root(absoluteFolder);
    if (!root.exists())
        return makeError(QStringLiteral("The library folder does not exist."), libraryFolder);
    const QString archiveAbsolute = QFileInfo(zipPath).absoluteFilePath();

    struct Member
    {
        QString name;
        QString path;
        bool folder;
    };
    std::vector<Member> members;
    QDirIterator it(absoluteFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.absoluteFilePath() == archiveAbsolute || isBuildTemporary(info.fileName()))
            continue;
        const QString relative = root.relativeFilePath(path);
        if (info.isDir() && !info.isSymLink())
            members.push_back({relative + '/', path, true});
        else if (info.isFile())
            members.push_back({relative, path, false});
    }
    // A folder's "name/" sorts ahead of everything below it.
    std::sort(members.begin(), members.end(),
              [](const Member &a, const Member &b) { return a.name < b.name; });

    int code = 0;
    ZipHandle archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        return makeError(openError(code), zipPath);

    LibraryArchiveFigures figures;
    for (const Member &member : members) {
        const QByteArray name = member.name.toUtf8();
        if (member.folder) {
            if (zip_dir_add(archive.get(), name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                return makeError(QString::fromUtf8(zip_strerror(archive.get())), member.name);
            ++figures.folders;
            continue;
        }
        zip_source_t *source =
            zip_source_file(archive.get(), QFile::encodeName(member.path).constData(), 0, 0);
        if (!source)
            return makeError(QString::fromUtf8(zip_strerror(archive.get())), member.path);
        const zip_int64_t index = zip_file_add(archive.get(), name.constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return makeError(QString::fromUtf8(zip_strerror(archive.get())), member.name);
        }
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel);
        figures.bytes += QFileInfo(member.path).size();
        ++figures.files;
    }
    // The files are read and compressed here, one after the other.
    if (zip_close(archive.get()) < 0)
        return makeError(QString::fromUtf8(zip_strerror(archive.get())), zipPath);
    archive.release(); // closed
    return figures;
}

Result<LibraryArchiveFigures> import_library_archive(const QString &zipPath,
                                                     const QString &libraryFolder,
                                                     const FileInUseCheck &inUse)
{
    int code = 0;
    ZipHandle archive(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return makeError(openError(code), zipPath);
    if (!QDir().mkpath(libraryFolder))
        return makeError(QStringLiteral("The library folder could not be made."), libraryFolder);

    LibraryArchiveFigures figures;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QByteArray buffer(int(kChunk), Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return makeError(QString::fromUtf8(zip_strerror(archive.get())), zipPath);
        const QString name = QString::fromUtf8(rawName);
        const bool folder = name.endsWith('/');
        const QString trimmed = folder ? name.left(name.size() - 1) : name;
        const auto safe = safeRelativeResourcePath(trimmed);
        const QString target = safe ? QDir::cleanPath(libraryFolder + '/' + *safe) : QString();
        if (!safe || !pathResolvesUnder(target, libraryFolder)) {
            figures.skipped << name + QStringLiteral(" (unsafe name)");
            continue;
        }
        if (folder) {
            if (!QDir().mkpath(target))
                return makeError(QStringLiteral("The folder could not be made."), target);
            ++figures.folders;
            continue;
        }
        if (inUse && QFileInfo::exists(target) && inUse(target)) {
            figures.skipped << name + QStringLiteral(" (in use)");
            continue;
        }
        ZipFileHandle member(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!member)
            return makeError(QString::fromUtf8(zip_strerror(archive.get())), name);
        int64_t written = 0;
        const Status status = atomicReplaceFile(target, [&](QFile &out, QString *error) {
            for (;;) {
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
        });
        if (!status)
            return status.error();
        figures.bytes += written;
        ++figures.files;
    }
    return figures;
}

} // namespace lexmera
