// Update checker against a local HTTPS server: the three outcomes, every
// failure message, the one-hour cache and its file, the build rules.
#include "base/update_checker.h"

#include "../test_files.h"
#include "base/global.h"
#include "https_test_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The manifest path that SetUp points VERSION_CHECK_URL at. serve() replies on it unless the test
// names another path.
const QByteArray kReleasePath = "/software/lexmera/releases/latest_version.json";
// The beta manifest path, set as VERSION_CHECK_URL_BETA. Only a check constructed with beta true
// is expected to request it.
const QByteArray kBetaPath = "/software/lexmera/releases/latest_version_beta.json";

// What one check reported, in order: "available", "none" or "failed: ...".
struct Outcome
{
    // Each signal the checker emitted, in arrival order. A "none" entry carries the version the
    // signal passed.
    QStringList signals_;
    // The manifest of the most recent updateAvailable; it stays empty when no such signal came.
    QJsonObject manifest;
};

// One HTTPS server is shared by every test, while each test gets its own cache folder.
class UpdateCheckerTest : public ::testing::Test
{
protected:
    // The server starts once for the whole suite. If it fails to start, every test's SetUp stops
    // at its null check.
    static void SetUpTestSuite()
    {
        server = new HttpsTestServer;
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Settings are reset and the URLs are pointed at the server before each test, so settings from
    // an earlier test never leak in. The request logs are cleared so each test sees only its own
    // requests.
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        Global::resetToDefaults();
        Global::Version().set("VERSION_CHECK_URL", server->url(kReleasePath));
        Global::Version().set("VERSION_CHECK_URL_BETA", server->url(kBetaPath));
        server->requestedPaths.clear();
        server->userAgents.clear();
        // A fresh temporary folder per test, so a cache file written by one test never answers
        // another.
        ASSERT_TRUE(cache.isValid());
    }

    void serve(const QByteArray &body, const QByteArray &path = kReleasePath)
    {
        server->setReply(path, {200, "OK", body});
    }

    // Runs one full check and collects what it signalled. An empty cacheDir means the fixture's
    // folder. trustServer false leaves the CA file unset, so the CA must come from the settings or
    // the environment. The platform is always "linux", which is the key the test manifests use.
    Outcome check(const QString &version, bool beta = false, bool useCache = true,
                  qint64 localBuild = 1, const QString &cacheDir = QString(),
                  bool trustServer = true)
    {
        UpdateChecker checker(version, beta, cacheDir.isEmpty() ? cache.path() : cacheDir, 10,
                              useCache);
        if (trustServer)
            checker.setCaCertificateFile(server->caFile());
        checker.setPlatform("linux", localBuild);
        Outcome out;
        QObject::connect(&checker, &UpdateChecker::updateAvailable, [&](const QJsonObject &m) {
            out.signals_ << "available";
            out.manifest = m;
        });
        QObject::connect(&checker, &UpdateChecker::noUpdateAvailable,
                         [&](const QString &v) { out.signals_ << "none " + v; });
        QObject::connect(&checker, &UpdateChecker::checkFailed,
                         [&](const QString &m) { out.signals_ << "failed: " + m; });
        checker.start();
        // Waits up to 20 s for the check to finish. EXPECT rather than ASSERT still returns what
        // was collected, so a timeout shows up as a signal mismatch too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return checker.isFinished(); }, 20000));
        // Without this, signals that are still queued when the wait ends would be missing from
        // out.
        QCoreApplication::processEvents(); // the queued signals
        return out;
    }

    // A raw pointer owned by the suite hooks, created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static HttpsTestServer *server;
    QTemporaryDir cache;
};

HttpsTestServer *UpdateCheckerTest::server = nullptr;

