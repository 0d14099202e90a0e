// Holds on corpus files and the lock of a replacement; see corpus_use_lock.h.
//
// Within the process a registry counts the holds per file and kind. The
// first hold of a file opens one descriptor of the file itself, and the
// first hold of a kind puts a shared record lock on that kind's byte through
// it (an open-file-description lock, F_OFD_SETLK); the last hold of the kind
// takes it away, and the last hold of the file closes the descriptor. The
// bytes lie far beyond SQLite's own lock bytes (its lock page at 1 GiB), so
// the two never meet; record locks are advisory and leave reads and writes
// alone.
//
// A replacement puts a shared lock on a third byte, then asks whether any
// description holds a lock on the two hold bytes; a hold, once its byte is
// locked, asks whether any description holds the replacement's byte, and
// takes its lock away again when one does. Each side sets its own lock
// before it looks for the other's, so of a hold and a replacement that meet
// at least one sees the other: a replacement never goes on beside a hold it
// did not see. The registry's counts tell this process's holders from
// another's.
//
// Closing any descriptor of a file drops the locks that SQLite's connections
// of this process hold on it (POSIX record locks belong to the process). A
// hold's descriptor is closed only when the process holds the file no more,
// when every connection to it has gone (each holds its file for its life),
// and a descriptor opened by mistake on another file is parked as
// closeCorpusFileDescriptor parks one.
#include "corpus/store/corpus_use_lock.h"

#include "corpus/store/busy_wait_steps.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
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
#include <cstring>
#include <fcntl.h>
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

// This process's holds of one file: per kind, how many, and whether the
// kind's byte is locked (the holds then count in every program); the
// descriptor that carries the locks while there is any hold; and the
// descriptors of the file that wait for the last hold to be closed.
struct Entry
{
    int count[2] = {0, 0};
    bool locked[2] = {false, false};
    int fd = -1;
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

// Why a hold that does not wait for a replacement of the file by this
// program is not had.
const QString kBusyReplacedHere =
    QStringLiteral("The corpus database is busy. Lexmera is replacing this corpus.");

// Why a hold that does not wait (or no longer waits) for a lock on the
// replacement's byte of the file in another program is not had: any program
// that locks the file's bytes beyond its end locks that byte too.
const QString kBusyLockedElsewhere =
    QStringLiteral("The corpus database is busy. Another running Lexmera is replacing this "
                   "corpus, or another program holds a lock on its file.");

// How many waits the takes of holds have begun (corpusUseWaitsBegun).
std::atomic<quint64> g_holdWaitsBegun{0};

// Where no lock can be had on the file, the sentence after its name and
// before the system's reason.
const QString kUnlockable =
    QStringLiteral("\" cannot be %1: its file cannot be locked, so whether another running "
                   "Lexmera uses it cannot be told (%2).");

// How long a hold waits for a replacement in another program: for its busy
// wait and its rename, twice the busy timeout.
constexpr double kReplacementWaitSeconds = 2 * DEFAULT_DB_LOCK_TIMEOUT_SECONDS;

using Clock = std::chrono::steady_clock;

// Sleeps before ATTEMPT + 1 of a wait that ends at DEADLINE, in the steps of
// the connections' busy wait (busy_wait_steps.h); false, without sleeping,
// once the deadline has passed. The first sleep of a wait adds one to
// WAITS_BEGUN, when given: a wait is counted where it begins, whoever asked
// for it.
bool waitBeforeNextAttempt(int attempt, Clock::time_point deadline,
                           std::atomic<quint64> *waitsBegun = nullptr)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    if (waitsBegun && attempt == 0)
        waitsBegun->fetch_add(1);
    std::this_thread::sleep_for(std::min(left, busyWaitStep(attempt)));
    return true;
}

