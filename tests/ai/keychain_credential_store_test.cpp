// The system credential store through QtKeychain: a key written by one
// process is read by the next inside a real Secret Service session (a
// dbus-run-session with gnome-keyring started by keyring_session.sh), and
// without a session bus the store refuses and the key stays for the run.
#include "ai/keychain_credential_store.h"

#include "base/api_key_store.h"
#include "base/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

const QString kService = QStringLiteral("Lexmera Test");

bool inKeyringSession()
{
    return qEnvironmentVariable("LEXMERA_KEYRING_SESSION") == QLatin1String("1");
}

// Runs this program again with ARGUMENTS under ENV; returns exit code and output.
std::pair<int, QString> runChild(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromLocal8Bit(process.readAll()) + "\n(timed out)"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// A scratch environment: XDG folders in DIR, no session bus of the caller.
QProcessEnvironment scratchEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("LEXMERA_KEYRING_SESSION");
    QDir(dir.path()).mkpath("data");
    QDir(dir.path()).mkpath("runtime");
    QFile::setPermissions(dir.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("HOME", dir.path());
    return env;
}

} // namespace

TEST(KeychainStore, AKeyWrittenByOneProcessIsReadByTheNext)
{
    if (inKeyringSession())
        GTEST_SKIP() << "runs the session itself";
    const QString dbus = QStandardPaths::findExecutable("dbus-run-session");
    const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
    ASSERT_FALSE(dbus.isEmpty()) << "dbus-run-session is missing: run scripts/install-deps";
    ASSERT_FALSE(keyring.isEmpty()) << "gnome-keyring-daemon is missing: run scripts/install-deps";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto [code, output] =
        runChild(dbus,
                 {"--", "sh", QStringLiteral(LEXMERA_SOURCE_DIR "/tests/ai/keyring_session.sh"),
                  QCoreApplication::applicationFilePath()},
                 scratchEnvironment(dir));
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(output.count("[  PASSED  ] 1 test"), 2) << output.toStdString();
}

TEST(KeychainStore, WithoutASessionBusTheStoreRefusesAndTheKeyStaysForTheRun)
{
    if (inKeyringSession())
        GTEST_SKIP() << "needs no session bus";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = scratchEnvironment(dir);
    env.insert("LEXMERA_KEYRING_NO_BUS", "1");
    const auto [code, output] = runChild(QCoreApplication::applicationFilePath(),
                                         {"--gtest_filter=KeyringSession.RefusesWithoutABus"}, env);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_NE(output.indexOf("[  PASSED  ] 1 test"), -1) << output.toStdString();
}

// The following run only as children of the two tests above.

TEST(KeyringSession, WritesAKey)
{
    if (!inKeyringSession())
        GTEST_SKIP() << "runs inside keyring_session.sh";
    KeychainCredentialStore store(kService);
    ASSERT_TRUE(store.write("Claude", "cl-real-store").ok());
    ASSERT_TRUE(store.write("OpenAI", "to-be-removed").ok());
    ASSERT_TRUE(store.remove("OpenAI").ok());
    ASSERT_TRUE(store.remove("OpenAI").ok()) << "a missing entry is no error";
}

TEST(KeyringSession, ReadsTheKeyInAnotherProcess)
{
    if (!inKeyringSession())
        GTEST_SKIP() << "runs inside keyring_session.sh";
    setCredentialStore(std::make_shared<KeychainCredentialStore>(kService));
    Global::resetToDefaults();
    ASSERT_TRUE(load_api_keys().ok());
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "cl-real-store");
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "");
    EXPECT_EQ(Global::AI().toString("gemini_api_key"), "");
}

TEST(KeyringSession, RefusesWithoutABus)
{
    if (qEnvironmentVariable("LEXMERA_KEYRING_NO_BUS") != QLatin1String("1"))
        GTEST_SKIP() << "runs as a child without a session bus";
    setCredentialStore(std::make_shared<KeychainCredentialStore>(kService));
    Global::resetToDefaults();
    const Status stored = store_api_key("Google Gemini", "gm-no-bus");
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().text().indexOf("gm-no-bus"), -1);
    EXPECT_EQ(Global::AI().toString("gemini_api_key"), "gm-no-bus");
    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-no-bus");
    // No store runs, so none holds a key: reading is quiet and keeps the run's key.
    EXPECT_TRUE(load_api_keys().ok());
    EXPECT_EQ(Global::AI().toString("gemini_api_key"), "gm-no-bus");
}