// Every case runs with the cache off, so one case's fetched manifest cannot answer the next.
TEST_F(UpdateCheckerTest, JudgesVersionsBuildsAndThePlatformEntry)
{
    struct Case
    {
        const char *name;
        const char *current;
        const char *manifest;
        QString expected;
    };
    // A newer version needs a non-empty linux entry. An equal version needs a linux build above
    // the local build of 1: 2.9 counts as 2 and "3" as 3, while "two" or a missing build count as
    // 1, giving none. A leading "v" is accepted, while "latest" or an empty version fails.
    const Case cases[] = {
        {"newer", "2.3.1", R"({"version":"2.3.2","platforms":{"linux":{"url":"u"}}})", "available"},
        {"newer, no entry", "2.3.1", R"({"version":"2.3.2","platforms":{"macos_intel":{"a":1}}})",
         "none 2.3.1"},
        {"newer, empty entry", "2.3.1", R"({"version":"2.3.2","platforms":{"linux":{}}})",
         "none 2.3.1"},
        {"newer, no platforms", "2.3.1", R"({"version":"2.3.2"})", "none 2.3.1"},
        {"same, higher build", "2.3.1", R"({"version":"2.3.1","platforms":{"linux":{"build":2}}})",
         "available"},
        {"same, build 2.9", "2.3.1", R"({"version":"2.3.1","platforms":{"linux":{"build":2.9}}})",
         "available"},
        {"same, text build", "2.3.1", R"({"version":"2.3.1","platforms":{"linux":{"build":"3"}}})",
         "available"},
        {"same, build 1", "2.3.1", R"({"version":"2.3.1","platforms":{"linux":{"build":1}}})",
         "none 2.3.1"},
        {"same, no build", "2.3.1", R"({"version":"2.3.1","platforms":{"linux":{"url":"u"}}})",
         "none 2.3.1"},
        {"same, odd build", "2.3.1", R"({"version":"2.3.1","platforms":{"linux":{"build":"two"}}})",
         "none 2.3.1"},
        {"lower", "2.3.1", R"({"version":"2.3.0","platforms":{"linux":{"build":9}}})",
         "none 2.3.1"},
        {"v prefix", "2.3.1", R"({"version":"v2.5","platforms":{"linux":{"url":"u"}}})",
         "available"},
        {"latest", "2.3.1", R"({"version":"latest","platforms":{"linux":{}}})",
         "failed: Invalid version format: Invalid version: 'latest'"},
        {"bad current", "dev", R"({"version":"2.3.1"})",
         "failed: Invalid version format: Invalid version: 'dev'"},
        {"no version", "2.3.1", R"({"platforms":{}})", "failed: Invalid version data from server."},
        {"empty version", "2.3.1", R"({"version":""})",
         "failed: Invalid version data from server."},
        {"not an object", "2.3.1", R"([1,2])",
         "failed: Error processing version data: the version data is not a JSON object"},
    };
    for (const Case &c : cases) {
        serve(c.manifest);
        // Arguments are no beta and no cache, with the default local build of 1.
        const Outcome out = check(c.current, false, false);
        EXPECT_EQ(out.signals_, QStringList{c.expected}) << c.name;
        if (c.expected == "available") {
            // The manifest reaches updateAvailable whole, not only its linux entry.
            EXPECT_EQ(out.manifest, QJsonDocument::fromJson(c.manifest).object()) << c.name;
        }
    }
    // The first request comes from the first case, so the user agent carries that case's current
    // version.
    EXPECT_EQ(server->userAgents.value(0), "Lexmera/2.3.1");
}

TEST_F(UpdateCheckerTest, BetaVersionsReadTheBetaManifest)
{
    serve(R"({"version":"2.4.0","platforms":{"linux":{"url":"u"}}})", kBetaPath);
    EXPECT_EQ(check("2.4.0-beta.3", true, false).signals_, QStringList{"available"});
    // A beta check asks only the beta path, never the release one.
    EXPECT_EQ(server->requestedPaths, QList<QByteArray>{kBetaPath});

    // "2.4.0b3" and "2.4.0-beta.3" compare equal, so the build decides: build 1 against local 1
    // gives none, and build 2 gives available.
    serve(R"({"version":"2.4.0b3","platforms":{"linux":{"build":1}}})", kBetaPath);
    EXPECT_EQ(check("2.4.0-beta.3", true, false).signals_, QStringList{"none 2.4.0-beta.3"});
    serve(R"({"version":"2.4.0b3","platforms":{"linux":{"build":2}}})", kBetaPath);
    EXPECT_EQ(check("2.4.0-beta.3", true, false).signals_, QStringList{"available"});
}

