// A new user's road through downloads and the model choice in the real main
// window, against a local HTTPS resource server whose certificate the test
// made: a catalogued corpus not on disk is downloaded from its row, indexed
// and announced as ready; "Update Library" brings a new catalogue and its
// entry into the tree; in File > "Open AI Model Manager..." choosing a ".gguf"
// model makes it the local service's model and choosing a ".bin" model the
// transcription model. The resource server's address (and its certificates)
// comes from the previous run's settings file or from the environment; with
// none set the download names the address and the setting; a server that
// answers without a file (204, an endless 500 page) leaves the library as it
// was; one that takes no connection is named with its setting. A corpus
// downloaded where a removed corpus left its hot journal is whole; one that
// another program begins to write as its download ends is listed as busy at
// once, without a wait, waits, and is indexed and ready once it is free.
#include "app/main_window.h"

#include "../base/https_test_server.h"
#include "../corpus/commit_loop_writer.h"
#include "../corpus/killed_writer.h"
#include "../fake_http_server.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/tables/corpus_index_state.h"
#include "manager/library_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "test_base_names.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace lexmera {
namespace {

// The manager windows are modal themselves: the answerer leaves them open
// and rejects any other dialog.
void keepManagersOpen(UserAnswers &answers)
{
    answers.onDialog = [](QDialog *dialog) {
        if (!qobject_cast<WidgetCorpusManager *>(dialog) &&
            !qobject_cast<WidgetAIModelManager *>(dialog))
            QTimer::singleShot(0, dialog, &QDialog::reject);
    };
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray catalogue(const QStringList &paths)
{
    QVector<ManifestEntry> entries;
    for (const QString &path : paths)
        entries << *build_manifest_entry(path, 4096);
    return build_resource_manifest(ResourceFamilyConfig::corpora(REMOTE_HOST_BASE()), entries, 5)
        ->toJson();
}

const char *const kServerVariables[] = {"LEXMERA_RESOURCE_SERVER",
                                        "LEXMERA_RESOURCE_SERVER_CA_FILE"};

// A window on a fresh per-user folder; the resource server is whatever the
// test sets before startWindow.
class ResourceRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        for (const char *name : kServerVariables)
            qunsetenv(name);
        ASSERT_TRUE(dir.isValid());
        baseNames =
            baseNamesIn(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include"), dir.filePath("data"));
        perUser = *baseNames.get_application_support_path();
    }
    void TearDown() override
    {
        window.reset();
        for (const char *name : kServerVariables)
            qunsetenv(name);
        Global::resetToDefaults();
    }
    void startWindow()
    {
        window = std::make_unique<MainWindow>(qApp, baseNames);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
    }
    // The corpus manager open on its library page, its tree filled.
    WidgetLibraryManager *openCorpusLibrary()
    {
        window->actionOpen_CorpusManager->trigger();
        auto *page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        EXPECT_NE(page, nullptr);
        return page;
    }
    // The download control in the row TREE_PATH of PAGE's tree, once the tree
    // lists that row; null when it does not within 5 s.
    WidgetDownload *downloadControl(WidgetLibraryManager *page, const QString &treePath)
    {
        TreeWidgetLibrary *tree = page->tree_widget;
        if (!QTest::qWaitFor([&] { return tree->rowForTreePath(treePath) != nullptr; }, 5000))
            return nullptr;
        return tree->downloadControl(tree->rowForTreePath(treePath));
    }
    // Presses "Update Library" and waits for the download's last status.
    void updateLibrary(WidgetLibraryManager *page)
    {
        const int before = window->status_log_entries.size();
        QTest::mouseClick(page->updater->control<WidgetDownload>("Download")->startButton(),
                          Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList added = window->status_log_entries.mid(before);
                return !added.filter("Download finished: ").isEmpty() ||
                       !added.filter("Download failed: ").isEmpty();
            },
            30000));
        QTest::qWait(1200); // the ring's second and the tree's rebuild
    }
    // The warnings of the status log, from "WARNING: " on.
    QStringList warnings() const
    {
        QStringList found;
        for (const QString &entry : window->status_log_entries) {
            const int at = entry.indexOf(QLatin1String("WARNING: "));
            if (at >= 0)
                found << entry.mid(at);
        }
        return found;
    }

    QTemporaryDir dir;
    GetBaseNames baseNames;
    QString perUser;
    std::unique_ptr<MainWindow> window;
};