#ifndef Q_OS_WIN
std::optional<Key> keyOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return Key{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// The locked bytes: a hold's per kind (role, work), and a replacement's.
constexpr off_t kHoldByte[2] = {0x7fff0000, 0x7fff0001};
constexpr off_t kReplacementByte = 0x7fff0002;

// Whether this system has open-file-description locks. Without them holds
// count in their own program only, as on Windows, where a file that is open
// cannot be renamed over anyway.
#ifdef F_OFD_SETLK
constexpr bool kRecordLocks = true;
#else
constexpr bool kRecordLocks = false;
#endif

std::atomic<int> lockErrorForTesting{0};

// Runs the record-lock COMMAND (F_OFD_SETLK, F_OFD_GETLK) with TYPE on
// BYTE through FD: 0 or the error; LOCK holds what the command left in it.
int lockCommand(int fd, int command, short type, off_t byte, struct flock &lock)
{
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, command, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// Puts TYPE (F_RDLCK or F_UNLCK) on BYTE through FD, without waiting: 0, or
// the error. Only shared locks are ever set, so a shared one is refused only
// where the file cannot be locked at all.
int setLock(int fd, short type, off_t byte)
{
    if (type != F_UNLCK && lockErrorForTesting.load() != 0)
        return lockErrorForTesting.load();
#ifdef F_OFD_SETLK
    struct flock lock;
    return lockCommand(fd, F_OFD_SETLK, type, byte, lock);
#else
    Q_UNUSED(fd);
    Q_UNUSED(type);
    Q_UNUSED(byte);
    return ENOTSUP;
#endif
}

// Whether an open file description other than FD's holds a lock on BYTE:
// true or false, or the error.
Result<bool> lockedElsewhere(int fd, off_t byte)
{
#ifdef F_OFD_GETLK
    struct flock lock;
    if (const int error = lockCommand(fd, F_OFD_GETLK, F_WRLCK, byte, lock); error != 0)
        return makeError(QString::fromLocal8Bit(std::strerror(error)));
    return lock.l_type != F_UNLCK;
#else
    Q_UNUSED(fd);
    Q_UNUSED(byte);
    return makeError(QString::fromLocal8Bit(std::strerror(ENOTSUP)));
#endif
}

// Closes FD, a descriptor of a corpus file, unless this process holds or
// replaces that file: it then waits among the file's deferred descriptors.
// Under the registry's mutex.
void closeOrDefer(Registry &r, int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        const Key key{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        if (r.entries.count(key) != 0 || r.replacing.count(key) != 0) {
            r.entries[key].deferred.push_back(fd);
            return;
        }
    }
    ::close(fd);
}

// Forgets IT's file once this process neither holds nor replaces it: no
// connection of this process has it open then, and its descriptors are
// closed. Under the registry's mutex.
void dropIfUnused(Registry &r, std::map<Key, Entry>::iterator it)
{
    const Entry &entry = it->second;
    if (entry.count[0] != 0 || entry.count[1] != 0 || r.replacing.count(it->first) != 0)
        return;
    for (const int deferred : entry.deferred)
        ::close(deferred);
    if (entry.fd >= 0)
        ::close(entry.fd);
    r.entries.erase(it);
}

enum class Placed { Yes, Busy, Moved, Unavailable };

// Locks the byte of KIND for IT's file, opening the entry's descriptor of
// PATH when it has none. Yes: locked. Busy: a replacement holds the file now
// (the lock was taken away again). Moved: PATH names another file now.
// Unavailable: the file cannot be opened or locked. Under the registry's
// mutex.
Placed placeHold(Registry &r, std::map<Key, Entry>::iterator it, const QString &path, int k)
{
    Entry &entry = it->second;
    if (!kRecordLocks)
        return Placed::Unavailable;
    if (entry.fd < 0) {
        // Not blocking: a named pipe put at the path meanwhile is no corpus.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return Placed::Unavailable;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            !(Key{uint64_t(st.st_dev), uint64_t(st.st_ino)} == it->first)) {
            closeOrDefer(r, fd);
            return Placed::Moved;
        }
        entry.fd = fd;
    }
    if (setLock(entry.fd, F_RDLCK, kHoldByte[k]) != 0)
        return Placed::Unavailable;
    const Result<bool> replaced = lockedElsewhere(entry.fd, kReplacementByte);
    if (replaced && !*replaced)
        return Placed::Yes;
    setLock(entry.fd, F_UNLCK, kHoldByte[k]);
    return replaced ? Placed::Busy : Placed::Unavailable;
}

// Gives back one hold of KIND on KEY.
void releaseHold(const Key &key, CorpusUseKind kind)
{
    Registry &r = registry();
    const int k = kindIndex(kind);
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.entries.find(key);
    if (it == r.entries.end())
        return;
    Entry &entry = it->second;
    if (--entry.count[k] > 0)
        return;
    if (entry.locked[k])
        setLock(entry.fd, F_UNLCK, kHoldByte[k]);
    entry.locked[k] = false;
    // Under the mutex: no connection of this process opens the file before
    // its descriptors are closed.
    dropIfUnused(r, it);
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

QString corpusUnlockableRefusal(const QString &name, const QString &action, const QString &reason)
{
    return kRefusalStart + name + kUnlockable.arg(action, reason);
}

bool isCorpusUseRefusal(const Error &error)
{
    if (!error.detail.isEmpty() || !error.message.startsWith(kRefusalStart))
        return false;
    const QString unlockable =
        kUnlockable.section(QLatin1String("%2"), 0, 0).section(QLatin1String("%1"), 1);
    if (error.message.contains(unlockable) && error.message.endsWith(QLatin1String(").")))
        return true;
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

quint64 corpusUseWaitsBegun()
{
    return g_holdWaitsBegun.load();
}

void setCorpusFileLockErrorForTesting(int error)
{
#ifndef Q_OS_WIN
    lockErrorForTesting.store(error);
#else
    Q_UNUSED(error);
#endif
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
    Registry &r = registry();
    // Under the mutex: a connection of this process that takes its hold now
    // opens the file only after this.
    std::lock_guard<std::mutex> lock(r.mutex);
    closeOrDefer(r, fd);
#endif
}

CorpusUseHold CorpusUseHold::take(const QString &path, CorpusUseKind kind)
{
    CorpusUseHold hold;
    takeInto(hold, path, kind, WhenReplaced::WaitThenHoldHere);
    return hold;
}

Result<CorpusUseHold> CorpusUseHold::takeOrFail(const QString &path, CorpusUseKind kind)
{
    CorpusUseHold hold;
    if (!takeInto(hold, path, kind, WhenReplaced::WaitThenFail))
        return makeError(kBusyLockedElsewhere +
                         QStringLiteral(" Lexmera waited for %1 seconds before giving up. Please "
                                        "wait and try again.")
                             .arg(QString::number(kReplacementWaitSeconds, 'f', 1)));
    return hold;
}

Result<CorpusUseHold> CorpusUseHold::tryTake(const QString &path, CorpusUseKind kind)
{
    CorpusUseHold hold;
    bool otherProgram = false;
    if (!takeInto(hold, path, kind, WhenReplaced::FailAtOnce, &otherProgram))
        return makeError(otherProgram ? kBusyLockedElsewhere : kBusyReplacedHere);
    return hold;
}

bool CorpusUseHold::takeInto(CorpusUseHold &hold, const QString &path, CorpusUseKind kind,
                             WhenReplaced whenReplaced, bool *otherProgram)
{
#ifndef Q_OS_WIN
    Registry &r = registry();
    const int k = kindIndex(kind);
    // The wait for a replacement in another program, from its first sight.
    // A program stopped in the middle of one (in a debugger) is not waited
    // for longer; the hold then counts in this program only, or is not had
    // at all (WaitThenFail).
    std::optional<Clock::time_point> deadline;
    int attempt = 0;
    bool inThisProgramOnly = false;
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
            if (whenReplaced == WhenReplaced::FailAtOnce) {
                if (otherProgram)
                    *otherProgram = false;
                return false;
            }
            // After it the path may name another file.
            g_holdWaitsBegun.fetch_add(1);
            r.replacementEnded.wait(lock);
            continue;
        }
        const auto it = r.entries.try_emplace(*key).first;
        Entry &entry = it->second;
        if (!heldHere) {
            const Placed placed =
                inThisProgramOnly ? Placed::Unavailable : placeHold(r, it, path, k);
            if (placed == Placed::Moved || placed == Placed::Busy) {
                dropIfUnused(r, it);
                lock.unlock();
                if (placed == Placed::Busy) {
                    if (!deadline)
                        deadline = Clock::now() + std::chrono::milliseconds(qint64(
                                                      whenReplaced == WhenReplaced::FailAtOnce
                                                          ? 0
                                                          : 1000 * kReplacementWaitSeconds));
                    if (!waitBeforeNextAttempt(attempt++, *deadline, &g_holdWaitsBegun)) {
                        if (otherProgram)
                            *otherProgram = true;
                        if (whenReplaced != WhenReplaced::WaitThenHoldHere)
                            return false;
                        inThisProgramOnly = true;
                    }
                }
                continue;
            }
            entry.locked[k] = placed == Placed::Yes;
        }
        ++entry.count[k];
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
    Q_UNUSED(whenReplaced);
    Q_UNUSED(otherProgram);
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
    // The descriptor of the target that carries the replacement's lock.
    int fd = -1;
    bool locked = false;

    ~State()
    {
        if (locked)
            setLock(fd, F_UNLCK, kReplacementByte);
        Registry &r = registry();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            for (const auto &key : {target, source}) {
                if (key)
                    r.replacing.erase(*key);
            }
            // After the rename the descriptor is of the replaced file, which
            // a connection of this process may still have open: it waits
            // for that connection's hold then.
            if (fd >= 0)
                closeOrDefer(r, fd);
            // Descriptors closed while only this replacement's own
            // connection used the file.
            for (const auto &key : {target, source}) {
                if (!key)
                    continue;
                const auto it = r.entries.find(*key);
                if (it != r.entries.end())
                    dropIfUnused(r, it);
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

Result<CorpusReplacementLock> CorpusReplacementLock::acquire(const QString &target,
                                                             const QString &source,
                                                             double timeoutSeconds,
                                                             const QString &action)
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
    if (!targetKey || !kRecordLocks)
        return replacement;

    const QString name = QFileInfo(target).fileName();
    const auto ownCount = [&](CorpusUseKind kind) {
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.entries.find(*targetKey);
        return it == r.entries.end() ? 0 : it->second.count[kindIndex(kind)];
    };
    const auto refuse = [&](CorpusUseKind kind) -> Error {
        return makeError(corpusUseRefusal(kind, ownCount(kind) == 0, name, action));
    };
    const auto unlockable = [&](int error) -> Error {
        return makeError(
            corpusUnlockableRefusal(name, action, QString::fromLocal8Bit(std::strerror(error))));
    };
    // Not blocking: a named pipe put at the path meanwhile is no corpus.
    state.fd =
        ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (state.fd < 0) {
        if (errno == ENOENT) // removed meanwhile: nothing to lock
            return replacement;
        return unlockable(errno);
    }
    struct stat st;
    if (::fstat(state.fd, &st) != 0 ||
        !(Key{uint64_t(st.st_dev), uint64_t(st.st_ino)} == *targetKey))
        return refuse(CorpusUseKind::Work); // replaced by another program meanwhile
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(qint64(timeoutSeconds * 1000));
    for (int attempt = 0;; ++attempt) {
        // A role lasts until the user changes it: refused at once.
        if (ownCount(CorpusUseKind::Role) > 0)
            return refuse(CorpusUseKind::Role);
        if (const int error = setLock(state.fd, F_RDLCK, kReplacementByte); error != 0)
            return unlockable(error);
        state.locked = true;
        const Result<bool> role = lockedElsewhere(state.fd, kHoldByte[0]);
        const Result<bool> work = role && !*role ? lockedElsewhere(state.fd, kHoldByte[1]) : role;
        if (work && !*work)
            return replacement;
        setLock(state.fd, F_UNLCK, kReplacementByte);
        state.locked = false;
        if (!role || !work)
            return makeError(
                corpusUnlockableRefusal(name, action, (!role ? role : work).error().message));
        if (*role)
            return refuse(CorpusUseKind::Role);
        // Work of this program or another: waited for.
        if (!waitBeforeNextAttempt(attempt, deadline))
            return refuse(CorpusUseKind::Work);
    }
#else
    Q_UNUSED(target);
    Q_UNUSED(source);
    Q_UNUSED(timeoutSeconds);
    Q_UNUSED(action);
    return replacement;
#endif
}

} // namespace lexmera