TEST_F(UpdateCheckerTest, FailuresGiveTheirMessages)
{
    // The message carries the status code and reason phrase; the body "gone" plays no part in it.
    server->setReply(kReleasePath, {404, "Not Found", "gone"});
    EXPECT_EQ(check("2.3.1", false, false).signals_,
              QStringList{"failed: Server error: HTTP 404 - Not Found"});

    server->setReply(kReleasePath, {500, "Internal Server Error", "{}"});
    EXPECT_EQ(check("2.3.1", false, false).signals_,
              QStringList{"failed: Server error: HTTP 500 - Internal Server Error"});

    // Truncated JSON. The message is the fixed prefix of 57 characters followed by the parser's
    // detail. Above 62 means at least six characters of detail follow the newline.
    serve("{\"version\": ");
    const QStringList invalid = check("2.3.1", false, false).signals_;
    ASSERT_EQ(invalid.size(), 1);
    EXPECT_TRUE(invalid[0].startsWith("failed: Data error: Invalid response from update server.\n"))
        << invalid[0].toStdString();
    EXPECT_GT(invalid[0].size(), 62);

    // Binding port 0 picks a free port, and closing it at once leaves nothing listening there, so
    // connecting is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    Global::Version().set("VERSION_CHECK_URL", QString("https://127.0.0.1:%1/x.json").arg(port));
    const QStringList refused = check("2.3.1", false, false).signals_;
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith("failed: Network error: Unable to connect to update "
                                      "server.\n"))
        << refused[0].toStdString();

    // A plain HTTP address, given or reached by a redirect, is never asked.
    Global::Version().set("VERSION_CHECK_URL", QString("http://127.0.0.1:%1/x.json").arg(port));
    EXPECT_EQ(check("2.3.1", false, false).signals_,
              QStringList{QString("failed: Network error: Unable to connect to update server.\n"
                                  "The server must be reached over HTTPS, but the address "
                                  "http://127.0.0.1:%1/x.json is not an https:// one.")
                              .arg(port)});
    server->setReply("/moved.json", {302, "Found", "", "http://127.0.0.1:1/x.json"});
    Global::Version().set("VERSION_CHECK_URL", server->url("/moved.json"));
    EXPECT_EQ(check("2.3.1", false, false).signals_,
              QStringList{"failed: Network error: Unable to connect to update server.\nThe "
                          "server must be reached over HTTPS, but the address " +
                          server->url("/moved.json") +
                          " redirected to an address that is not an https:// one."});

    // A certificate that the checker was not told to trust.
    Global::Version().set("VERSION_CHECK_URL", server->url(kReleasePath));
    // No CA file is given and no platform is set. The server's own certificate is then not
    // accepted, and any message starting with "Network error:" passes.
    UpdateChecker untrusted("2.3.1", false, cache.path(), 10, false);
    QSignalSpy failed(&untrusted, &UpdateChecker::checkFailed);
    untrusted.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return untrusted.isFinished(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed[0][0].toString().startsWith("Network error:"));
}

// The release server from the settings or, winning over them, the
// environment, with its own root certificates; with none configured the
// placeholder host does not resolve and the message names the setting.
TEST_F(UpdateCheckerTest, TheReleaseServerComesFromTheSettingsOrTheEnvironment)
{
    // VERSION_CHECK_URL points at port 1. The success below therefore shows that
    // Updates.releaseServer is used instead, with kReleasePath appended to its root, and that
    // releaseServerCaFile supplies the trust.
    serve(R"({"version":"9.0","platforms":{"linux":{"url":"u"}}})");
    Global::Version().set("VERSION_CHECK_URL", "https://127.0.0.1:1/unused.json");
    Global::Updates().set("releaseServer", server->url("/"));
    Global::Updates().set("releaseServerCaFile", server->caFile());
    EXPECT_EQ(check("2.3.1", false, false, 1, QString(), false).signals_, QStringList{"available"});
    EXPECT_EQ(server->requestedPaths, QList<QByteArray>{kReleasePath});

    // The settings now name a closed port and carry no CA file, while the environment names the
    // real server and its CA. Success shows the environment wins, and a root given without a
    // trailing slash also works.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    Global::Updates().set("releaseServer",
                          QString("https://127.0.0.1:%1").arg(closed.serverPort()));
    Global::Updates().set("releaseServerCaFile", QString());
    closed.close();
    qputenv("LEXMERA_RELEASE_SERVER", server->url("").toUtf8());
    qputenv("LEXMERA_RELEASE_SERVER_CA_FILE", server->caFile().toUtf8());
    EXPECT_EQ(check("2.3.1", false, false, 1, QString(), false).signals_, QStringList{"available"});
    // The variables are removed so later tests see only the settings.
    qunsetenv("LEXMERA_RELEASE_SERVER");
    qunsetenv("LEXMERA_RELEASE_SERVER_CA_FILE");

    // With defaults, the address falls back to the placeholder host. The failure message names
    // both ways to configure a release server.
    Global::resetToDefaults();
    EXPECT_EQ(check("2.3.1", false, false).signals_,
              QStringList{"failed: Network error: Unable to connect to update server.\n"
                          "The server \"quillbay.example\" of the address "
                          "https://quillbay.example/software/lexmera/releases/latest_version.json "
                          "could not be found; no release server is configured: set its address "
                          "with Updates.releaseServer in the settings file or the environment "
                          "variable LEXMERA_RELEASE_SERVER."});
}