class DownloadsRoadTest : public ResourceRoadTest
{
protected:
    void SetUp() override
    {
        ResourceRoadTest::SetUp();
        ASSERT_TRUE(server.start());
        setResourceServer(server.url(""), server.caFile());
        // Models the user already has.
        writeFile(perUser + "/ai_models/default/tiny-chat.gguf", "gguf");
        writeFile(perUser + "/ai_models/user/ggml-small-en.bin", "bin");
        startWindow();
    }

    // The server offers "downloads/fables.db", a corpus without indexes, and
    // the catalogue on disk lists it, not downloaded yet.
    void offerFables()
    {
        QTemporaryDir source;
        const QString built = buildLibraryTestCorpus(source.filePath("fables.db"), false);
        QFile corpus(built);
        ASSERT_TRUE(corpus.open(QIODevice::ReadOnly));
        server.setReply("/lexmera_resources/corpora/v2/downloads/fables.db",
                        {200, "OK", corpus.readAll()});
        writeFile(perUser + "/corpora/default/available_corpora.json",
                  catalogue({"downloads/fables.db"}));
    }

    // Downloads fables.db, offered in the corpus library, with the managers
    // kept open by ANSWERS: AS_IT_ENDS runs as soon as the download says
    // that it has finished, before the tree follows the download up. Gives
    // the library's tree.
    void downloadFables(UserAnswers &answers, const std::function<void()> &asItEnds,
                        TreeWidgetLibrary *&tree)
    {
        keepManagersOpen(answers);
        ASSERT_NO_FATAL_FAILURE(offerFables());
        WidgetLibraryManager *page = openCorpusLibrary();
        ASSERT_NE(page, nullptr);
        WidgetDownload *download = downloadControl(page, kFables);
        ASSERT_TRUE(download && download->isEnabled());
        tree = page->tree_widget;
        QObject::connect(download, &WidgetDownload::signalStatus, [asItEnds](const QString &text) {
            if (text.startsWith(QLatin1String("Download finished: ")))
                asItEnds();
        });
        QTest::mouseClick(download->startButton(), Qt::LeftButton);
    }

    // Where fables.db is downloaded to.
    QString fablesCorpus() const { return perUser + "/corpora/" + kFables; }

    static inline const QString kFables = QStringLiteral("default/downloads/fables.db");
    HttpsTestServer server;
};

QByteArray settingsFile(const QVariantMap &global)
{
    QJsonObject fields;
    for (auto it = global.begin(); it != global.end(); ++it)
        fields.insert(it.key(), QJsonObject{{"str", it.value().toString()}});
    return QJsonDocument(QJsonObject{{"__format__", "lexmera_settings_v2"},
                                     {"global", fields},
                                     {"tools", QJsonObject()}})
        .toJson();
}

} // namespace

