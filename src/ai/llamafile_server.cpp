// ChatAIEngine's local llamafile server: endpoint parsing and normalisation,
// the readiness probe, and the one class-wide server process that the engine
// starts, reuses, restarts for another model or endpoint, and stops.
//
// Invariants of the class-wide state (all under State::mutex):
//  1. pid > 0 exactly while a process the engine started is recorded and has
//     not been reaped; it leads a process group of its own (pgid == pid).
//  2. startedByEngine is true only with a recorded process.
//  3. modelPath and endpoint are those the recorded process serves; endpoint
//     has no trailing "/".
// One ensure runs at a time (State::ensureMutex), so two requests never
// start two servers; stopping takes only State::mutex.
#include "ai/chat_ai_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <mutex>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// The process environment, passed to posix_spawn so the server inherits it.
extern char **environ;
#endif

namespace lexmera {

namespace {

// The single class-wide record, reached only through state(). mutex guards pid, startedByEngine,
// modelPath and endpoint; ensureMutex serialises _ensure_llamafile_server_running as a whole.
struct State
{
    std::mutex mutex;
    std::mutex ensureMutex;
    // 0 means no recorded process.
    long long pid = 0;
    bool startedByEngine = false;
    // Keeps std::atexit from being registered more than once per program run.
    bool atexitRegistered = false;
    QString modelPath;
    QString endpoint;
};

State &state()
{
    // A function-local static, built on first use; C++11 makes that first construction
    // thread-safe.
    static State s;
    return s;
}

// Pieces of an address as the endpoint rules need them.
struct AddressParts
{
    QString scheme;
    QString userInfo; // with its "@", or empty
    QString host;     // without IPv6 brackets
    bool bracketed = false;
    QString portText;
    bool hasPortText = false;
    QString tail; // path, query and fragment as written
};

// False for text that no address parser would take (an unclosed IPv6
// bracket, brackets inside a host name).
bool splitAddress(const QString &text, AddressParts *parts)
{
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    QString rest = text;
    const QRegularExpressionMatch scheme = schemePattern.match(text);
    if (scheme.hasMatch()) {
        parts->scheme = scheme.captured(1);
        rest = text.mid(scheme.capturedLength());
    }
    if (!rest.startsWith(QLatin1String("//"))) {
        parts->tail = rest;
        return true;
    }
    rest = rest.mid(2);
    int end = rest.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = rest.indexOf(c);
        if (at >= 0)
            end = std::min(end, at);
    }
    const QString authority = rest.left(end);
    parts->tail = rest.mid(end);
    // The last "@" splits user info from host, so an "@" inside user info stays there. With no
    // "@", at is -1 and mid(0) keeps the whole authority.
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    parts->userInfo = at >= 0 ? authority.left(at + 1) : QString();
    const QString hostPort = authority.mid(at + 1);
    if (hostPort.startsWith(QLatin1Char('['))) {
        const int close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        parts->bracketed = true;
        parts->host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (after.startsWith(QLatin1Char(':'))) {
            parts->hasPortText = true;
            parts->portText = after.mid(1);
        } else if (!after.isEmpty()) {
            return false;
        }
        return true;
    }
    if (hostPort.contains(QLatin1Char('[')) || hostPort.contains(QLatin1Char(']')))
        return false;
    // The last colon starts the port, so "h:9000" gives host "h" and port "9000". A trailing colon
    // gives an empty port with hasPortText set.
    const int colon = hostPort.lastIndexOf(QLatin1Char(':'));
    parts->host = colon >= 0 ? hostPort.left(colon) : hostPort;
    if (colon >= 0) {
        parts->hasPortText = true;
        parts->portText = hostPort.mid(colon + 1);
    }
    return true;
}

bool isLocalAlias(const QString &host)
{
    // Compared without case, so "LocalHost" matches. The host arrives without brackets, so "[::]"
    // matches too.
    const QString lower = host.toLower();
    return lower == QLatin1String("localhost") || lower == QLatin1String("0.0.0.0") ||
           lower == QLatin1String("::");
}

QString joinAddress(const AddressParts &parts, const QString &host, const QString &port)
{
    // HOST must already carry brackets if it needs them. An empty PORT leaves out the colon as
    // well.
    QString out = parts.scheme + QStringLiteral("://") + parts.userInfo + host;
    if (!port.isEmpty())
        out += QLatin1Char(':') + port;
    return out + parts.tail;
}

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// Absolute with symbolic links resolved; unchanged when that fails.
QString comparablePath(const QString &path)
{
    if (path.isEmpty())
        return path;
    // canonicalFilePath is empty for a path that does not exist, which keeps such a path as
    // written. Two spellings of one existing file compare equal.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

#ifndef Q_OS_WIN

bool processRunning(State &s)
{
    if (s.pid <= 0)
        return false;
    int status = 0;
    // With WNOHANG, 0 means the child still runs. Its pid means it ended and has now been reaped,
    // and -1 means it is no longer waitable. Both of the last two clear the record. Callers hold
    // s.mutex.
    const pid_t result = ::waitpid(pid_t(s.pid), &status, WNOHANG);
    if (result == 0)
        return true;
    s.pid = 0; // reaped (or not our child any more): never signal it again
    return false;
}

// Waits up to MS for the recorded process to end.
bool waitForEnd(State &s, int ms)
{
    // Polls every 20 ms, so 5000 ms allows about 250 checks. Returns true as soon as the process
    // has been reaped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (processRunning(s)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Starts ARGS (program first) directly, in a new process group, with the
// standard streams on /dev/null. A program the system refuses to execute
// (a file without a format it knows, or not executable) is run by /bin/sh,
// still with every argument separate. The pid, or 0 with ERROR set.
long long startProcess(const QStringList &args, QString *error)
{
    const auto spawn = [&](const QStringList &argv, int *code) -> pid_t {
        // storage owns the encoded bytes for as long as pointers refers to them, and argv must end
        // with a null pointer.
        std::vector<QByteArray> storage;
        std::vector<char *> pointers;
        for (const QString &arg : argv)
            storage.push_back(QFile::encodeName(arg));
        for (QByteArray &arg : storage)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Process group 0 makes the child lead a new group whose id is its pid, which
        // endProcessGroup relies on.
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        // The child starts with no blocked signals, and these five signals are reset to default
        // handling, whatever the parent had set for them.
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        *code = ::posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return *code == 0 ? pid : 0;
    };
    int code = 0;
    pid_t pid = spawn(args, &code);
    // The retry puts /bin/sh in front: {"/opt/llamafile", "-m", m} becomes {"/bin/sh",
    // "/opt/llamafile", "-m", m}. ERROR reports the code of the last attempt.
    if (pid == 0 && (code == ENOEXEC || code == EACCES))
        pid = spawn(QStringList{QStringLiteral("/bin/sh")} + args, &code);
    if (pid == 0)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return pid;
}

void endProcessGroup(State &s)
{
    // The group id is taken first because waitForEnd sets s.pid to 0 once the leader is reaped. A
    // negative id signals every process in the group.
    const pid_t group = pid_t(s.pid);
    ::kill(-group, SIGTERM);
    const bool ended = waitForEnd(s, 5000);
    // Whatever else the server started in its group ends with it.
    ::kill(-group, SIGKILL);
    // SIGTERM has 5 s and then SIGKILL follows; a leader still running gets another 5 s. That is
    // up to about 10 s with s.mutex held.
    if (!ended)
        waitForEnd(s, 5000);
}

#else

// Without POSIX spawning, no process is ever recorded, so nothing runs and nothing is stopped.
bool processRunning(State &)
{
    return false;
}

long long startProcess(const QStringList &, QString *error)
{
    *error = QStringLiteral("Starting the local server is not available in this build.");
    return 0;
}

void endProcessGroup(State &) {}

#endif

// Restores the no-process state that invariants 1–3 describe.
void clearState(State &s)
{
    s.pid = 0;
    s.startedByEngine = false;
    s.modelPath.clear();
    s.endpoint.clear();
}

void stopAtExit()
{
    // Registered with std::atexit after the first successful start, so a server the engine started
    // is stopped when the program exits.
    ChatAIEngine::shutdown_llamafile_server();
}

} // namespace

QString ChatAIEngine::_normalize_local_endpoint(const QString &endpoint)
{
    const QString text = endpoint.trimmed();
    AddressParts parts;
    if (text.isEmpty() || !splitAddress(text, &parts) || !isLocalAlias(parts.host))
        return text;
    return joinAddress(parts, QStringLiteral("127.0.0.1"), parts.portText);
}

std::optional<ChatAIEngine::LlamafileEndpoint>
ChatAIEngine::_parse_llamafile_endpoint(const QString &text, QString *message)
{
    const QString trimmed = text.trimmed();
    const auto fail = [message](const char *what) {
        *message = QStringLiteral("The Lexmera (Llamafile) endpoint ") + QLatin1String(what);
        return std::nullopt;
    };
    // Checks run in this order, and each failure leaves its sentence in *message with
    // std::nullopt.
    if (trimmed.isEmpty())
        return fail("is empty.");
    AddressParts parts;
    if (!splitAddress(trimmed, &parts))
        return fail("is not a valid URL.");
    const QString scheme = parts.scheme.toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fail("must start with http:// or https://");
    if (parts.host.isEmpty())
        return fail("must include a host name or IP address.");
    int port = 8080;
    if (!parts.portText.isEmpty()) {
        // Digits only, so "+80" and " 80" are rejected even where toInt would take them; 0 through
        // 65535 pass.
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        bool ok = false;
        port = parts.portText.toInt(&ok);
        if (!digits.match(parts.portText).hasMatch() || !ok || port < 0 || port > 65535)
            return fail("uses an invalid port number.");
    }
    // Without a written port the server listens on 8080, so requests go there.
    const QString host =
        isLocalAlias(parts.host)
            ? QStringLiteral("127.0.0.1")
            : (parts.bracketed ? QLatin1Char('[') + parts.host + QLatin1Char(']') : parts.host);
    LlamafileEndpoint record;
    record.endpoint = withoutTrailingSlashes(joinAddress(parts, host, QString::number(port)));
    record.host = parts.host.toLower();
    record.port = port;
    message->clear();
    return record;
}

QString ChatAIEngine::llamafileServerHost(const QString &host)
{
    return isLocalAlias(host) ? QStringLiteral("127.0.0.1") : host;
}

bool ChatAIEngine::_llamafile_api_ready(const QString &endpoint)
{
    const QString url =
        withoutTrailingSlashes(_normalize_local_endpoint(endpoint)) + QStringLiteral("/models");
    return is_api_running(url, setup().probeTimeoutSeconds);
}

QStringList ChatAIEngine::_build_llamafile_command(const QString &program, const QString &model,
                                                   const QString &host, int port, bool cpuOnly)
{
    // Each argument stays separate, so paths with spaces need no quoting. CPU-only mode appends
    // "--gpu DISABLE -ngl 0".
    QStringList command{program,
                        QStringLiteral("-m"),
                        model,
                        QStringLiteral("--server"),
                        QStringLiteral("--host"),
                        host,
                        QStringLiteral("--port"),
                        QString::number(port)};
    if (cpuOnly)
        command << QStringLiteral("--gpu") << QStringLiteral("DISABLE") << QStringLiteral("-ngl")
                << QStringLiteral("0");
    return command;
}

QString ChatAIEngine::_resolve_llamafile_model_path() const
{
    // Sources are tried in order: the request's local_model_path, then the llamafile_model_path
    // setting, then LLAMAFILE_MODEL_PATH. Each is trimmed and used only if the file exists, and
    // the result is empty when none qualifies.
    const auto usable = [](const QString &path) {
        const QString trimmed = path.trimmed();
        return !trimmed.isEmpty() && QFileInfo::exists(trimmed) ? trimmed : QString();
    };
    if (m_request && m_request->local_model_path) {
        const QString path = usable(*m_request->local_model_path);
        if (!path.isEmpty())
            return path;
    }
    const QString chosen = usable(m_ai.toString(QStringLiteral("llamafile_model_path")));
    if (!chosen.isEmpty())
        return chosen;
    return usable(qEnvironmentVariable("LLAMAFILE_MODEL_PATH"));
}

// Parses the endpoint, then holds ensureMutex for the whole check, start and wait. A server that
// already answers is used, unless the engine started it for another model or endpoint. A missing
// model or program warns and returns false. Otherwise it starts the server, records the selection
// and probes until it answers or the probes run out.
bool ChatAIEngine::_ensure_llamafile_server_running()
{
    QString message;
    const auto parsed =
        _parse_llamafile_endpoint(m_ai.toString(QStringLiteral("llamafile_endpoint")), &message);
    if (!parsed) {
        emitWarning(message + QStringLiteral(" Check Global Settings -> AI Settings."));
        return false;
    }
    State &s = state();
    std::lock_guard<std::mutex> one(s.ensureMutex);
    const Setup config = setup();
    const QString model = comparablePath(_resolve_llamafile_model_path());
    const QString endpoint = parsed->endpoint;
    const auto differsFromRecord = [&] {
        return (!model.isEmpty() && model != s.modelPath) ||
               (!s.endpoint.isEmpty() && withoutTrailingSlashes(s.endpoint) != endpoint);
    };

    if (_llamafile_api_ready(endpoint)) {
        bool restart = false;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.startedByEngine || s.pid <= 0)
                return true; // someone else's server, or ours still serving: use it
            restart = differsFromRecord();
        }
        if (!restart)
            return true;
        emit signalStatus(
            QStringLiteral("Llamafile selection changed. Restarting local server..."));
        // Called after the inner lock is released because it takes s.mutex itself; ensureMutex is
        // still held, so no other ensure starts meanwhile.
        shutdown_llamafile_server();
    }

