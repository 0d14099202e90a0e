// The media folder's removal and the mark that makes a leftover; see
// media_folder_removal.h. The mark is written before the corpus file goes and
// removed after everything else in the folder, so that no order of a kill or
// a failure leaves a part of a Delete's folder unmarked. Its content names the
// folder's corpus: a marked folder renamed or copied under another name is no
// leftover of that name.
#include "corpus/create/media_folder_removal.h"

#include "corpus/create/media_attach.h"
#include "corpus/store/corpus_side_files.h"
#include "corpus/store/held_temporary_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace lexmera {

namespace fs = std::filesystem;

namespace {

// The mark's name inside a media folder: hidden, and named after this
// program, which alone writes it (a library archive never brings one).
const QString kMarkName = QStringLiteral(".lexmera-deleted-corpus");

// Files a refusal names before it says how many more there are.
constexpr int kNamedFiles = 5;

fs::path fsPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFsPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString markPath(const QString &folder)
{
    return QDir(folder).filePath(kMarkName);
}

// What the mark of FOLDER holds: a sentence for whoever finds it, naming the
// corpus of the folder's name.
QByteArray markContent(const QString &folder)
{
    const QString stem = QFileInfo(folder).fileName().chopped(4);
    return QStringLiteral("Lexmera deleted the corpus \"%1.db\" of this media folder and removes "
                          "the folder. Its corpus library lists what is left of it as a leftover "
                          "media folder, which its Delete removes.\n")
        .arg(stem)
        .toUtf8();
}

// Whether a program holds a lock on the regular file at PATH: a record lock
// (also one of this process: the query of an open file description's lock
// sees those) or a whole-file lock. A file that cannot be opened cannot be
// told. The open neither waits (a file that became a pipe) nor follows a
// link.
bool lockedByAProgram(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false; // a file open in any program refuses its removal there
#else
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct flock query;
    std::memset(&query, 0, sizeof query);
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    bool held = ::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
#else
    bool held = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
#endif
    // An exclusive whole-file lock is refused by any other, shared or not;
    // closing the file lets it go at once.
    if (!held && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#endif
}

// An entry of a folder as its listing gives it: its kind (a folder, not a
// link to one; a regular file), where the system lists it its inode, and on
// request the size of a regular file. Only an entry whose kind the listing
// leaves open, or whose size is asked for, gets a look of its own (relative
// to its folder, not following a link).
struct ListedEntry
{
    fs::path path;
    bool folder = false;
    bool regular = false;
    quint64 inode = 0;
    qint64 size = -1; // when asked for and readable
};

// Calls VISIT with each entry of DIR, with the sizes of its regular files
// when SIZES says so; the error that ended the listing early, if one did.
template <typename Visit>
std::error_code listFolder(const fs::path &dir, MediaSizes sizes, const Visit &visit)
{
    std::error_code ec;
#ifdef Q_OS_WIN
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        ListedEntry entry;
        entry.path = it->path();
        std::error_code typeError;
        const bool link = it->is_symlink(typeError);
        entry.folder = !link && it->is_directory(typeError);
        entry.regular = !link && it->is_regular_file(typeError);
        if (entry.regular && sizes == MediaSizes::Read) {
            const std::uintmax_t size = it->file_size(typeError);
            if (!typeError)
                entry.size = qint64(size);
        }
        visit(entry);
    }
#else
    DIR *folder = ::opendir(dir.c_str());
    if (!folder)
        return std::error_code(errno, std::generic_category());
    for (;;) {
        errno = 0;
        const dirent *listed = ::readdir(folder);
        if (!listed) {
            if (errno != 0)
                ec.assign(errno, std::generic_category());
            break;
        }
        if (std::strcmp(listed->d_name, ".") == 0 || std::strcmp(listed->d_name, "..") == 0)
            continue;
        ListedEntry entry;
        entry.path = dir / listed->d_name;
        entry.inode = quint64(listed->d_ino);
        entry.folder = listed->d_type == DT_DIR;
        entry.regular = listed->d_type == DT_REG;
        struct stat info;
        if ((listed->d_type == DT_UNKNOWN ||
             (listed->d_type == DT_REG && sizes == MediaSizes::Read)) &&
            ::fstatat(::dirfd(folder), listed->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.folder = S_ISDIR(info.st_mode);
            entry.regular = S_ISREG(info.st_mode);
            entry.inode = quint64(info.st_ino);
            if (entry.regular && sizes == MediaSizes::Read)
                entry.size = qint64(info.st_size);
        }
        visit(entry);
    }
    ::closedir(folder);
#endif
    return ec;
}

// The files below a folder that a program holds a lock on. Asking each file
// (lockedByAProgram) takes several system calls a file, which a folder of
// thousands of media files makes a wait; the kernel's table of locks
// (/proc/locks) names every locked file's inode at once, so that only the
// files of a listed inode are asked. That table is trusted only where it
// shows every lock on the folder's files: on a local file system (the locks
// that other machines hold on a network one are not in it), and when this
// process sees every process (a /proc of a child PID namespace leaves out the
// locks of processes outside it). Elsewhere each file is asked.
class LockedFiles
{
public:
    explicit LockedFiles(const fs::path &folder)
    {
#ifdef Q_OS_LINUX
        struct stat info;
        if (::stat(folder.c_str(), &info) != 0 || !localFileSystem(folder) || !seesEveryProcess())
            return;
        device_ = info.st_dev;
        QFile table(QStringLiteral("/proc/locks"));
        if (!table.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = table.readAll();
        if (table.error() != QFileDevice::NoError)
            return;
        // "1: FLOCK  ADVISORY  READ 1234 08:02:131090 0 EOF": the inode
        // after the device's major and minor numbers.
        for (const QByteArray &field : text.simplified().split(' ')) {
            if (field.count(':') != 2)
                continue;
            bool number = false;
            const qulonglong inode = field.mid(field.lastIndexOf(':') + 1).toULongLong(&number);
            if (number)
                inodes_.insert(inode);
        }
        fromTable_ = true;
#else
        Q_UNUSED(folder);
#endif
    }

    // Whether the table answers for the files right inside FOLDER: a folder
    // of the file system that it was judged for, not one mounted below it.
    bool answersFor(const fs::path &folder) const
    {
#ifdef Q_OS_LINUX
        struct stat info;
        return fromTable_ && ::stat(folder.c_str(), &info) == 0 && info.st_dev == device_;
#else
        Q_UNUSED(folder);
        return false;
#endif
    }

    // Whether ENTRY, a regular file of a folder that the table answers for
    // (FROM_TABLE) or not, is held.
    bool held(const ListedEntry &entry, bool fromTable) const
    {
        if (fromTable && inodes_.count(entry.inode) == 0)
            return false;
        return lockedByAProgram(fromFsPath(entry.path));
    }

private:
#ifdef Q_OS_LINUX
    static bool localFileSystem(const fs::path &folder)
    {
        struct statfs info;
        if (::statfs(folder.c_str(), &info) != 0)
            return false;
        switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53UL:     // ext2, ext3, ext4
        case 0x58465342UL: // xfs
        case 0x9123683EUL: // btrfs
        case 0x01021994UL: // tmpfs
        case 0xF2F52010UL: // f2fs
            return true;
        default:
            return false;
        }
    }

    // Whether /proc shows the processes of the first PID namespace, which
    // sees all others; its fixed inode number names it.
    static bool seesEveryProcess()
    {
        char name[64] = {};
        const ssize_t size = ::readlink("/proc/self/ns/pid", name, sizeof name - 1);
        return size > 0 && std::strcmp(name, "pid:[4026531836]") == 0;
    }
#endif

    bool fromTable_ = false;
    std::unordered_set<qulonglong> inodes_;
#ifdef Q_OS_LINUX
    dev_t device_ = 0;
#endif
};

// A name of a corpus in any of its states: the file, its side files, a
// temporary file that a build, import or Save writes it in.
bool isCorpusName(const QString &name)
{
    return isCorpusFileName(name) || isCorpusSideFile(name) || isHeldTemporaryFileName(name);
}

void walk(const fs::path &dir, const QString &relative, const LockedFiles &locks, MediaSizes sizes,
          MediaFolderContents *contents)
{
    const bool fromTable = locks.answersFor(dir);
    listFolder(dir, sizes, [&](const ListedEntry &entry) {
        const QString name = fromFsPath(entry.path.filename());
        if (relative.isEmpty() && name == kMarkName)
            return;
        const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        if (entry.folder) {
            walk(entry.path, path, locks, sizes, contents);
            return;
        }
        ++contents->files;
        if (!entry.regular)
            return;
        if (entry.size >= 0)
            contents->bytes += entry.size;
        if (isCorpusName(name))
            contents->corpora << path;
        else if (locks.held(entry, fromTable))
            contents->held << path;
    });
}

// The files named in a refusal: the first few, then how many more.
QString fileList(const QStringList &files)
{
    QStringList named = files.mid(0, kNamedFiles);
    if (files.size() > kNamedFiles)
        named << QStringLiteral("and %1 more").arg(files.size() - kNamedFiles);
    return named.join(QLatin1Char('\n'));
}

struct Failures
{
    QStringList lines; // "{reason}: {folder}", each once
    void add(const std::error_code &ec, const fs::path &folder)
    {
        const QString line = QString::fromLocal8Bit(ec.message().c_str()) + QStringLiteral(": ") +
                             fromFsPath(folder);
        if (!lines.contains(line))
            lines << line;
    }
};

// DIR opened for the removal of its entries by name (-1 where it cannot be,
// or need not be).
struct FolderDescriptor
{
    explicit FolderDescriptor(const fs::path &dir)
    {
#ifndef Q_OS_WIN
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#else
        Q_UNUSED(dir);
#endif
    }
    ~FolderDescriptor()
    {
#ifndef Q_OS_WIN
        if (fd >= 0)
            ::close(fd);
#endif
    }
    FolderDescriptor(const FolderDescriptor &) = delete;
    FolderDescriptor &operator=(const FolderDescriptor &) = delete;

    int fd = -1;
};

// Removes ENTRY, a file or an emptied folder, by its name in its folder's
// FOLDER_FD where there is one. One that is gone already is no failure.
std::error_code removeEntry(int folderFd, const ListedEntry &entry)
{
    std::error_code ec;
#ifndef Q_OS_WIN
    if (folderFd >= 0) {
        if (::unlinkat(folderFd, entry.path.filename().c_str(), entry.folder ? AT_REMOVEDIR : 0) !=
                0 &&
            errno != ENOENT)
            ec.assign(errno, std::generic_category());
        return ec;
    }
#else
    Q_UNUSED(folderFd);
#endif
    fs::remove(entry.path, ec);
    return ec;
}

// Removes what DIR holds (at the top, all but the mark), counting the files
// removed; false when anything stays.
bool removeContents(const fs::path &dir, bool top, qint64 *removed, Failures *failures)
{
    std::vector<ListedEntry> entries;
    const std::error_code ec = listFolder(dir, MediaSizes::Skip, [&](const ListedEntry &entry) {
        if (!top || fromFsPath(entry.path.filename()) != kMarkName)
            entries.push_back(entry);
    });
    if (ec) {
        failures->add(ec, dir);
        return false;
    }
    const FolderDescriptor folderFd(dir);
    bool all = true;
    for (const ListedEntry &entry : entries) {
        const bool folder = entry.folder;
        if (folder && !removeContents(entry.path, false, removed, failures)) {
            all = false;
            continue;
        }
        const std::error_code removeError = removeEntry(folderFd.fd, entry);
        if (removeError) {
            failures->add(removeError, dir);
            all = false;
        } else if (!folder) {
            ++*removed;
        }
    }
    return all;
}

} // namespace

MediaFolderContents inspectMediaFolder(const QString &folder, const QStringList &keep,
                                       MediaSizes sizes)
{
    MediaFolderContents contents;
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return contents;
    const fs::path top = fsPath(folder);
    walk(top, QString(), LockedFiles(top), sizes, &contents);
    const QString root = info.canonicalFilePath() + QLatin1Char('/');
    for (const QString &path : keep) {
        const QFileInfo kept(path);
        const QString resolved =
            kept.exists() ? kept.canonicalFilePath() : QDir::cleanPath(kept.absoluteFilePath());
        if (resolved.startsWith(root))
            contents.inputs << resolved.mid(root.size());
    }
    for (QStringList *list : {&contents.corpora, &contents.held, &contents.inputs}) {
        list->removeDuplicates();
        list->sort();
    }
    return contents;
}

Status mediaFolderRemovable(const QString &folder, const MediaFolderContents &contents)
{
    const auto refuse = [&](const QString &why, const QStringList &files) {
        return makeError(QStringLiteral("The media folder %1 is not removed, because %2")
                             .arg(QDir::toNativeSeparators(folder), why),
                         fileList(files));
    };
    if (!contents.corpora.isEmpty())
        return refuse(QStringLiteral("it holds corpus files, which are not media. Move them out "
                                     "of it first."),
                      contents.corpora);
    if (!contents.held.isEmpty())
        return refuse(QStringLiteral("a running program holds files in it. Wait for that program "
                                     "to finish, or close it, first."),
                      contents.held);
    if (!contents.inputs.isEmpty())
        return refuse(QStringLiteral("it holds files that are to be read from it. Move them out "
                                     "of it first."),
                      contents.inputs);
    return Status::success();
}

Status markMediaFolderForRemoval(const QString &corpusPath)
{
    const QString folder = mediaFolderForCorpus(corpusPath);
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return Status::success();
    const QString mark = markPath(folder);
    const QByteArray content = markContent(folder);
#ifdef Q_OS_WIN
    QFile file(mark);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush())
        return makeError(file.errorString(), mark);
    return Status::success();
#else
    const QByteArray name = QFile::encodeName(mark);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return makeError(QString::fromLocal8Bit(std::strerror(errno)), mark);
    errno = 0;
    const bool written =
        ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size()) &&
        ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        return makeError(QString::fromLocal8Bit(std::strerror(writeError ? writeError : EIO)),
                         mark);
    }
    // The folder's entry of the mark, so that after a power cut a folder
    // whose corpus is gone is marked; a file system that cannot sync a
    // folder keeps the mark all the same.
    syncFolderToDisk(folder);
    return Status::success();