// A lab's own resource tree: named in the previous run's settings file (read
// after the library windows were built), then overridden by the environment.
TEST_F(ResourceRoadTest, TheResourceServerComesFromTheSettingsFileOrTheEnvironment)
{
    HttpsTestServer lab, other;
    ASSERT_TRUE(lab.start());
    ASSERT_TRUE(other.start());
    writeFile(perUser + "/custom_settings.ini",
              settingsFile({{"General.resourceServer", lab.url("/")},
                            {"General.resourceServerCaFile", lab.caFile()}}));
    const QString cataloguePath = perUser + "/corpora/default/available_corpora.json";
    const QString remote = "/lexmera_resources/corpora/v2/available_corpora.json";
    lab.setReply(remote.toUtf8(), {200, "OK", catalogue({"lab/fables.db"})});
    other.setReply(remote.toUtf8(), {200, "OK", catalogue({"other/poems.db"})});
    startWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !Global::General().toString("resourceServer").isEmpty(); }, 10000));

    UserAnswers answers;
    keepManagersOpen(answers);
    WidgetLibraryManager *page = openCorpusLibrary();
    ASSERT_NE(page, nullptr);
    updateLibrary(page);
    EXPECT_EQ(lab.requestedPaths, QList<QByteArray>{remote.toUtf8()});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->tree_widget->rowForTreePath("default/lab/fables.db"); }, 10000))
        << warnings().join('\n').toStdString();

    qputenv("LEXMERA_RESOURCE_SERVER", other.url("").toUtf8());
    qputenv("LEXMERA_RESOURCE_SERVER_CA_FILE", other.caFile().toUtf8());
    updateLibrary(page);
    EXPECT_EQ(other.requestedPaths, QList<QByteArray>{remote.toUtf8()});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->tree_widget->rowForTreePath("default/other/poems.db"); }, 10000))
        << warnings().join('\n').toStdString();
    // The rows are addressed on the server in use.
    WidgetDownload *row = page->tree_widget->downloadControl(
        page->tree_widget->rowForTreePath("default/other/poems.db"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->url(), other.url("/lexmera_resources/corpora/v2/other/poems.db"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// No resource server is configured: the built-in placeholder host does not
// resolve, and the message says so, naming the address and the setting.
TEST_F(ResourceRoadTest, AnAddressThatDoesNotResolveIsNamedWithItsSetting)
{
    startWindow();
    UserAnswers answers;
    keepManagersOpen(answers);
    WidgetLibraryManager *page = openCorpusLibrary();
    ASSERT_NE(page, nullptr);
    updateLibrary(page);
    const QString path = perUser + "/corpora/default/available_corpora.json";
    EXPECT_EQ(warnings(),
              QStringList{"WARNING: URL download failed (" + path +
                          "): The server \"quillbay.example\" of the address "
                          "https://quillbay.example/lexmera_resources/corpora/v2/"
                          "available_corpora.json could not be found; no resource server is "
                          "configured: set its address with General.resourceServer in the "
                          "settings file or the environment variable LEXMERA_RESOURCE_SERVER."});
}

// A resource server named in the settings file that takes no connection: the
// warning names the address that was tried and the setting to change, and
// the catalogue on disk stays as it was.
TEST_F(ResourceRoadTest, AResourceServerThatTakesNoConnectionIsNamedWithItsSetting)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(closed.serverPort());
    const QString base = "https://127.0.0.1:" + port;
    closed.close();
    writeFile(perUser + "/custom_settings.ini", settingsFile({{"General.resourceServer", base}}));
    const QString cataloguePath = perUser + "/corpora/default/available_corpora.json";
    const QByteArray installed = catalogue({"lab/fables.db"});
    writeFile(cataloguePath, installed);
    startWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !Global::General().toString("resourceServer").isEmpty(); }, 10000));

    UserAnswers answers;
    keepManagersOpen(answers);
    WidgetLibraryManager *page = openCorpusLibrary();
    ASSERT_NE(page, nullptr);
    updateLibrary(page);
    const QString address = base + "/lexmera_resources/corpora/v2/available_corpora.json";
    ASSERT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
    const QString warning = warnings().first();
    // Between the two, libcurl's own words for the failure.
    EXPECT_TRUE(warning.startsWith("WARNING: URL download failed (" + cataloguePath +
                                   "): No connection could be made to the server \"127.0.0.1:" +
                                   port + "\" of the address " + address + " ("))
        << warning.toStdString();
    EXPECT_TRUE(warning.endsWith("); check the resource server address set with "
                                 "General.resourceServer in the settings file or the environment "
                                 "variable LEXMERA_RESOURCE_SERVER."))
        << warning.toStdString();
    QFile kept(cataloguePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), installed);
}

