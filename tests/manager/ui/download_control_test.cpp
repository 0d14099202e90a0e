// The download control and its hosts against local servers: a body without a
// length (ring at 0 until the end, the finish a second after the full ring),
// a double press, a stop after some data, a control destroyed mid-transfer;
// a catalogued corpus row downloaded, indexed and announced as ready, with
// deletions refused meanwhile; the "Update Library" control failing without
// touching the catalogue and then bringing a new entry into the tree; and
// the AI model manager stopping its downloads when it closes.
#include "manager/ui/widget_download.h"

#include "../../app/test_base_names.h"
#include "../../fake_http_server.h"
#include "../download_temporaries.h"
#include "../library_test_corpus.h"
#include "manager/library_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/circle_progress_widget.h"
#include "manager/ui/thread_keeper.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_library_manager.h"
#include "user_answers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using lexmera::testing::FakeHttpServer;

// Drives WidgetDownload and the pages that host it against a FakeHttpServer whose /held.db handler
// sends a first part and then holds the body open until the shared release flag is set, so each
// test can look at the control in the middle of a transfer. Tests start a transfer by a click or
// start_download, then poll downloadTemporaries to learn that bytes have arrived before checking
// the ring, the stop button, the spies and the files. TearDown sets release and waits until
// ThreadKeeper keeps no thread, so no worker outlives its test. Later tests point
// setResourceServer at the fake server and work through TreeWidgetCorpusLibrary,
// WidgetLibraryManager and WidgetAIModelManager, each of which reaches a WidgetDownload through a
// row or an updater.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker text instead of an empty array, so a content
    // expectation on an absent file fails with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are made first because targets such as lib/held.db sit in folders that a fresh
// temporary directory does not have.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from writeFile; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Each test gets its own temporary folder, its own server and a release flag that starts false, so
// every /held.db request stays open until the test lets it go.
class DownloadControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A test that cannot get its folder or its server stops here, before any handler is
        // registered.
        ASSERT_TRUE(http.start());
        // A reply that sends a first part and waits for the test's go.
        http.on("GET", "/held.db", [this](const auto &, auto &out) {
            out.begin(200, "application/octet-stream");
            out.send("first part,");
            // The handler polls the flag in steps of out.pause(10) and sends no length, so the
            // download stays incomplete for as long as the test wants.
            while (!release)
                out.pause(10);
            out.send("second part");
            out.end();
        });
        // The target's folder lib/ does not exist yet; the download has to create it.
        target = dir.filePath("lib/held.db");
    }
    void TearDown() override
    {
        // Release comes first so that any handler still holding a body can finish; without it a
        // worker blocked on that body could keep ThreadKeeper's count above zero until the
        // 15-second wait ran out.
        release = true;
        EXPECT_TRUE(QTest::qWaitFor([] { return ThreadKeeper::instance().kept() == 0; }, 15000));
    }

    QString url(const std::string &path) { return QString::fromStdString(http.url(path)); }

    QTemporaryDir dir;
    FakeHttpServer http;
    // Atomic because the handler's loop reads the flag while the test body and TearDown write it.
    std::atomic<bool> release{false};
    QString target;
};

} // namespace

