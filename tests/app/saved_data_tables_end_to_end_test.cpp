// "Save Current Tab Database Tables..." as a user meets it in the real main
// window: before any search a tab writes corpus_info alone; result tables
// that an earlier window stored in the corpus are written by a new window
// without a search of its own, also after the target changed and came back;
// a full disk while the tables are staged is named with the archive's path;
// a save while a KWIC search still stores its hits waits for them; a KWIC
// save writes nothing of another search than the one shown, and says why:
// its hits could not be stored, or another window's search replaced them.
#include "../corpus/zip_entries.h"
#include "../manager/full_disk.h"
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/kwic_store_hold.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "corpus/store/connection.h"
#include "corpus/tables/data_table_export.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/ui/cluster.h"
#include "tools/cluster/ui/cluster_controller.h"
#include "tools/kwic/engine/kwic_table_export.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "widgets/pagination_controller.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lexmera;

namespace {

// Closes the window's message boxes, so that the next ones are new.
void closeBoxes(MainWindow &window)
{
    for (QMessageBox *box : {window.lastInfoBox(), window.lastWarningBox()})
        if (box)
            box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct SavedTables
{
    QStringList entries; // of the archive
    QString info;        // the information box, empty when none
    QString warning;     // the warning box, empty when none
};

// The tab LABEL made current, its data tables saved through the File menu
// into ZIP, and the end of the export in the background awaited.
SavedTables saveTables(MainWindow &window, const QString &label, const QString &zip)
{
    ToolWidget *tab = window.tools.value(label);
    window.tabWidgetTools->setCurrentWidget(tab);
    closeBoxes(window);
    QFile::remove(zip);
    saveThrough(window, "actionSave_DataTables", zip);
    if (!QTest::qWaitFor([&] { return !tab->isSavingDataTables(); }, 30000))
        return {{"<still saving>"}, {}, {}};
    QCoreApplication::processEvents();
    SavedTables saved;
    saved.entries = QFile::exists(zip) ? zipEntryNames(zip) : QStringList();
    saved.info = window.lastInfoBox() ? window.lastInfoBox()->text() : QString();
    saved.warning = window.lastWarningBox() ? window.lastWarningBox()->text() : QString();
    return saved;
}

class SavedDataTablesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
        ASSERT_TRUE(dir.isValid());
        word_test::TextCorpus content;
        content.texts = {{"story.txt", "the cat sat on the mat . the dog sat on the cat .\n"}};
        corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "pets", content);
        other = word_test::buildTextCorpus(dir.filePath("corpora"), "other", content);
    }

    const TabSettingsReset settings{cluster_settings::module(), wordlist_settings::module()};
    QTemporaryDir dir;
    QString corpus;
    QString other;
};

} // namespace

TEST_F(SavedDataTablesEndToEnd, BeforeAnySearchTheArchiveHoldsCorpusInfoAlone)
{
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    for (const QString label : {"KWIC", "Plot", "Cluster", "Collocate", "Word", "Keyword"}) {
        const SavedTables saved = saveTables(*window, label, dir.filePath(label + ".zip"));
        EXPECT_EQ(saved.entries, QStringList{"corpus_info.csv"}) << label.toStdString();
        EXPECT_EQ(saved.info, "The datatables have been saved") << label.toStdString();
        EXPECT_EQ(saved.warning, "") << label.toStdString();
    }
    window->clean_close = true;
}

TEST_F(SavedDataTablesEndToEnd, TablesStoredByAnEarlierWindowAreSavedWithoutASearch)
{
    {
        std::unique_ptr<MainWindow> earlier(openMainWindow(dir, corpus));
        ASSERT_NE(earlier, nullptr);
        auto *cluster = showToolTab<Cluster>(*earlier, "Cluster");
        ASSERT_NE(cluster, nullptr);
        cluster->clusterController()->comboBoxSearchTerm->setEditText("the");
        cluster->startButton()->click();
        ASSERT_TRUE(waitForIdle(*cluster));
        auto *word = showToolTab<Wordlist>(*earlier, "Word");
        ASSERT_NE(word, nullptr);
        word->startButton()->click();
        ASSERT_TRUE(waitForIdle(*word));
        earlier->clean_close = true;
    }

    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    const QStringList clusters{"corpus_info.csv", "clusters_info.csv", "clusters.csv"};
    const QStringList words{"corpus_info.csv", "wordlist_info.csv", "wordlist.csv"};
    EXPECT_EQ(saveTables(*window, "Cluster", dir.filePath("c.zip")).entries, clusters);
    const QByteArray rows = zipEntry(dir.filePath("c.zip"), "clusters.csv");
    EXPECT_GT(rows.count("\r\n"), 1) << "rows below the header: " << rows.constData();
    EXPECT_EQ(saveTables(*window, "Word", dir.filePath("w.zip")).entries, words);

    // A change of target clears every tab; the tables stay in the corpus.
    window->update_corpus_roles("tar", other, QString());
    EXPECT_EQ(saveTables(*window, "Cluster", dir.filePath("o.zip")).entries,
              QStringList{"corpus_info.csv"});
    window->update_corpus_roles("tar", corpus, QString());
    const SavedTables again = saveTables(*window, "Cluster", dir.filePath("c.zip"));
    EXPECT_EQ(again.entries, clusters);
    EXPECT_EQ(again.info, "The datatables have been saved");
    window->clean_close = true;
}