    // Checked only after the readiness probe, so a server that is already running is used even
    // when no model resolves.
    if (model.isEmpty()) {
        // A chosen model whose file is gone is named as such.
        const bool chosenButGone =
            !m_ai.toString(QStringLiteral("llamafile_model_path")).trimmed().isEmpty();
        emitWarning(chosenButGone
                        ? QStringLiteral("The selected AI model file cannot be found. Re-select "
                                         "the model in File -> AI Model Manager.")
                        : QStringLiteral("No AI model is selected for Lexmera (Llamafile). Choose "
                                         "one in File -> AI Model Manager."));
        return false;
    }
    QString program;
    // An empty resource root uses GetBaseNames' own defaults; otherwise the program is looked up
    // under the configured root and OS.
    if (config.resourceRoot.isEmpty()) {
        program = GetBaseNames().get_llamafile_binary_path();
    } else {
        GetBaseNames::Setup paths;
        paths.resourceRoot = config.resourceRoot;
        paths.os = config.os;
        program = GetBaseNames(paths).get_llamafile_binary_path();
    }
    if (!QFileInfo::exists(program)) {
        const QFileInfo expected(program);
        emitWarning(
            QStringLiteral("Lexmera (Llamafile) runtime files are missing. Reinstall or "
                           "repair the app.\n\nThe llamafile server program is looked "
                           "for in the folder %1 as \"%2\" or as a file whose name "
                           "begins with \"llamafile-\"; there is none.")
                .arg(QDir::toNativeSeparators(expected.absolutePath()), expected.fileName()));
        return false;
    }