TEST_F(DownloadControlTest, ABodyWithoutLengthKeepsTheRingAtZeroUntilTheEnd)
{
    WidgetDownload control;
    control.add_url_downloader(url("/held.db"), target);
    QSignalSpy finished(&control, &WidgetDownload::signalFinished);
    QSignalSpy status(&control, &WidgetDownload::signalStatus);
    QSignalSpy clicked(&control, &WidgetDownload::clicked);
    // Before any start only the start button shows; the ring appears once a transfer runs.
    EXPECT_EQ(control.startButton()->toolTip(), "Download this item from the cloud.");
    EXPECT_FALSE(control.ring()->isVisibleTo(&control));

    QTest::mouseClick(control.startButton(), Qt::LeftButton);
    // Both clicks are delivered, as the clicked spy shows, but requestCount of 1 at the end proves
    // the second did not open another request.
    QTest::mouseClick(control.startButton(), Qt::LeftButton); // one transfer only
    EXPECT_EQ(clicked.size(), 2);
    EXPECT_TRUE(control.ring()->isVisibleTo(&control));
    EXPECT_TRUE(control.stopButton()->isVisibleTo(&control));
    // A temporary file beside the target means the first part has been received and is being
    // written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloadTemporaries(target).isEmpty(); }, 10000));
    // Delivers the progress signals already queued before the ring is read.
    QCoreApplication::processEvents();
    // With no length there is no percentage to show, so the ring stays at 0 although 11 bytes have
    // arrived.
    EXPECT_EQ(control.ring()->progress(), 0);
    EXPECT_FALSE(QFile::exists(target)) << "nothing at the target before the end";

    release = true;
    // The ring is filled before the finish; signalFinished follows about a second later, so the
    // spy is still empty at this point and wait(5000) covers the delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.ring()->progress() == 100; }, 10000));
    EXPECT_EQ(finished.size(), 0) << "the finish follows the full ring a second later";
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_FALSE(control.ring()->isVisibleTo(&control));
    EXPECT_FALSE(control.stopButton()->isVisibleTo(&control));
    // The two parts of the held body, 11 bytes each, joined in the order sent.
    EXPECT_EQ(readFile(target), QByteArray("first part,second part"));
    EXPECT_EQ(http.requestCount(), 1u);
    EXPECT_EQ(status.value(0).value(0).toString(), "Starting file download...");
    EXPECT_EQ(status.last().value(0).toString(), "Download finished: " + target);
}

TEST_F(DownloadControlTest, AStopHidesTheRingAtOnceAndLeavesTheOldFile)
{
    // An existing file at the target must survive a stopped download.
    writeFile(target, "old content");
    WidgetDownload control;
    control.add_url_downloader(url("/held.db"), target);
    QSignalSpy finished(&control, &WidgetDownload::signalFinished);
    QSignalSpy warnings(&control, &WidgetDownload::signalWarning);
    QSignalSpy status(&control, &WidgetDownload::signalStatus);
    control.start_download();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloadTemporaries(target).isEmpty(); }, 10000));

    // The stop button hides the ring and itself at once, while the worker thread may still be
    // ending, which is why isRunning is polled afterwards.
    QTest::mouseClick(control.stopButton(), Qt::LeftButton);
    EXPECT_FALSE(control.ring()->isVisibleTo(&control));
    EXPECT_FALSE(control.stopButton()->isVisibleTo(&control));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control.isRunning(); }, 5000));
    // 1.5 seconds is longer than the delay between a full ring and the finish, so a late finish
    // would be caught.
    EXPECT_FALSE(finished.wait(1500));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(status.size(), 2); // "Starting file download...", "Downloading: ..."
    EXPECT_EQ(readFile(target), QByteArray("old content"));
    // A stop also removes the partial temporary file.
    EXPECT_EQ(downloadTemporaries(target), QStringList());

    // The same control downloads again, with a new worker.
    release = true;
    control.start_download();
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(target), QByteArray("first part,second part"));
}

