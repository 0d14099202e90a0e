// The local llamafile server: endpoint parsing and normalisation, the command
// line, and the process life against a fake "binaries/llamafile-thin" script
// written into a temporary resource tree. The script records its arguments
// (one file per start) and execs the fake model server built with the tests,
// or never answers, or fails without "--gpu"; the probe schedule and the
// system kind are set small so that the waiting paths take milliseconds.
#include "ai/chat_ai_engine.h"

#include "../test_files.h"
#include "ai_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

TEST(LlamafileEndpoint, ParsingGivesTheRecordOrTheMessage)
{
    const struct
    {
        QString text;
        QString endpointOrMessage;
        QString host;
        int port;
    } rows[] = {
        {"", "The Lexmera (Llamafile) endpoint is empty.", "", 0},
        {"   ", "The Lexmera (Llamafile) endpoint is empty.", "", 0},
        {"http://[::1/v1", "The Lexmera (Llamafile) endpoint is not a valid URL.", "", 0},
        {"localhost:8080", "The Lexmera (Llamafile) endpoint must start with http:// or https://",
         "", 0},
        {"ftp://127.0.0.1/v1",
         "The Lexmera (Llamafile) endpoint must start with http:// or https://", "", 0},
        {"http:///v1", "The Lexmera (Llamafile) endpoint must include a host name or IP address.",
         "", 0},
        {"http://h:99999/v1", "The Lexmera (Llamafile) endpoint uses an invalid port number.", "",
         0},
        {"http://h:8o80/v1", "The Lexmera (Llamafile) endpoint uses an invalid port number.", "",
         0},
        {" HTTP://LocalHost:9000/v1/ ", "HTTP://127.0.0.1:9000/v1", "localhost", 9000},
        {"http://127.0.0.1/v1", "http://127.0.0.1:8080/v1", "127.0.0.1", 8080},
        {"https://[::]:7000/v1", "https://127.0.0.1:7000/v1", "::", 7000},
        {"http://u:p@0.0.0.0:81/p?q=1#f", "http://u:p@127.0.0.1:81/p?q=1#f", "0.0.0.0", 81},
        {"http://[::1]:5000/v1", "http://[::1]:5000/v1", "::1", 5000},
        {"http://Models.Example:8080/v1", "http://Models.Example:8080/v1", "models.example", 8080},
    };
    for (const auto &row : rows) {
        QString message;
        const auto record = ChatAIEngine::_parse_llamafile_endpoint(row.text, &message);
        if (row.port == 0) {
            EXPECT_FALSE(record) << row.text.toStdString();
            EXPECT_EQ(message, row.endpointOrMessage) << row.text.toStdString();
            continue;
        }
        ASSERT_TRUE(record) << row.text.toStdString() << ": " << message.toStdString();
        EXPECT_EQ(record->endpoint, row.endpointOrMessage);
        EXPECT_EQ(record->host, row.host);
        EXPECT_EQ(record->port, row.port);
    }
}