#endif
}

void unmarkMediaFolder(const QString &corpusPath)
{
    const QString folder = mediaFolderForCorpus(corpusPath);
    if (hasRemovalMark(folder))
        QFile::remove(markPath(folder));
}

bool hasRemovalMark(const QString &folder)
{
    if (corpusPathForMediaFolder(folder).isEmpty())
        return false;
    const QString mark = markPath(folder);
    const QFileInfo info(mark);
    const QByteArray content = markContent(folder);
    if (info.isSymLink() || !info.isFile() || info.size() != content.size())
        return false;
    QFile file(mark);
    return file.open(QIODevice::ReadOnly) && file.read(content.size() + 1) == content;
}

bool isRemovalMarkName(const QString &name)
{
    return QFileInfo(name).fileName() == kMarkName;
}

bool isLeftoverMediaFolder(const QString &folder, const QString &ownTemporary)
{
    const QFileInfo info(folder);
    if (corpusPathForMediaFolder(folder).isEmpty() || info.isSymLink() || !info.isDir())
        return false;
    const QString stem = info.fileName().chopped(4);
    // The usual case, a corpus beside its media folder, needs no listing.
    if (QFileInfo::exists(QDir(info.path()).filePath(stem + QStringLiteral(".db"))))
        return false;
    if (!hasRemovalMark(folder))
        return false;
    const QString own = QFileInfo(ownTemporary).fileName();
    const auto dbAt = [&](const QString &name, int at) {
        return name.midRef(at, 3).compare(QLatin1String(".db"), Qt::CaseInsensitive) == 0;
    };
    const QStringList names =
        QDir(info.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Unsorted);
    for (const QString &name : names) {
        // Its corpus ("x.db", "x.DB"), whatever kind of file stands there.
        if (name.size() == stem.size() + 3 && name.startsWith(stem) && dbAt(name, stem.size()))
            return false;
        // A corpus of this name being written (".x.db.building-1a2b3c4d").
        if (name != own && name.startsWith(QLatin1Char('.') + stem) &&
            dbAt(name, stem.size() + 1) && name.midRef(stem.size() + 4, 1) == QLatin1String(".") &&
            isHeldTemporaryFileName(name))
            return false;
    }
    return true;
}