TEST_F(SavedDataTablesEndToEnd, AFullDiskIsNamedAndNothingIsSaid)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    // The archive goes to a small disk with no room left.
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(mountSmallDisk(disk, 16));
    fillSmallDisk(disk);
    const QString zip = disk + "/Word.zip";
    const SavedTables saved = saveTables(*window, "Word", zip);
    EXPECT_EQ(saved.warning, "The datatables could not be saved.\n\nThe disk is full: " + zip);
    EXPECT_EQ(saved.info, "");
    EXPECT_FALSE(QFile::exists(zip));
    window->clean_close = true;
}

// The KWIC tab shows a search's first page before its hits are stored. A
// save meanwhile waits behind a busy box until they are, and then writes that
// search's tables, not the ones it replaces.
TEST_F(SavedDataTablesEndToEnd, ASaveWhileKwicStoresItsHitsWaitsForThem)
{
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic->kwicController()->comboBoxSearchTerm->setEditText("cat");
    kwic->startButton()->click();
    ASSERT_TRUE(waitForIdle(*kwic));
    ASSERT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "2");

    {
        kwic_ui_test::KwicStoreHold hold(corpus);
        kwic->kwicController()->comboBoxSearchTerm->setEditText("dog");
        kwic->startButton()->click();
        hold.attach(*kwic);
        ASSERT_TRUE(hold.waitUntilHeld());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return kwic->kwicViewer()->tableWidget->rowCount() == 1; }, 10000));
        ASSERT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "1");
        ASSERT_TRUE(kwic->isSearchRunning());

        closeBoxes(*window);
        const QString zip = dir.filePath("KWIC.zip");
        saveThrough(*window, "actionSave_DataTables", zip);
        ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->isSavingDataTables(); }, 10000))
            << (window->lastWarningBox() ? window->lastWarningBox()->text().toStdString() : "");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *box = window->findChild<QProgressDialog *>();
                return box && box->isVisible();
            },
            10000));
        EXPECT_EQ(window->lastWarningBox(), nullptr);
        EXPECT_FALSE(QFile::exists(zip));

        hold.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !kwic->isSavingDataTables(); }, 30000));
        ASSERT_TRUE(waitForIdle(*kwic));
        QCoreApplication::processEvents();
        ASSERT_NE(window->lastInfoBox(), nullptr);
        EXPECT_EQ(window->lastInfoBox()->text(), "The datatables have been saved");
        EXPECT_EQ(window->lastWarningBox(), nullptr);
        EXPECT_EQ(zipEntryNames(zip),
                  (QStringList{"corpus_info.csv", "kwic_info.csv", "kwic.csv"}));
        EXPECT_TRUE(zipEntry(zip, "kwic_info.csv").contains("\r\ndog,"))
            << zipEntry(zip, "kwic_info.csv").constData();
        const QByteArray lines = zipEntry(zip, "kwic.csv");
        EXPECT_EQ(lines.count("\r\n"), 2) << lines.constData();
        EXPECT_TRUE(lines.contains("dog")) << lines.constData();
        auto *box = window->findChild<QProgressDialog *>();
        EXPECT_TRUE(!box || !box->isVisible());
    }
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), "ok");
    window->clean_close = true;
}

namespace {

// A KWIC search of TERM in the window's KWIC tab, awaited to its end.
Kwic *searchKwic(MainWindow &window, const QString &term)
{
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    if (!kwic)
        return nullptr;
    kwic->kwicController()->comboBoxSearchTerm->setEditText(term);
    kwic->startButton()->click();
    return waitForIdle(*kwic) ? kwic : nullptr;
}

QString integrityOf(const QString &corpus)
{
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    return db.ok() ? db->scalar("PRAGMA integrity_check")->toString() : db.error().text();
}

} // namespace