TEST_F(DownloadControlTest, AControlDestroyedMidTransferHandsItsThreadToTheKeeper)
{
    {
        WidgetDownload control;
        control.add_url_downloader(url("/held.db"), target);
        control.start_download();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !downloadTemporaries(target).isEmpty(); }, 10000));
    } // stopped; the worker ends at its next look at the stop flag
    // Release is still false here, so the kept thread can only end through the stop flag set by
    // the destructor, not by the end of the body.
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadKeeper::instance().kept() == 0; }, 10000));
    EXPECT_EQ(downloadTemporaries(target), QStringList());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(DownloadControlTest, ACataloguedCorpusIsDownloadedIndexedAndAnnounced)
{
    QTemporaryDir source;
    // The corpus is built with the flag false; in library_page_test the same call with true gives
    // Indexed TRUE, so the indexed state checked at the end is reached after the download.
    const QByteArray corpus = readFile(buildLibraryTestCorpus(source.filePath("x.db"), false));
    http.on("GET", "/lexmera_resources/corpora/v2/demo/x.db",
            [corpus](const auto &, auto &out) { out.reply(200, corpus.toStdString()); });
    // Every catalogued path is then requested from the fake server's root.
    setResourceServer(url(""));
    const QString root = dir.filePath("data");
    const PreBuiltCorpusBuilderPreferences prefs(root);
    const auto manifest = build_resource_manifest(
        prefs.resource_config(), {*build_manifest_entry("demo/x.db", corpus.size()),
                                  *build_manifest_entry("demo/held.db", 22)});
    // The manifest on disk lists both entries, so update_tree shows them as cloud rows without
    // fetching a catalogue.
    writeFile(prefs.manifestPath(), manifest->toJson());
    // A user corpus that the deletion below targets.
    const QString local = buildLibraryTestCorpus(prefs.userFolder() + "/mine.db", true);

    TreeWidgetCorpusLibrary tree(nullptr, root);
    QSignalSpy warnings(&tree, &TreeWidgetLibrary::signalWarning);
    tree.update_tree();
    QTreeWidgetItem *row = tree.rowForTreePath("default/demo/x.db");
    ASSERT_NE(row, nullptr);
    WidgetDownload *download = tree.downloadControl(row);
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->isEnabled());
    // The tree path default/demo/x.db maps to the same relative path under the default folder.
    EXPECT_EQ(download->localPath(), prefs.defaultFolder() + "/demo/x.db");

    // While another row downloads, no deletion goes ahead.
    http.on("GET", "/lexmera_resources/corpora/v2/demo/held.db", [this](const auto &, auto &out) {
        out.begin(200, "application/octet-stream");
        out.send("x");
        while (!release)
            out.pause(10);
        out.end();
    });
    tree.downloadControl(tree.rowForTreePath("default/demo/held.db"))->start_download();
    ASSERT_TRUE(tree.hasRunningRowJob());
    // The refusal shows as a warning and leaves mine.db on disk.
    tree.delete_resource(tree.entryOf(tree.rowForTreePath("user/mine.db")));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0][0].toString().startsWith(
        "The corpus cannot be deleted while another download or indexing task is running."));
    EXPECT_TRUE(QFile::exists(local));
    // Stopping the held job first, so the running-job check does not stand in the way of what
    // follows.
    tree.stopRowJobs();
    EXPECT_FALSE(tree.hasRunningRowJob());

    UserAnswers answers;
    QTest::mouseClick(download->startButton(), Qt::LeftButton);
    // Up to 60 seconds because the row both downloads and indexes before the ready message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString();
    EXPECT_EQ(answers.seen.last(), "Corpus Ready: The corpus \"x.db\" is ready for use.");
    // The row is looked up again instead of reusing the earlier pointer.
    row = tree.rowForTreePath("default/demo/x.db");
    ASSERT_NE(row, nullptr);
    const LibraryEntry entry = tree.entryOf(row);
    EXPECT_TRUE(entry.in_local && entry.in_cloud);
    EXPECT_EQ(entry.indexed, std::optional<bool>(true));
    // Once the corpus is local its download control is disabled, and once indexed its index
    // control is hidden.
    EXPECT_FALSE(tree.downloadControl(row)->isEnabled());
    EXPECT_FALSE(tree.indexControl(row)->isVisibleTo(&tree));
}

