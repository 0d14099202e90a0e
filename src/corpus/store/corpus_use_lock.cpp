// Holds on corpus files and the lock of a replacement; see corpus_use_lock.h.
//
// Within the process a registry counts the holds per file and kind; the
// first hold of a kind takes a shared flock on the file's lock file
// ("/tmp/lexmera-corpus-use-{uid}/{device}-{inode}.{role|work}") and the last
// one lets it go. A replacement takes the exclusive flock on both lock files
// of the file it replaces, which no program gets while another holds the
// shared one, and keeps them until the rename is done. flock locks belong to
// the open file description, so the registry's shared lock also keeps a
// replacement of this same process out; the registry's counts tell this
// process's holders from another's. A lock file is removed only by one that
// holds its exclusive lock, and a lock taken on a file that was removed
// meanwhile is taken again on the file now at the path.
#include "corpus/store/corpus_use_lock.h"

#include "corpus/store/busy_wait_steps.h"
#include "corpus/store/file_identity.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lexmera {

namespace {

struct Key
{
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator<(const Key &other) const
    {
        return std::tie(device, inode) < std::tie(other.device, other.inode);
    }
    bool operator==(const Key &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

int kindIndex(CorpusUseKind kind)
{
    return kind == CorpusUseKind::Role ? 0 : 1;
}

// This process's holds of one file: per kind, how many, and the descriptor
// of the lock file that holds its shared lock while there is any; and the
// descriptors of the file itself that wait for the last hold to be closed.
struct Entry
{
    int count[2] = {0, 0};
    int fd[2] = {-1, -1};
    std::vector<int> deferred;
};

struct Registry
{
    std::mutex mutex;
    // Notified when a replacement of this process ends.
    std::condition_variable replacementEnded;
    std::map<Key, Entry> entries;
    // The files that a thread of this process is replacing now (the replaced
    // file and the one taking its place), and that thread.
    std::map<Key, std::thread::id> replacing;
};

Registry &registry()
{
    // Never destroyed: holds may still be released while statics go.
    static Registry *instance = new Registry;
    return *instance;
}

const QString kRefusalStart = QStringLiteral("The corpus \"");

// Per kind, in this program and in another: the use, then the advice.
struct Refusal
{
    const char *use;
    const char *advice;
};
const Refusal kRefusals[2][2] = {
    {{"is the target or reference corpus", "Choose another corpus for that role first."},
     {"is the target or reference corpus of another running Lexmera",
      "Choose another corpus for that role in that program first."}},
    {{"is used by a running search", "Wait for the search to finish."},
     {"is used by a running search or write of another running Lexmera",
      "Wait for it to finish."}}};

// How long a hold waits for a replacement in another program: for its busy
// wait and its rename, twice the busy timeout.
constexpr double kReplacementWaitSeconds = 2 * DEFAULT_DB_LOCK_TIMEOUT_SECONDS;

#ifndef Q_OS_WIN
std::optional<Key> keyOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return Key{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// Test hook: the test programs name a folder of their own here, which then
// stands for /tmp, so that their holds stay apart from the user's programs
// and from other test runs; the processes of one test share it by
// inheritance. The program itself never sets it.
constexpr char kTestRootVariable[] = "LEXMERA_TEST_CORPUS_USE_ROOT";

// The folder of the lock files: "/tmp/lexmera-corpus-use-{uid}". Every
// program of the user on this machine must find the same folder whatever
// its environment: one started from a desktop session, from a shell without
// a login session, by su or by cron may each have another XDG_RUNTIME_DIR
// (or none), TMPDIR and HOME. No variable moves it, and /tmp is there on
// every such system, which a runtime folder is not. The folder's owner is
// checked before each use (usableLockFolder), as /tmp is shared by all users.
QString lockFolder()
{
    const QString testRoot = qEnvironmentVariable(kTestRootVariable);
    return (testRoot.isEmpty() ? QStringLiteral("/tmp") : testRoot) +
           QStringLiteral("/lexmera-corpus-use-%1").arg(uint(::geteuid()));
}

// True when lockFolder() may hold this user's lock files, after making it
// (mode 0700) when it is missing: a real folder, no symbolic link, of this
// user, that no one else may enter, read or write. Another user could make
// the path first (a folder, or a link to a folder of theirs) to see, keep or
// remove the user's holds; then it is not used, and the holds count in this
// program only, as they do where no lock file can be made. A folder that
// passes cannot be swapped afterwards: /tmp's sticky bit keeps other users
// from renaming or removing it, and only its owner can change its mode.
bool usableLockFolder()
{
    const QByteArray folder = QFile::encodeName(lockFolder());
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0) {
        if (errno != ENOENT || (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) ||
            ::lstat(folder.constData(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QByteArray lockFilePath(const Key &key, CorpusUseKind kind)
{
    return QFile::encodeName(
        QStringLiteral("%1/%2-%3.%4")
            .arg(lockFolder())
            .arg(key.device, 0, 16)
            .arg(key.inode, 0, 16)
            .arg(kind == CorpusUseKind::Role ? QStringLiteral("role") : QStringLiteral("work")));
}

enum class Locked { Yes, Taken, Unavailable };

// Opens KEY's lock file of KIND (made when missing) and takes OPERATION
// (LOCK_SH or LOCK_EX, with LOCK_NB not to wait) on it. Yes: *FD holds the
// lock. Taken: another holder keeps it (LOCK_NB only). Unavailable: the lock
// file cannot be made or locked.
Locked lockFile(const Key &key, CorpusUseKind kind, int operation, int *fd)
{
    if (!usableLockFolder())
        return Locked::Unavailable;
    const QByteArray path = lockFilePath(key, kind);
    for (;;) {
        int opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // The folder removed meanwhile (by the user): made again.
        if (opened < 0 && errno == ENOENT && usableLockFolder())
            opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (opened < 0)
            return Locked::Unavailable;
        int rc;
        do {
            rc = ::flock(opened, operation);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const bool taken = errno == EWOULDBLOCK;
            ::close(opened);
            return taken ? Locked::Taken : Locked::Unavailable;
        }
        if (stillAt(opened, path)) {
            *fd = opened;
            return Locked::Yes;
        }
        // Removed by its last holder while this waited: the file now at the
        // path is the one that counts.
        ::close(opened);
    }
}

using Clock = std::chrono::steady_clock;

// Sleeps before ATTEMPT + 1 of a wait that ends at DEADLINE, in steps as
// SQLite's own busy wait takes them (short ones first, then up to 100 ms);
// false, without sleeping, once the deadline has passed.
bool waitBeforeNextAttempt(int attempt, Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
        left, std::chrono::milliseconds(busyWaitStepMs(attempt))));
    return true;
}

// Lets go of the lock held through FD on KEY's lock file of KIND; the file
// goes too when no other holder is left (which an exclusive lock means).
void unlockFile(int fd, const Key &key, CorpusUseKind kind)
{
    const QByteArray path = lockFilePath(key, kind);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, path))
        ::unlink(path.constData());
    ::close(fd);
}

// Gives back one hold of KIND on KEY.
void releaseHold(const Key &key, CorpusUseKind kind)
{
    Registry &r = registry();
    const int k = kindIndex(kind);
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.entries.find(key);
        if (it == r.entries.end())
            return;
        Entry &entry = it->second;
        if (--entry.count[k] > 0)
            return;
        fd = entry.fd[k];
        entry.fd[k] = -1;
        if (entry.count[0] == 0 && entry.count[1] == 0) {
            // Under the mutex: no connection of this process opens the file
            // before they are closed.
            for (const int deferred : entry.deferred)
                ::close(deferred);
            r.entries.erase(it);
        }
    }
    if (fd >= 0)
        unlockFile(fd, key, kind);
}
#endif

} // namespace

QString corpusUseRefusal(CorpusUseKind kind, bool otherProgram, const QString &name,
                         const QString &action)
{
    const Refusal &refusal = kRefusals[kindIndex(kind)][otherProgram ? 1 : 0];
    return kRefusalStart + name +
           QStringLiteral("\" %1 and cannot be %2. %3")
               .arg(QLatin1String(refusal.use), action, QLatin1String(refusal.advice));
}

bool isCorpusUseRefusal(const Error &error)
{
    if (!error.detail.isEmpty() || !error.message.startsWith(kRefusalStart))
        return false;
    for (const auto &kind : kRefusals) {
        for (const Refusal &refusal : kind) {
            if (error.message.endsWith(QLatin1String(refusal.advice)) &&
                error.message.contains(
                    QStringLiteral("\" %1 and cannot be ").arg(QLatin1String(refusal.use))))
                return true;
        }
    }
    return false;
}

int openCorpusFileDescriptor(const QString &path)
{
#ifdef Q_OS_WIN
    return _wopen(reinterpret_cast<const wchar_t *>(path.utf16()), _O_RDONLY | _O_BINARY);
#else
    // A descriptor of this file that waits for the program's last hold on it
    // is taken again, read from its start: a new one would wait beside it, one
    // more for every copy of a file held for long (the target corpus).
    if (const std::optional<Key> key = keyOf(path)) {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.entries.find(*key);
        if (it != r.entries.end() && !it->second.deferred.empty()) {
            const int parked = it->second.deferred.back();
            if (::lseek(parked, 0, SEEK_SET) == 0) {
                it->second.deferred.pop_back();
                return parked;
            }
        }
    }
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
#endif
}

void closeCorpusFileDescriptor(int fd)
{
    if (fd < 0)
        return;
#ifdef Q_OS_WIN
    _close(fd);
#else
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const Key key{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        if (r.entries.count(key) != 0 || r.replacing.count(key) != 0) {
            r.entries[key].deferred.push_back(fd);
            return;
        }
        // Under the mutex: a connection of this process that takes its hold
        // now opens the file only after this.
        ::close(fd);
        return;
    }
    ::close(fd);
#endif
}

CorpusUseHold CorpusUseHold::take(const QString &path, CorpusUseKind kind)
{
    CorpusUseHold hold;
    takeInto(hold, path, kind, false);
    return hold;
}

Result<CorpusUseHold> CorpusUseHold::takeOrFail(const QString &path, CorpusUseKind kind)
{
    CorpusUseHold hold;
    if (!takeInto(hold, path, kind, true))
        return makeError(
            QStringLiteral("The corpus database is busy. Another running Lexmera is replacing "
                           "this corpus. Lexmera waited for %1 seconds before giving up. Please "
                           "wait and try again.")
                .arg(QString::number(kReplacementWaitSeconds, 'f', 1)));
    return hold;
}

bool CorpusUseHold::takeInto(CorpusUseHold &hold, const QString &path, CorpusUseKind kind,
                             bool giveUpWhenBusy)
{
#ifndef Q_OS_WIN
    Registry &r = registry();
    const int k = kindIndex(kind);
    for (;;) {
        const std::optional<Key> key = keyOf(path);
        if (!key)
            return true;
        std::unique_lock<std::mutex> lock(r.mutex);
        const auto held = r.entries.find(*key);
        const bool heldHere = held != r.entries.end() && held->second.count[k] > 0;
        const auto replacing = r.replacing.find(*key);
        if (replacing != r.replacing.end() && !heldHere) {
            // The replacement's own connection: its lock stands for it.
            if (replacing->second == std::this_thread::get_id())
                return true;
            // After it the path may name another file.
            r.replacementEnded.wait(lock);
            continue;
        }
        if (heldHere) {
            ++held->second.count[k];
        } else {
            lock.unlock();
            // Waits while a replacement in another program holds the file.
            // A program stopped in the middle of one (in a debugger) is not
            // waited for longer; the hold then counts in this program only,
            // as it does without a lock file, or is not had at all when
            // GIVE_UP_WHEN_BUSY.
            const Clock::time_point deadline =
                Clock::now() + std::chrono::milliseconds(qint64(1000 * kReplacementWaitSeconds));
            int fd = -1;
            for (int attempt = 0;; ++attempt) {
                const Locked locked = lockFile(*key, kind, LOCK_SH | LOCK_NB, &fd);
                if (locked != Locked::Taken)
                    break;
                if (!waitBeforeNextAttempt(attempt, deadline)) {
                    if (giveUpWhenBusy)
                        return false;
                    fd = -1;
                    break;
                }
            }
            lock.lock();
            Entry &entry = r.entries[*key];
            if (entry.count[k]++ == 0)
                entry.fd[k] = fd;
            else if (fd >= 0)
                ::close(fd); // another thread took it meanwhile
        }
        lock.unlock();
        hold.m_device = key->device;
        hold.m_inode = key->inode;
        hold.m_kind = kind;
        hold.m_held = true;
        // The path names the file held unless it was replaced before the
        // lock was had.
        if (keyOf(path) == key)
            return true;
        hold.release();
    }
#else
    Q_UNUSED(hold);
    Q_UNUSED(path);
    Q_UNUSED(kind);
    Q_UNUSED(giveUpWhenBusy);
    return true;
#endif
}

CorpusUseHold::~CorpusUseHold()
{
    release();
}

CorpusUseHold::CorpusUseHold(CorpusUseHold &&other) noexcept
    : m_device(other.m_device), m_inode(other.m_inode), m_kind(other.m_kind), m_held(other.m_held)
{
    other.m_held = false;
}

CorpusUseHold &CorpusUseHold::operator=(CorpusUseHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_kind = other.m_kind;
        m_held = other.m_held;
        other.m_held = false;
    }
    return *this;
}

void CorpusUseHold::release()
{
    if (!m_held)
        return;
    m_held = false;
#ifndef Q_OS_WIN
    releaseHold(Key{m_device, m_inode}, m_kind);
#endif
}

struct CorpusReplacementLock::State
{
#ifndef Q_OS_WIN
    std::optional<Key> target;
    std::optional<Key> source;
    int fd[2] = {-1, -1};