// A resource server that answers without a file: an error page that never
// ends for a corpus, "204 No Content" for the catalogue. Nothing on disk
// changes and each warning names the status.
TEST_F(ResourceRoadTest, RepliesWithoutAFileLeaveTheLibraryAsItWas)
{
    testing::FakeHttpServer lab;
    ASSERT_TRUE(lab.start());
    setResourceServer(QString::fromStdString(lab.url()));
    lab.on("GET", "/lexmera_resources/corpora/v2/lab/fables.db", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
        const std::string piece(64 * 1024, 'e');
        while (out.open())
            out.raw(piece);
    });
    lab.on("GET", "/lexmera_resources/corpora/v2/available_corpora.json",
           [](const auto &, auto &out) {
               out.raw("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
           });
    const QString cataloguePath = perUser + "/corpora/default/available_corpora.json";
    const QByteArray installed = catalogue({"lab/fables.db"});
    writeFile(cataloguePath, installed);
    startWindow();

    UserAnswers answers;
    keepManagersOpen(answers);
    WidgetLibraryManager *page = openCorpusLibrary();
    ASSERT_NE(page, nullptr);
    WidgetDownload *download = downloadControl(page, "default/lab/fables.db");
    ASSERT_NE(download, nullptr);
    const QString corpus = perUser + "/corpora/default/lab/fables.db";
    QTest::mouseClick(download->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->status_log_entries.last().endsWith("Download failed: " + corpus); },
        30000));
    const QString server = QStringLiteral("127.0.0.1:%1").arg(lab.port());
    EXPECT_EQ(warnings(),
              QStringList{"WARNING: URL download failed (" + corpus + "): The server " + server +
                          " answered with HTTP status 500 (Internal Server Error), "
                          "which carries no file."});
    EXPECT_FALSE(QFileInfo::exists(corpus));
    EXPECT_EQ(QDir(QFileInfo(corpus).path()).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "no temporary file either";

    updateLibrary(page);
    EXPECT_EQ(warnings().value(1), "WARNING: URL download failed (" + cataloguePath +
                                       "): The server " + server +
                                       " answered with HTTP status 204 (No Content), which "
                                       "carries no file.");
    QFile kept(cataloguePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), installed);
}

