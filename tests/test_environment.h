// Test helper: the per-user places of a test program, made its own before
// anything else runs. The program under test keeps its state where the
// environment says (its per-user folder below XDG_DATA_HOME or HOME, Qt's
// runtime folder), and so do the libraries and
// programs it starts (the file dialog's history, the web engine's profile,
// the GStreamer registry, a window manager's log). A test run must neither
// read nor change the user's own, nor depend on what the shell that started
// it set: each test program gets a scratch folder (below TMPDIR, else /tmp)
// with a HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_STATE_HOME and XDG_RUNTIME_DIR (mode 0700), and no session bus of the
// user's. The scratch folder is removed when the program ends.
//
// Every process a test starts inherits these, and so shares them with the
// test: a test program started by another (a run under X, a second process
// of a test) keeps the places it was given, also the variables its parent
// left out on purpose (a child started without XDG_RUNTIME_DIR). Used by
// the test programs' mains; make it first thing in main.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace lexmera::testing {

class TestEnvironment
{
public:
    TestEnvironment()
    {
        if (inheritedFromParent())
            return;
        m_scratch.emplace(QDir::tempPath() + QStringLiteral("/lexmera-test-XXXXXX"));
        if (!m_scratch->isValid()) {
            std::fprintf(stderr, "No scratch folder could be made below %s: %s\n",
                         qPrintable(QDir::tempPath()), qPrintable(m_scratch->errorString()));
            std::exit(EXIT_FAILURE);
        }
        const QString root = m_scratch->path();
        qputenv(kScratchVariable, QFile::encodeName(root));
        const struct
        {
            const char *variable;
            const char *folder;
        } places[] = {{"HOME", "home"},
                      {"XDG_DATA_HOME", "home/.local/share"},
                      {"XDG_CONFIG_HOME", "home/.config"},
                      {"XDG_CACHE_HOME", "home/.cache"},
                      {"XDG_STATE_HOME", "home/.local/state"},
                      {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto &place : places) {
            const QString folder = root + QLatin1Char('/') + QLatin1String(place.folder);
            QDir().mkpath(folder);
            qputenv(place.variable, QFile::encodeName(folder));
        }
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A test that needs a session bus starts its own (dbus-run-session);
        // none reaches the user's, nor the keys in the user's credential store.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // What ctest sets for every test, for a test program started by hand:
        // no window on the user's screen, no update check on the internet.
        setUnlessSet("QT_QPA_PLATFORM", "offscreen");
        setUnlessSet("QT_QUICK_BACKEND", "software");
        setUnlessSet("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
    }
    // Removes the scratch folder, with what the program and its children left
    // there; says so when something in it could not be removed.
    ~TestEnvironment()
    {
        if (m_scratch && !m_scratch->remove())
            std::fprintf(stderr, "The scratch folder %s could not be removed whole.\n",
                         qPrintable(m_scratch->path()));
    }
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

private:
    static constexpr char kScratchVariable[] = "LEXMERA_TEST_SCRATCH";

    // True in a test program started by another one, whose scratch folder
    // it shares.
    static bool inheritedFromParent()
    {
        const QString scratch = qEnvironmentVariable(kScratchVariable);
        return !scratch.isEmpty() && QDir(scratch).exists();
    }

    static void setUnlessSet(const char *variable, const char *value)
    {
        if (!qEnvironmentVariableIsSet(variable))
            qputenv(variable, value);
    }

    std::optional<QTemporaryDir> m_scratch;
};

} // namespace lexmera::testing