// A manifest is small: a reply past 1 MiB ends the check instead of filling
// the memory.
TEST_F(UpdateCheckerTest, AnOversizedManifestEndsTheCheck)
{
    // 2 MiB of spaces, twice the limit. The message names the server's host and port.
    serve(QByteArray(2 * 1024 * 1024, ' '));
    EXPECT_EQ(check("2.3.1", false, false).signals_,
              QStringList{QString("failed: Unexpected error while checking for updates:\nThe "
                                  "server 127.0.0.1:%1 sent a reply larger than 1 MiB; the "
                                  "request was stopped.")
                              .arg(server->serverPort())});
}

// Writes a cache file as the checker does, aged by MINUTES.
void writeCache(const QString &dir, int minutes, bool beta, const char *data)
{
    // The age is subtracted from now in the same local ISO form the checker writes; a negative
    // number of minutes dates the entry in the future.
    const QString when = isoLocalDateTime(QDateTime::currentDateTime().addSecs(-60 * minutes));
    writeTestFile(dir + "/update_cache.json",
                  QString(R"({"cached_at": "%1", "is_beta_check": %2, "data": %3})")
                      .arg(when, beta ? "true" : "false", data)
                      .toUtf8());
}

// The cached manifest says 9.0 and the server says 2.3.1, so "available" shows the cache answered
// and "none" shows a fetch, which the request count confirms.
TEST_F(UpdateCheckerTest, CacheAnswersForAnHourForItsChannelOnly)
{
    const char *cached = R"({"version":"9.0","platforms":{"linux":{"url":"u"}}})";
    serve(R"({"version":"2.3.1","platforms":{"linux":{"url":"u"}}})");
    struct Case
    {
        const char *name;
        int minutes;
        bool cacheBeta;
        bool useCache;
        QString expected;
        bool fetched;
    };
    // The cache answers at 59 minutes but not at 61. A beta entry never answers a release check. A
    // cache that is not allowed is never read, and an entry dated 30 minutes ahead still answers.
    const Case cases[] = {
        {"59 minutes", 59, false, true, "available", false},
        {"61 minutes", 61, false, true, "none 2.3.1", true},
        {"other channel", 1, true, true, "none 2.3.1", true},
        {"cache not allowed", 1, false, false, "none 2.3.1", true},
        {"from the future", -30, false, true, "available", false},
    };
    for (const Case &c : cases) {
        writeCache(cache.path(), c.minutes, c.cacheBeta, cached);
        server->requestedPaths.clear();
        EXPECT_EQ(check("2.3.1", false, c.useCache).signals_, QStringList{c.expected}) << c.name;
        EXPECT_EQ(server->requestedPaths.size(), c.fetched ? 1 : 0) << c.name;
    }
    // A file that is not JSON, an unreadable date, or empty data is treated as no cache: the check
    // fetches and gets the server's answer.
    for (const char *broken : {"not json", R"({"cached_at":"yesterday","data":{"version":"9"}})",
                               R"({"cached_at":"2999-01-01T00:00:00","data":{}})"}) {
        writeTestFile(cache.filePath("update_cache.json"), broken);
        server->requestedPaths.clear();
        EXPECT_EQ(check("2.3.1").signals_, QStringList{"none 2.3.1"}) << broken;
        EXPECT_EQ(server->requestedPaths.size(), 1) << broken;
    }
}