// A corpus of this name was removed by hand and its hot journal left
// behind: played into the downloaded corpus by its first reader (the
// indexing that follows the download), it would damage it.
TEST_F(ResourceRoadTest, ADownloadedCorpusIsWholeBesideAnOldCorpusJournal)
{
    QTemporaryDir source;
    const QString built = buildLibraryTestCorpus(source.filePath("fables.db"), false);
    {
        auto db = SqliteDb::open(built);
        ASSERT_TRUE(db && db->exec("UPDATE corpus_info SET full_name = 'downloaded'"));
    }
    const QByteArray body = readTestFile(built);
    testing::FakeHttpServer lab;
    ASSERT_TRUE(lab.start());
    setResourceServer(QString::fromStdString(lab.url()));
    lab.on("GET", "/lexmera_resources/corpora/v2/lab/fables.db", [&body](const auto &, auto &out) {
        out.reply(200, body.toStdString(), "application/octet-stream");
    });
    writeFile(perUser + "/corpora/default/available_corpora.json", catalogue({"lab/fables.db"}));
    const QString corpus = perUser + "/corpora/default/lab/fables.db";
    buildLibraryTestCorpus(corpus, false);
    leaveHotJournal(corpus);
    ASSERT_TRUE(QFile::remove(corpus));
    startWindow();

    UserAnswers answers;
    keepManagersOpen(answers);
    WidgetLibraryManager *page = openCorpusLibrary();
    ASSERT_NE(page, nullptr);
    WidgetDownload *download = downloadControl(page, "default/lab/fables.db");
    ASSERT_TRUE(download && download->isEnabled());
    QTest::mouseClick(download->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString() << warnings().join('\n').toStdString();
    EXPECT_EQ(sideFilesOf(corpus), QStringList());
    EXPECT_EQ(integrityCheck(corpus), QStringList({"ok"}));
    EXPECT_EQ(databaseRows(corpus, "SELECT full_name FROM corpus_info"),
              QStringList({"downloaded"}));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// Another program begins a long write to a corpus just as its download ends
// (it keeps SQLite's exclusive lock): the tree's follow-up of the download
// begins no wait, lists the corpus at once as busy and says that it waits,
// in the status bar and the row's tooltip; it does not say that the corpus
// is ready. Once the write ends the corpus is indexed, and then it is ready.
TEST_F(DownloadsRoadTest, ACorpusThatAnotherProgramWritesAsItsDownloadEndsIsIndexedOnceFree)
{
    UserAnswers answers;
    const QString corpus = fablesCorpus();
    // The status comes before the download's end: the writer holds the
    // corpus before the tree follows the download up.
    CorpusLockHolder writer(corpus);
    bool writing = false;
    quint64 waitsBefore = 0;
    const QString waiting =
        "The corpus \"fables.db\" has been downloaded but is busy: another program is using it. "
        "Lexmera waits until it is free, then indexes it and tells you when it is ready.";
    TreeWidgetLibrary *tree = nullptr;
    ASSERT_NO_FATAL_FAILURE(downloadFables(
        answers,
        [&] {
            writing = bool(writer.start());
            waitsBefore = busyWaitsBegun();
        },
        tree));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->status_log_entries.join('\n').contains(waiting); }, 60000))
        << window->status_log_entries.join('\n').toStdString();
    ASSERT_TRUE(writing);
    EXPECT_EQ(busyWaitsBegun(), waitsBefore) << "the follow-up waited";
    EXPECT_EQ(answers.count("Corpus Ready"), 0) << "ready before it was indexed";
    QTreeWidgetItem *row = tree->rowForTreePath(kFables);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tree->entryOf(row).busy.toStdString(), kCorpusBeingWritten.toStdString());
    EXPECT_EQ(row->toolTip(0).toStdString(),
              (kCorpusBeingWritten + " The download has finished: Lexmera indexes the corpus once "
                                     "it is free, then tells you when it is ready.")
                  .toStdString());
    EXPECT_TRUE(tree->indexControl(row)->isHidden()) << "no Index button";
    EXPECT_FALSE(window->status_log_entries.join('\n').contains("Starting corpus indexing"))
        << "indexed while it is written";

    ASSERT_TRUE(writer.release());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString();
    EXPECT_TRUE(answers.seen.contains("Corpus Ready: The corpus \"fables.db\" is ready for use."));
    EXPECT_TRUE(window->status_log_entries.join('\n').contains("Corpus indexing finished."));
    row = tree->rowForTreePath(kFables);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tree->entryOf(row).indexed, std::optional<bool>(true));
    EXPECT_TRUE(inspect_corpus_index_state(corpus));
    EXPECT_EQ(row->toolTip(0).toStdString(), "");
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// Another program commits to the corpus in a loop from the moment its
// download ends (the lock held 15 ms, then free 5 ms): whether the library
// finds it busy or free at first, the corpus ends indexed, and ready once.
TEST_F(DownloadsRoadTest, ACorpusWrittenInALoopAsItsDownloadEndsIsIndexedAndReady)
{
    UserAnswers answers;
    const QString corpus = fablesCorpus();
    CommitLoopWriter writer(corpus, 15, 5);
    bool writing = false;
    TreeWidgetLibrary *tree = nullptr;
    ASSERT_NO_FATAL_FAILURE(downloadFables(
        answers, [&] { writing = bool(writer.start()); }, tree));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString();
    ASSERT_TRUE(writing);
    // Listed again after the indexing, it may be busy once more: it is read
    // free soon after.
    QTreeWidgetItem *row = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            row = tree->rowForTreePath(kFables);
            return row && tree->entryOf(row).busy.isEmpty();
        },
        60000));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tree->entryOf(row).indexed, std::optional<bool>(true));
    ASSERT_TRUE(writer.stop());
    EXPECT_GT(writer.committed(), 0);
    EXPECT_TRUE(inspect_corpus_index_state(corpus));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