// "cat", then "dog" while another connection holds the corpus's write lock:
// "dog" shows its first page but cannot store its hits, and the corpus still
// holds the tables of "cat". The save writes no archive of "cat": it says
// that the hits of the search shown could not be stored.
TEST_F(SavedDataTablesEndToEnd, AKwicSaveAfterAStoreThatFailedWritesNoOtherSearch)
{
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    Kwic *kwic = searchKwic(*window, "cat");
    ASSERT_NE(kwic, nullptr);
    ASSERT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "2");
    {
        UserAnswers answers;
        auto writer = connect_with_busy_timeout(corpus);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE").ok());
        kwic->kwicController()->comboBoxSearchTerm->setEditText("dog");
        kwic->startButton()->click();
        // The lock stays until the run has ended, so the hits of "cat" stay
        // too, as when the corpus stays busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 60000));
        ASSERT_TRUE(waitForIdle(*kwic));
        ASSERT_TRUE(writer->exec("ROLLBACK").ok());
        ASSERT_TRUE(answers.seen[0].startsWith(QStringLiteral("Warning: ") +
                                               QString::fromLatin1(kKwicHitsNotStored)))
            << answers.seen[0].toStdString();
        ASSERT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "1");
    }
    const SavedTables saved = saveTables(*window, "KWIC", dir.filePath("KWIC.zip"));
    EXPECT_EQ(saved.warning.toStdString(), kwic::kKwicTablesNotStored);
    EXPECT_EQ(saved.info.toStdString(), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("KWIC.zip")));

    // Run again, the search is stored and saved.
    kwic = searchKwic(*window, "dog");
    ASSERT_NE(kwic, nullptr);
    const SavedTables again = saveTables(*window, "KWIC", dir.filePath("KWIC.zip"));
    EXPECT_EQ(again.info, "The datatables have been saved");
    EXPECT_EQ(again.entries, (QStringList{"corpus_info.csv", "kwic_info.csv", "kwic.csv"}));
    EXPECT_TRUE(zipEntry(dir.filePath("KWIC.zip"), "kwic_info.csv").contains("\r\ndog,"));
    EXPECT_EQ(integrityOf(corpus), "ok");
    window->clean_close = true;
}

// Two windows on one corpus: B's search replaces the stored hits of A's. A's
// page turn and A's save say so, and A writes nothing of B's search.
TEST_F(SavedDataTablesEndToEnd, AnotherWindowsKwicSearchIsNeitherPagedNorSavedAsTheShownOne)
{
    word_test::TextCorpus content;
    content.texts = {{"story.txt", numberedText("the cat sat on mat%1 and the dog ran .\n", 60)}};
    const QString shared = word_test::buildTextCorpus(dir.filePath("corpora"), "shared", content);
    std::unique_ptr<MainWindow> a(openMainWindow(dir, shared));
    ASSERT_NE(a, nullptr);
    std::unique_ptr<MainWindow> b(openMainWindow(dir, shared));
    ASSERT_NE(b, nullptr);

    auto *kwicA = showToolTab<Kwic>(*a, "KWIC");
    ASSERT_NE(kwicA, nullptr);
    kwicA->kwicViewer()->paginationController->comboBoxPageSize->setCurrentText("50 hits");
    ASSERT_NE(searchKwic(*a, "cat"), nullptr);
    ASSERT_EQ(kwicA->kwicViewer()->labelTotalHits->text(), "60");
    ASSERT_NE(searchKwic(*b, "dog"), nullptr);

    {
        UserAnswers answers;
        kwicA->kwicViewer()->paginationController->nextPageButton->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 20000));
        ASSERT_TRUE(waitForIdle(*kwicA));
        EXPECT_EQ(answers.seen.join('\n').toStdString(),
                  std::string("Warning: ") + kKwicHitsReplaced);
        EXPECT_EQ(kwicA->kwicViewer()->shownPageStart(), 1);
    }
    const SavedTables saved = saveTables(*a, "KWIC", dir.filePath("A.zip"));
    EXPECT_EQ(saved.warning.toStdString(), kwic::kKwicTablesReplaced);
    EXPECT_EQ(saved.info.toStdString(), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("A.zip")));

    // B's own save writes its search.
    const SavedTables ofB = saveTables(*b, "KWIC", dir.filePath("B.zip"));
    EXPECT_EQ(ofB.info, "The datatables have been saved");
    EXPECT_TRUE(zipEntry(dir.filePath("B.zip"), "kwic_info.csv").contains("\r\ndog,"));
    EXPECT_EQ(integrityOf(shared), "ok");
    a->clean_close = true;
    b->clean_close = true;
}