TEST_F(UpdateCheckerTest, FetchedManifestIsCachedInItsFileForm)
{
    serve(u8R"({"version":"2.3.1","release_date":"Déc","platforms":{"linux":{"build":1}}})");
    // One second earlier than now, so that any rounding of the stored time cannot place it before
    // this mark.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_EQ(check("2.3.1", false, false).signals_, QStringList{"none 2.3.1"});

    QFile file(cache.filePath("update_cache.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The file is indented by two spaces, with the keys in the order cached_at, is_beta_check,
    // data.
    EXPECT_TRUE(text.startsWith("{\n  \"cached_at\": \"")) << text.toStdString();
    EXPECT_LT(text.indexOf("\"cached_at\""), text.indexOf("\"is_beta_check\": false"));
    EXPECT_LT(text.indexOf("\"is_beta_check\""), text.indexOf("\"data\": {\n    \""));
    EXPECT_TRUE(text.contains("\"D\\u00e9c\"")) << text.toStdString();
    for (const char c : text)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    const QJsonObject cacheObject = QJsonDocument::fromJson(text).object();
    const std::optional<QDateTime> cachedAt =
        parseIsoDateTime(cacheObject.value("cached_at").toString());
    ASSERT_TRUE(cachedAt);
    EXPECT_GE(*cachedAt, before);
    EXPECT_EQ(cacheObject.value("data").toObject().value("release_date").toString(),
              QString::fromUtf8("Déc"));

    // A failing manifest is cached too; the next cached check judges it again.
    serve(R"({"version":"latest"})");
    // This fetch writes the cache even though the manifest fails and the cache was not allowed for
    // reading.
    check("2.3.1", false, false);
    server->requestedPaths.clear();
    // The cached check makes no request and reaches the same failure, because the stored manifest
    // is judged again rather than the previous outcome being stored.
    EXPECT_EQ(check("2.3.1").signals_,
              QStringList{"failed: Invalid version format: Invalid version: 'latest'"});
    EXPECT_TRUE(server->requestedPaths.isEmpty());
}

// The save fails because the cache path is a folder. The warning goes out through checkFailed
// before the outcome, and the check still reports its result.
TEST_F(UpdateCheckerTest, UnwritableCacheSendsTheWarningAheadOfTheOutcome)
{
    // A folder in the place of the file: no process can write it.
    QDir(cache.path()).mkpath("update_cache.json");
    serve(R"({"version":"2.4","platforms":{"linux":{"url":"u"}}})");
    const QStringList got = check("2.3.1", false, false).signals_;
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith("failed: Warning: Unable to save update cache: "))
        << got[0].toStdString();
    EXPECT_EQ(got[1], "available");
}

TEST(UpdateCheckerValues, BuildNumbersAndDates)
{
    // A missing value gives 1, a double is cut to its whole part, and a text parses as a whole
    // number. "1.5" gives 1, and text that is not a number falls back to 1.
    EXPECT_EQ(buildNumberFrom(QVariant()), 1);
    EXPECT_EQ(buildNumberFrom(QVariant(7)), 7);
    EXPECT_EQ(buildNumberFrom(QVariant(3.9)), 3);
    EXPECT_EQ(buildNumberFrom(QVariant("12")), 12);
    EXPECT_EQ(buildNumberFrom(QVariant("1.5")), 1);
    EXPECT_EQ(buildNumberFrom(QVariant("x")), 1);

    Global::resetToDefaults();
    // A build number set as text or as a number both work, and the WIN setting serves
    // windows_portable. A platform with nothing set, or one that is not known, gets 1.
    Global::Version().set("APP_BUILD_LINUX", "4");
    Global::Version().set("APP_BUILD_WIN", 6);
    EXPECT_EQ(localBuildFor("linux"), 4);
    EXPECT_EQ(localBuildFor("windows_portable"), 6);
    EXPECT_EQ(localBuildFor("macos_silicon"), 1);
    EXPECT_EQ(localBuildFor("beos"), 1);
    // Resetting again keeps these build settings out of other tests.
    Global::resetToDefaults();

    // 250 ms is written as six fraction digits, and a time with no milliseconds gets no fraction
    // at all.
    const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0, 5, 250));
    EXPECT_EQ(isoLocalDateTime(noon), "2026-03-04T12:00:05.250000");
    EXPECT_EQ(isoLocalDateTime(QDateTime(QDate(2026, 3, 4), QTime(12, 0, 5))),
              "2026-03-04T12:00:05");
    EXPECT_EQ(parseIsoDateTime("2026-03-04T12:00:05.250000"), noon);
    // A shorter fraction is read to the same time, and a date alone is accepted. Text that is not
    // a date, or empty text, gives no value.
    EXPECT_EQ(parseIsoDateTime("2026-03-04T12:00:05.25"), noon);
    EXPECT_TRUE(parseIsoDateTime("2026-03-04"));
    EXPECT_FALSE(parseIsoDateTime("yesterday"));
    EXPECT_FALSE(parseIsoDateTime(""));
}

} // namespace
} // namespace lexmera