TEST(LlamafileEndpoint, LocalAliasesBecomeTheLoopbackAddressAndServerHost)
{
    const struct
    {
        QString in, out;
    } rows[] = {
        {"  http://localhost:1234/v1 ", "http://127.0.0.1:1234/v1"},
        {"http://[::]:9/x?y#z", "http://127.0.0.1:9/x?y#z"},
        {"http://user@0.0.0.0/v1", "http://user@127.0.0.1/v1"},
        {"http://example.com/v1", "http://example.com/v1"},
        {"http://[::1", "http://[::1"},
        {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ChatAIEngine::_normalize_local_endpoint(row.in), row.out) << row.in.toStdString();
    for (const char *local : {"localhost", "0.0.0.0", "::"})
        EXPECT_EQ(ChatAIEngine::llamafileServerHost(local), "127.0.0.1");
    EXPECT_EQ(ChatAIEngine::llamafileServerHost("192.168.1.5"), "192.168.1.5");
    EXPECT_EQ(ChatAIEngine::_build_llamafile_command("/b/llamafile", "/m/x.gguf", "127.0.0.1", 8080,
                                                     true),
              (QStringList{"/b/llamafile", "-m", "/m/x.gguf", "--server", "--host", "127.0.0.1",
                           "--port", "8080", "--gpu", "DISABLE", "-ngl", "0"}));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A port of 127.0.0.1 kept for one test: bound (not listening) until the
// test ends, so that no other process on the machine is given it meanwhile,
// neither a server that asks for any free port nor an outgoing connection
// (two test runs at once start fake servers all the time). The fake model
// server binds it too, as the address may be reused while nothing listens.
class ReservedPort
{
public:
    ReservedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ReservedPort() { ::close(m_fd); }
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// True when PID is gone or only a zombie waiting for its parent.
bool processGone(long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

class LlamafileServerTest : public AiEngineTest
{
protected:
    enum class Script { Serve, ServeWithChild, NeverAnswer, NeedsCpuFlag };

    void SetUp() override
    {
        AiEngineTest::SetUp();
        root = dir.filePath("resources");
        ASSERT_TRUE(QDir().mkpath(root + "/binaries"));
        model = dir.filePath("models/my \"best\" model's file.gguf");
        writeTestFile(model, "GGUF");
        port = reservedPort.port();
        ASSERT_GT(port, 0);
        useService("llamafile");
        Global::AI().set("llamafile_model_path", model);
        Global::AI().set("llamafile_endpoint", QString("http://localhost:%1/v1").arg(port));
        ChatAIEngine::Setup setup = ChatAIEngine::setup();
        setup.resourceRoot = root;
        setup.os = OsKind::Linux;
        setup.firstWaitProbes = 100;
        setup.secondWaitProbes = 100;
        setup.probePauseMs = 20;
        setup.probeTimeoutSeconds = 0.5;
        ChatAIEngine::setSetup(setup);
        writeScript(Script::Serve);
    }

    // No "#!" line: the system refuses to execute it and /bin/sh runs it.
    void writeScript(Script kind)
    {
        const QString records = dir.path();
        QString body =
            QStringLiteral("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"%1/args.$$\"\n"
                           "echo $$ >> \"%1/starts\"\n"
                           "printf '%s' \"${OPENAI_API_KEY:-unset}\" > \"%1/env.$$\"\n")
                .arg(records);
        const QString serve = QStringLiteral("exec \"%1\" \"$@\"\n").arg(LEXMERA_FAKE_MODEL_SERVER);
        switch (kind) {
        case Script::Serve:
            body += serve;
            break;
        case Script::ServeWithChild:
            body +=
                QStringLiteral("sleep 300 &\necho $! > \"%1/child.pid\"\n").arg(records) + serve;
            break;
        case Script::NeverAnswer:
            body += "exec sleep 30\n";
            break;
        case Script::NeedsCpuFlag:
            body += "case \" $* \" in *\" --gpu \"*) " + serve + ";; esac\nexit 1\n";
            break;
        }
        const QString path = root + "/binaries/llamafile-thin";
        writeTestFile(path, body.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    }

    // The argument lists of every start so far, in the order of the starts.
    // Each start appends its process id to "starts" once its arguments are
    // written: file times cannot order them, as two starts a few
    // milliseconds apart may carry the same time.
    QList<QStringList> starts() const
    {
        QList<QStringList> out;
        for (const QByteArray &pid : readAll(dir.filePath("starts")).split('\n')) {
            if (pid.isEmpty())
                continue;
            QFile file(dir.filePath("args." + QString::fromLatin1(pid)));
            file.open(QIODevice::ReadOnly);
            QStringList args;
            for (const QByteArray &arg : file.readAll().split('\0'))
                args << QString::fromUtf8(arg);
            args.removeLast(); // after the last separator
            out << args;
        }
        return out;
    }

    static QStringList runRequest() { return run(request("hi")); }

    QString root;
    QString model;
    ReservedPort reservedPort;
    int port = 0;
};

} // namespace

TEST_F(LlamafileServerTest, StartsOnceWithTheModelAsOneArgumentAndAnswers)
{
    writeTestFile(dir.filePath(".env"), "OPENAI_API_KEY=sk-from-dotenv\n");
    const QStringList events = runRequest();
    EXPECT_EQ(only(events, "response"), QStringList{"local answer"});
    EXPECT_TRUE(only(events, "status")
                    .contains(QString("Llamafile server is running on port %1.").arg(port)));
    EXPECT_TRUE(only(events, "warning").isEmpty()) << events.join('\n').toStdString();

    const QList<QStringList> all = starts();
    ASSERT_EQ(all.size(), 1);
    const QString program = QFileInfo(root + "/binaries/llamafile-thin").canonicalFilePath();
    EXPECT_EQ(all[0], (QStringList{"-m", QFileInfo(model).canonicalFilePath(), "--server", "--host",
                                   "127.0.0.1", "--port", QString::number(port)}));
    // Executable for its owner only; the server does not inherit ".env".
    const QFile::Permissions permissions = QFile::permissions(program);
    EXPECT_TRUE(permissions & QFile::ExeOwner);
    EXPECT_FALSE(permissions & (QFile::ExeGroup | QFile::ExeOther));
    const QStringList envFiles = QDir(dir.path()).entryList({"env.*"});
    ASSERT_EQ(envFiles.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(envFiles[0])), "unset");

    // The next request reuses the running server.
    EXPECT_EQ(only(runRequest(), "response"), QStringList{"local answer"});
    EXPECT_EQ(starts().size(), 1);
}

TEST_F(LlamafileServerTest, TwoConcurrentRequestsShareOneProcess)
{
    auto first = std::async(std::launch::async, [&] { return runRequest(); });
    auto second = std::async(std::launch::async, [&] { return runRequest(); });
    EXPECT_EQ(only(first.get(), "response"), QStringList{"local answer"});
    EXPECT_EQ(only(second.get(), "response"), QStringList{"local answer"});
    EXPECT_EQ(starts().size(), 1);
}

TEST_F(LlamafileServerTest, AServerOfSomeoneElseIsUsedAndNeverStopped)
{
    FakeHttpServer theirs;
    ASSERT_TRUE(theirs.start(port));
    theirs.reply("GET", "/v1/models", 200, R"({"data":[]})");
    theirs.reply("POST", "/v1/chat/completions", 200, chatReply(R"("their answer")"));
    EXPECT_EQ(only(runRequest(), "response"), QStringList{"their answer"});
    EXPECT_TRUE(starts().isEmpty());
    ChatAIEngine::shutdown_llamafile_server();
    EXPECT_TRUE(ChatAIEngine::is_api_running(QString::fromStdString(theirs.url("/v1/models"))));
}

TEST_F(LlamafileServerTest, AnotherModelRestartsTheRunningServer)
{
    runRequest();
    const QString other = dir.filePath("models/other.gguf");
    writeTestFile(other, "GGUF");
    Global::AI().set("llamafile_model_path", other);
    const QStringList events = runRequest();
    const QStringList statuses = only(events, "status");
    const int changed = statuses.indexOf("Llamafile selection changed. Restarting local server...");
    ASSERT_GE(changed, 0) << events.join('\n').toStdString();
    EXPECT_GT(statuses.indexOf(QString("Llamafile server is running on port %1.").arg(port)),
              changed);
    EXPECT_EQ(only(events, "response"), QStringList{"local answer"});
    const QList<QStringList> all = starts();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1][1], QFileInfo(other).canonicalFilePath());
}

// Each problem gives one warning, the one that names it: the readiness check
// that follows adds no "Cannot connect" of its own.
TEST_F(LlamafileServerTest, NoModelOrNoProgramStartsNothingWithOneWarning)
{
    Global::AI().set("llamafile_model_path", QString());
    EXPECT_EQ(only(runRequest(), "warning"),
              QStringList{"No AI model is selected for Lexmera (Llamafile). Choose one in File -> "
                          "AI Model Manager."});

    Global::AI().set("llamafile_model_path", model);
    QFile::remove(root + "/binaries/llamafile-thin");
    EXPECT_EQ(only(runRequest(), "warning"),
              QStringList{"Lexmera (Llamafile) runtime files are missing. Reinstall or repair the "
                          "app.\n\nThe llamafile server program is looked for in the folder " +
                          QDir::toNativeSeparators(root + "/binaries") +
                          " as \"llamafile-thin\" or as a file whose name begins with "
                          "\"llamafile-\"; there is none."});
    EXPECT_TRUE(starts().isEmpty());

    Global::AI().set("llamafile_model_path", dir.filePath("models/gone.gguf"));
    EXPECT_EQ(only(runRequest(), "warning"),
              QStringList{"The selected AI model file cannot be found. Re-select the model in "
                          "File -> AI Model Manager."});
}

TEST_F(LlamafileServerTest, AServerStillStartingIsWaitedForOrReplacedForAnotherModel)
{
    writeScript(Script::NeverAnswer);
    ChatAIEngine::Setup setup = ChatAIEngine::setup();
    setup.firstWaitProbes = 2;
    setup.secondWaitProbes = 2;
    setup.probePauseMs = 10;
    ChatAIEngine::setSetup(setup);

    // A server that never answers gives no sign that it has started: its
    // start is awaited in the list of starts.
    QStringList events = runRequest();
    EXPECT_EQ(only(events, "warning"),
              QStringList{"Lexmera (Llamafile) is still starting. Please wait a moment and try "
                          "again."});
    EXPECT_TRUE(QTest::qWaitFor([&] { return starts().size() == 1; }, 5000));
    runRequest(); // same selection: no second process
    EXPECT_EQ(starts().size(), 1);

    // The second start is the one for the other model: a wrong start for the
    // same selection above, recorded late, would stand there instead.
    const QString other = dir.filePath("models/other.gguf");
    writeTestFile(other, "GGUF");
    Global::AI().set("llamafile_model_path", other);
    runRequest();
    EXPECT_TRUE(QTest::qWaitFor([&] { return starts().size() >= 2; }, 5000));
    const QList<QStringList> all = starts();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].value(1), QFileInfo(other).canonicalFilePath());
}