    const QString host = llamafileServerHost(parsed->host);
    const auto launchFailed = [this](const QString &error) {
        QString warning = QStringLiteral("Could not start Lexmera (Llamafile). Check AI model "
                                         "setup and try again.");
        if (!error.trimmed().isEmpty())
            warning += QStringLiteral("\n\nLaunch error: ") + error.trimmed();
        emitWarning(warning);
    };
    // Starts the command line and records the process (state lock held);
    // false after a warning when the system refuses.
    const auto startAndRecord = [&](bool cpuOnly) {
        QString error;
        const long long pid = startProcess(
            _build_llamafile_command(program, model, host, parsed->port, cpuOnly), &error);
        if (pid == 0) {
            clearState(s);
            launchFailed(error);
            return false;
        }
        s.pid = pid;
        s.startedByEngine = true;
        return true;
    };
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        bool start = true;
        // This call also reaps an earlier process that has exited, which clears pid and lets a new
        // start go ahead.
        if (processRunning(s)) {
            // Still loading. The same selection waits for it; another one
            // replaces it, since it would serve the wrong model or address.
            if (s.startedByEngine && differsFromRecord())
                endProcessGroup(s);
            else
                start = false;
        }
        if (start) {
            if (!startAndRecord(false))
                return false;
            // Registered only after a successful start, and once per run.
            if (!s.atexitRegistered) {
                std::atexit(stopAtExit);
                s.atexitRegistered = true;
            }
        }
        // Recorded on reuse as well, so the record names the selection that is now being waited
        // for.
        s.modelPath = model;
        s.endpoint = endpoint;
    }

    const QString running =
        QStringLiteral("Llamafile server is running on port %1.").arg(parsed->port);
    // The first wait lasts up to firstWaitProbes probes, each followed by probePauseMs. For
    // example, 30 probes × 500 ms give about 15 s, plus the probe timeouts.
    for (int probe = 0; probe < config.firstWaitProbes; ++probe) {
        if (_llamafile_api_ready(endpoint)) {
            emit signalStatus(running);
            return true;
        }
        if (config.os == OsKind::MacOS) {
            std::lock_guard<std::mutex> lock(s.mutex);
            // On macOS, a started process that ends before answering is restarted once with
            // CPU-only flags. break then moves to the second wait, so this retry cannot repeat.
            if (s.startedByEngine && !processRunning(s)) {
                emit signalStatus(QStringLiteral("Llamafile GPU startup failed. Retrying in CPU "
                                                 "mode..."));
                if (!startAndRecord(true))
                    return false;
                break;
            }
        }
        QThread::msleep(ulong(config.probePauseMs));
    }
    // The second wait gives the server more time but makes no further restart attempts.
    for (int probe = 0; probe < config.secondWaitProbes; ++probe) {
        if (_llamafile_api_ready(endpoint)) {
            emit signalStatus(running);
            return true;
        }
        QThread::msleep(ulong(config.probePauseMs));
    }
    // The process may still be loading; a later call with the same selection waits for it instead
    // of starting another.
    emitWarning(QStringLiteral("Lexmera (Llamafile) is still starting. Please wait a moment and "
                               "try again."));
    return false;
}

// FORCE also stops a recorded process that startedByEngine does not mark. With no pid, or a
// process that has already ended, only the record is cleared. Otherwise the whole group is ended
// first, with s.mutex held.
void ChatAIEngine::shutdown_llamafile_server(bool force)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.pid <= 0) {
        clearState(s);
        return;
    }
    if (!s.startedByEngine && !force)
        return;
    if (!processRunning(s)) {
        clearState(s);
        return;
    }
    endProcessGroup(s);
    clearState(s);
}

} // namespace lexmera