TEST_F(DownloadControlTest, UpdateLibraryKeepsTheCatalogueOnFailureAndListsTheNewOneOnSuccess)
{
    const QString root = dir.filePath("data");
    FakeHttpServer closed;
    // The server is started only to get a URL, then stopped, so requests to that URL fail to
    // connect.
    ASSERT_TRUE(closed.start());
    setResourceServer(QString::fromStdString(closed.url("")));
    closed.stop();
    const PreBuiltCorpusBuilderPreferences prefs(root);
    writeFile(prefs.manifestPath(),
              R"({"schema_version": 2, "library": "corpora", "entries": []})");
    // The catalogue bytes before the failing update, to show they are left as they were.
    const QByteArray before = readFile(prefs.manifestPath());
    {
        std::unique_ptr<WidgetLibraryManager> page(makeCorpusLibraryPage(root));
        page->ensure_tree_loaded();
        QSignalSpy warnings(page.get(), &WidgetLibraryManager::signalWarning);
        QSignalSpy status(page.get(), &WidgetLibraryManager::signalStatus);
        QSignalSpy populated(page->tree_widget, &TreeWidgetLibrary::signalPopulated);
        // The page's updater holds the control named "Download" that fetches the catalogue.
        auto *updater = page->updater->control<WidgetDownload>("Download");
        QTest::mouseClick(updater->startButton(), Qt::LeftButton);
        ASSERT_TRUE(warnings.wait(10000));
        EXPECT_TRUE(warnings[0][0].toString().startsWith("URL download failed (" +
                                                         prefs.manifestPath() + "): "));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->isRunning(); }, 5000));
        // The thread has ended: deliver the signals it posted after the warning.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(status.last().value(0).toString(), "Download failed: " + prefs.manifestPath());
        // A failed update neither rewrites the catalogue nor rebuilds the tree.
        EXPECT_EQ(readFile(prefs.manifestPath()), before);
        EXPECT_EQ(populated.size(), 0);
    }

    // Built after the first page is gone, for the resource_config of the served catalogue.
    const PreBuiltCorpusBuilderPreferences served(root);
    setResourceServer(url(""));
    const std::string catalogue =
        build_resource_manifest(served.resource_config(), {*build_manifest_entry("new/y.db", 2048)})
            ->toJson()
            .toStdString();
    http.reply("GET", "/lexmera_resources/corpora/v2/available_corpora.json", 200, catalogue);
    std::unique_ptr<WidgetLibraryManager> page(makeCorpusLibraryPage(root));
    page->ensure_tree_loaded();
    // The catalogue on disk is still empty, so y.db has no row before the update.
    EXPECT_EQ(page->tree_widget->rowForTreePath("default/new/y.db"), nullptr);
    QSignalSpy populated(page->tree_widget, &TreeWidgetLibrary::signalPopulated);
    page->updater->control<WidgetDownload>("Download")->start_download();
    // A successful update rebuilds the tree and emits signalPopulated.
    ASSERT_TRUE(populated.wait(10000));
    EXPECT_NE(page->tree_widget->rowForTreePath("default/new/y.db"), nullptr);
    // The served catalogue replaces the one on disk byte for byte.
    EXPECT_EQ(readFile(prefs.manifestPath()), QByteArray::fromStdString(catalogue));
}

TEST_F(DownloadControlTest, ClosingTheAIModelManagerStopsItsDownloads)
{
    const QString dataHome = dir.filePath("home");
    setResourceServer(url(""));
    // The catalogue reply sends one byte and holds, so the updater stays in the middle of its
    // download.
    http.on("GET", "/lexmera_resources/ai_models/v2/available_ai_models.json",
            [this](const auto &, auto &out) {
                out.begin(200, "application/json");
                out.send("{");
                while (!release)
                    out.pause(10);
                out.end();
            });
    WidgetAIModelManager window(nullptr, baseNamesIn(dir.filePath("resources"), dataHome));
    EXPECT_EQ(window.windowTitle(), "AI Model Manager");
    auto *updater = window.manager->updater->control<WidgetDownload>("Download");
    EXPECT_TRUE(updater->localPath().endsWith("/ai_models/default/available_ai_models.json"));
    updater->start_download();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !downloadTemporaries(updater->localPath()).isEmpty(); }, 10000));
    // Clicking OK closes the manager while the catalogue download is still held.
    window.button_box->button(QDialogButtonBox::Ok)->click();
    // isRunning is read right after the click with no wait, so the click itself must have stopped
    // the transfer and waited for its thread.
    EXPECT_FALSE(updater->isRunning()) << "the OK button waited for the download's thread";
    // The stopped download leaves no temporary file behind.
    EXPECT_EQ(downloadTemporaries(updater->localPath()), QStringList());
}

} // namespace lexmera