TEST_F(DownloadsRoadTest, ACataloguedCorpusIsDownloadedAndTheCatalogueUpdated)
{
    ASSERT_NO_FATAL_FAILURE(offerFables());
    const QString cataloguePath = perUser + "/corpora/default/available_corpora.json";

    UserAnswers answers;
    keepManagersOpen(answers);
    window->actionOpen_CorpusManager->trigger();
    auto *page =
        qobject_cast<WidgetLibraryManager *>(window->corpusManager->widgetPreBuiltCorpusBuilder);
    ASSERT_NE(page, nullptr);
    TreeWidgetLibrary *tree = page->tree_widget;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tree->rowForTreePath("default/downloads/fables.db"); }, 5000));
    QTreeWidgetItem *row = tree->rowForTreePath("default/downloads/fables.db");
    EXPECT_FALSE(tree->entryOf(row).in_local);
    WidgetDownload *download = tree->downloadControl(row);
    ASSERT_TRUE(download && download->isEnabled());

    QTest::mouseClick(download->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString();
    EXPECT_TRUE(answers.seen.contains("Corpus Ready: The corpus \"fables.db\" is ready for use."));
    row = tree->rowForTreePath("default/downloads/fables.db");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(tree->entryOf(row).in_local);
    EXPECT_EQ(tree->entryOf(row).indexed, std::optional<bool>(true));
    EXPECT_FALSE(tree->downloadControl(row)->isEnabled());
    EXPECT_TRUE(window->status_log_entries.join('\n').contains(
        "Download finished: " + perUser + "/corpora/default/downloads/fables.db"));

    // "Update Library" replaces the catalogue; the tree shows the new entry.
    const QByteArray newer = catalogue({"downloads/fables.db", "downloads/poems.db"});
    server.setReply("/lexmera_resources/corpora/v2/available_corpora.json", {200, "OK", newer});
    QSignalSpy populated(tree, &TreeWidgetLibrary::signalPopulated);
    QTest::mouseClick(page->updater->control<WidgetDownload>("Download")->startButton(),
                      Qt::LeftButton);
    ASSERT_TRUE(populated.wait(30000));
    EXPECT_NE(tree->rowForTreePath("default/downloads/poems.db"), nullptr);
    EXPECT_TRUE(tree->entryOf(tree->rowForTreePath("default/downloads/fables.db")).in_local);
    QFile written(cataloguePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), newer);
}

TEST_F(DownloadsRoadTest, ChoosingModelsInTheAIModelManagerSetsTheSettings)
{
    UserAnswers answers;
    keepManagersOpen(answers);
    QAction *open = window->findChild<QAction *>("actionOpen_AIModelManager");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open AI Model Manager...");
    open->trigger();
    ASSERT_TRUE(window->AIModelManager->isVisible());
    TreeWidgetLibrary *tree = window->AIModelManager->manager->tree_widget;

    const auto selectOf = [&](const QString &treePath) {
        QTreeWidgetItem *row = tree->rowForTreePath(treePath);
        EXPECT_NE(row, nullptr) << treePath.toStdString();
        return row ? tree->actionCell(row)->control<WidgetTogglePushButton>("Select") : nullptr;
    };
    QTest::mouseClick(selectOf("Available Language Models (.gguf)/tiny-chat.gguf"), Qt::LeftButton);
    EXPECT_EQ(Global::AI().toString("llamafile_model_path"),
              perUser + "/ai_models/default/tiny-chat.gguf");
    EXPECT_EQ(Global::AI().toString("current_service"), "Lexmera (Llamafile)");

    QTest::mouseClick(selectOf("User Models/ggml-small-en.bin"), Qt::LeftButton);
    EXPECT_EQ(Global::AI().toString("whisper_model_path"),
              perUser + "/ai_models/user/ggml-small-en.bin");
    EXPECT_EQ(Global::AI().toString("llamafile_model_path"),
              perUser + "/ai_models/default/tiny-chat.gguf");

    // Releasing the language model empties its path; the service stays.
    QTest::mouseClick(selectOf("Available Language Models (.gguf)/tiny-chat.gguf"), Qt::LeftButton);
    EXPECT_EQ(Global::AI().toString("llamafile_model_path"), "");
    EXPECT_EQ(Global::AI().toString("current_service"), "Lexmera (Llamafile)");
    window->AIModelManager->accept();
    EXPECT_FALSE(window->AIModelManager->isVisible());
}

} // namespace lexmera