    ~State()
    {
        for (CorpusUseKind kind : {CorpusUseKind::Role, CorpusUseKind::Work}) {
            if (fd[kindIndex(kind)] >= 0)
                unlockFile(fd[kindIndex(kind)], *target, kind);
        }
        Registry &r = registry();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            for (const auto &key : {target, source}) {
                if (!key)
                    continue;
                r.replacing.erase(*key);
                // Descriptors closed while only this replacement's own
                // connection used the file.
                const auto it = r.entries.find(*key);
                if (it != r.entries.end() && it->second.count[0] == 0 && it->second.count[1] == 0) {
                    for (const int deferred : it->second.deferred)
                        ::close(deferred);
                    r.entries.erase(it);
                }
            }
        }
        r.replacementEnded.notify_all();
    }
#endif
};

CorpusReplacementLock::CorpusReplacementLock() = default;
CorpusReplacementLock::~CorpusReplacementLock() = default;
CorpusReplacementLock::CorpusReplacementLock(CorpusReplacementLock &&other) noexcept = default;
CorpusReplacementLock &
CorpusReplacementLock::operator=(CorpusReplacementLock &&other) noexcept = default;

Result<CorpusReplacementLock>
CorpusReplacementLock::acquire(const QString &target, const QString &source, double timeoutSeconds)
{
    CorpusReplacementLock replacement;
#ifndef Q_OS_WIN
    const std::optional<Key> targetKey = keyOf(target);
    const std::optional<Key> sourceKey = keyOf(source);
    Registry &r = registry();
    {
        // One replacement of a file at a time in this process.
        std::unique_lock<std::mutex> lock(r.mutex);
        const auto busy = [&] {
            for (const auto &key : {targetKey, sourceKey}) {
                if (key && r.replacing.count(*key) != 0)
                    return true;
            }
            return false;
        };
        r.replacementEnded.wait(lock, [&] { return !busy(); });
        for (const auto &key : {targetKey, sourceKey}) {
            if (key)
                r.replacing.emplace(*key, std::this_thread::get_id());
        }
    }
    replacement.m_state = std::make_unique<State>();
    State &state = *replacement.m_state;
    state.target = targetKey;
    state.source = sourceKey;
    if (!targetKey)
        return replacement;

    const QString name = QFileInfo(target).fileName();
    const auto ownCount = [&](CorpusUseKind kind) {
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.entries.find(*targetKey);
        return it == r.entries.end() ? 0 : it->second.count[kindIndex(kind)];
    };
    const auto refuse = [&](CorpusUseKind kind) -> Error {
        return makeError(
            corpusUseRefusal(kind, ownCount(kind) == 0, name, QStringLiteral("replaced")));
    };
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(qint64(timeoutSeconds * 1000));
    for (int attempt = 0;; ++attempt) {
        // A role lasts until the user changes it: refused at once.
        if (ownCount(CorpusUseKind::Role) > 0)
            return refuse(CorpusUseKind::Role);
        int role = -1;
        const Locked roleLocked =
            lockFile(*targetKey, CorpusUseKind::Role, LOCK_EX | LOCK_NB, &role);
        if (roleLocked == Locked::Taken)
            return refuse(CorpusUseKind::Role);
        int work = -1;
        const Locked workLocked =
            ownCount(CorpusUseKind::Work) > 0
                ? Locked::Taken
                : lockFile(*targetKey, CorpusUseKind::Work, LOCK_EX | LOCK_NB, &work);
        if (workLocked != Locked::Taken) {
            state.fd[0] = role;
            state.fd[1] = work;
            return replacement;
        }
        // A role may be given meanwhile: both are tried again together.
        if (role >= 0)
            unlockFile(role, *targetKey, CorpusUseKind::Role);
        if (!waitBeforeNextAttempt(attempt, deadline))
            return refuse(CorpusUseKind::Work);
    }
#else
    Q_UNUSED(target);
    Q_UNUSED(source);
    Q_UNUSED(timeoutSeconds);
    return replacement;
#endif
}

} // namespace lexmera