MediaRemoval removeMediaFolder(const QString &folder)
{
    MediaRemoval removal;
    const fs::path root = fsPath(folder);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(root, ec);
    if (ec || !fs::exists(status))
        return removal;
    Failures failures;
    if (!fs::is_directory(status)) {
        fs::remove(root, ec);
        if (ec)
            failures.add(ec, root.parent_path());
    } else if (removeContents(root, true, &removal.filesRemoved, &failures)) {
        // Everything else is gone: the mark, then the folder.
        fs::remove(root / fsPath(kMarkName), ec);
        if (ec)
            failures.add(ec, root);
        else if (fs::remove(root, ec); ec)
            failures.add(ec, root.parent_path());
    }
    removal.error = failures.lines.join(QLatin1Char('\n'));
    return removal;
}

Result<bool> removeLeftoverMediaFolder(const QString &corpusPath, const QString &ownTemporary,
                                       const QStringList &keep)
{
    const QString folder = mediaFolderForCorpus(corpusPath);
    if (!isLeftoverMediaFolder(folder, ownTemporary))
        return false;
    if (const Status removable =
            mediaFolderRemovable(folder, inspectMediaFolder(folder, keep, MediaSizes::Skip));
        !removable)
        return removable.error();
    const MediaRemoval removed = removeMediaFolder(folder);
    if (!removed.ok())
        return makeError(
            QStringLiteral("The media folder left without its corpus could not be removed: %1")
                .arg(folder),
            removed.error);
    return true;
}

} // namespace lexmera