TEST_F(LlamafileServerTest, AStopEndsTheServersWholeProcessGroup)
{
    writeScript(Script::ServeWithChild);
    ASSERT_EQ(only(runRequest(), "response"), QStringList{"local answer"});
    const long child = readAll(dir.filePath("child.pid")).trimmed().toLong();
    ASSERT_GT(child, 0);
    EXPECT_FALSE(processGone(child));
    ChatAIEngine::shutdown_llamafile_server();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(child); }, 5000));
    EXPECT_FALSE(ChatAIEngine::_llamafile_api_ready(QString("http://127.0.0.1:%1/v1").arg(port)));
}

TEST_F(LlamafileServerTest, OnMacOSAServerThatEndsAtOnceIsStartedAgainOnTheProcessor)
{
    writeScript(Script::NeedsCpuFlag);
    ChatAIEngine::Setup setup = ChatAIEngine::setup();
    setup.os = OsKind::MacOS;
    ChatAIEngine::setSetup(setup);
    const QStringList events = runRequest();
    EXPECT_TRUE(
        only(events, "status").contains("Llamafile GPU startup failed. Retrying in CPU mode..."));
    EXPECT_EQ(only(events, "response"), QStringList{"local answer"});
    const QList<QStringList> all = starts();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].mid(all[1].size() - 4), (QStringList{"--gpu", "DISABLE", "-ngl", "0"}));
}
