// The KWIC tab on corpora built by the real creator: a search with coloured
// sort columns and KPF values, refusals, pages fetched from the stored
// result, a stop on a target change, document filters, the "AI Search" entry
// with a fake worker, a collocate view, random sets and hostile texts.
#include "kwic_ui_corpora.h"

#include "../../../manager/full_disk.h"
#include "../../../manager/ui/user_answers.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "search/doc_filter_manager.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/engine/searcher_kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_records.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "widgets/pagination_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lexmera;
using namespace lexmera::kwic_ui_test;

namespace {

// Answers like an AI service: one answer (unless empty) and the warnings.
class FakeAiWorker : public QObject
{
    Q_OBJECT
public:
    FakeAiWorker(QString answer, QStringList warnings)
        : m_answer(std::move(answer)), m_warnings(std::move(warnings))
    {
    }
    AIParams received;
    void run()
    {
        for (const QString &w : m_warnings)
            emit signalWarning(w);
        if (!m_answer.isNull())
            emit signalResponse(m_answer);
        emit signalFinished();
    }
signals:
    void signalResponse(const QString &answer);
    void signalWarning(const QString &message);
    void signalFinished();

private:
    QString m_answer;
    QStringList m_warnings;
};

class KwicTabTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        CorpusTexts corpus;
        corpus.texts = {
            {"a.txt", "the cat sat on the mat . the cat ran . a dog sat on the cat .\n"},
            {"b.txt", "the dog saw the cat and the dog ran home .\n"}};
        corpus.metadataCsv = "filename,category\na.txt,alpha\nb.txt,beta\n";
        s_corpus = buildCorpus(s_dir->path(), "animals", corpus);
        QByteArray many;
        for (int i = 0; i < 60; ++i)
            many += "one walk " + QByteArray::number(i) + " two walk home .\n";
        CorpusTexts big;
        big.texts = {{"a&amp;b<i>.txt", many}};
        s_many = buildCorpus(s_dir->path(), "many", big);
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        kwic_settings::module().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        Global::resetToDefaults();
        doc_filter_manager().write([](DocFilterStore &s) { s = DocFilterStore(); });
        SearchToolWidget::setAiWorkerFactory(nullptr);
    }
    void TearDown() override { SetUp(); }

    // A tab on CORPUS with the page size and term set.
    std::unique_ptr<Kwic> tabOn(const QString &corpus, const QString &term,
                                const QString &pageSize = QStringLiteral("100 hits"))
    {
        auto tab = std::make_unique<Kwic>(nullptr);
        tab->setCorpusPath(corpus);
        tab->set_format_and_list_types();
        tab->kwicViewer()->paginationController->comboBoxPageSize->setCurrentText(pageSize);
        tab->kwicController()->comboBoxSearchTerm->setEditText(term);
        return tab;
    }
    // Turns TAB to its next page after its store failed (ANSWERS has seen the
    // one box of that failure): a second box says that the hits were not
    // stored, and the first page stays.
    static void turnToAPageThatWasNotStored(Kwic &tab, const UserAnswers &answers)
    {
        tab.kwicViewer()->paginationController->showNextPage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.seen.size() == 2; }, 10000));
        ASSERT_TRUE(waitForIdle(tab));
        EXPECT_EQ(answers.seen[1],
                  QStringLiteral("Warning: ") + QString::fromLatin1(kKwicHitsNotStored));
        EXPECT_EQ(tab.kwicViewer()->shownPageStart(), 1);
    }
    static QString cell(Kwic &tab, int row, const QString &header)
    {
        KwicTableWidget *t = tab.kwicViewer()->tableWidget;
        QTableWidgetItem *item = t->item(row, t->getHeaders().indexOf(header));
        return item ? item->text() : QString();
    }

    static QTemporaryDir *s_dir;
    static QString s_corpus, s_many;
};

QTemporaryDir *KwicTabTest::s_dir = nullptr;
QString KwicTabTest::s_corpus, KwicTabTest::s_many;

} // namespace

TEST_F(KwicTabTest, SearchShowsColouredSortColumnsAndKpf)
{
    auto tab = tabOn(s_corpus, "cat");
    QSignalSpy times(tab.get(), &ToolWidget::signalTime);
    QSignalSpy statuses(tab.get(), &ToolWidget::signalStatus);
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("4"));
    EXPECT_EQ(tab->get_headers(),
              (QStringList{"File", "KPF", "Left Context", "Hit", "Right Context"}));
    ASSERT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 4);
    EXPECT_FALSE(cell(*tab, 0, "KPF").isEmpty());
    // Level 1 (1R) in red, the hit in the main colour.
    EXPECT_TRUE(cell(*tab, 0, "Right Context").contains("<span style=\"color:#ff0000\">"));
    EXPECT_TRUE(cell(*tab, 0, "Hit").contains("<span style=\"color:#3773ff\">cat"));
    ASSERT_FALSE(times.isEmpty());
    EXPECT_EQ(times.last().at(0).toString(), QString("Time taken (creating KWIC results): "));
    EXPECT_FALSE(statuses.isEmpty());
    EXPECT_TRUE(tab->startButton()->isEnabled());
    ASSERT_TRUE(tab->pagingRecord());
    EXPECT_EQ(tab->pagingRecord()->sort_1, QString("R1"));

    // "No sort" colours no column; "1R", "1R", "2R" give R1 the second
    // level's colour and R2 the third's.
    kwic_settings::Controllers().set("comboBoxSortOption", "No sort");
    EXPECT_TRUE(kwic::sortColumnColors().isEmpty());
    kwic_settings::Controllers().set("comboBoxSortOption", "Custom");
    kwic_settings::Controllers().set("comboBoxSort2", "1R");
    kwic_settings::Controllers().set("comboBoxSort3", "2R");
    kwic_settings::Controllers().set("comboBoxSort1", "1R");
    const auto colors = kwic::sortColumnColors();
    EXPECT_EQ(colors.value("R1"), QString("#00bb00"));
    EXPECT_EQ(colors.value("R2"), QString("#c11ac1"));
    Global::Direction().set("radioButtonLTR", false);
    EXPECT_EQ(kwic::swap_label("1R", kwic::rightToLeft()), QString("L1"));
    EXPECT_EQ(kwic::swap_label("C", kwic::rightToLeft()), QString("R0"));
    EXPECT_EQ(kwic::swap_label("500 random hits", false), QString("500"));
}

TEST_F(KwicTabTest, RefusalsLeaveTheShownResult)
{
    UserAnswers answers;
    auto tab = tabOn(s_corpus, "cat");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    struct Case
    {
        QString corpus, term, message;
    };
    const QVector<Case> cases = {
        {"", "cat", "No corpus has been loaded."},
        {s_corpus, "   ", "No search term has been entered."},
        {s_corpus, "the cat sat on the mat . the cat ran . a dog",
         "The number of search terms exceeds the span size setting."},
    };
    for (const Case &c : cases) {
        tab->corpus_path = c.corpus;
        tab->kwicController()->comboBoxSearchTerm->setEditText(c.term);
        tab->findHits();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count(c.message) == 1; }, 5000))
            << c.message.toStdString();
        EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 4);
    }
    // Full Regex has no span test.
    tab->corpus_path = s_corpus;
    // A second start while a run goes on is refused; the run goes on.
    tab->kwicController()->comboBoxSearchTerm->setEditText("the");
    tab->findHits();
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(answers.count("Wait for the previous action to finish."), 1);
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("7"));
}

TEST_F(KwicTabTest, PagesAreFetchedFromTheStoredResult)
{
    auto tab = tabOn(s_many, "walk", "50 hits");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("120"));
    EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 50);
    QSignalSpy times(tab.get(), &ToolWidget::signalTime);
    tab->kwicViewer()->paginationController->showNextPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->kwicViewer()->shownPageStart() == 51; }, 10000));
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->paginationController->hitsLabelText(),
              QString("51 to 100 of 120 hits"));
    EXPECT_EQ(times.last().at(0).toString(), QString("Time taken (creating KWIC results): "));
    EXPECT_LT(times.last().at(1).toDouble(), 10.0);

    // A page asked for while a run goes on is skipped and the bar goes back.
    tab->findHits();
    tab->fetchPage(101, 50);
    EXPECT_EQ(tab->kwicViewer()->paginationController->getCurrentPageRow(),
              tab->kwicViewer()->shownPageStart());
    ASSERT_TRUE(waitForIdle(*tab));

    // Every stored hit of the document goes to File View with the clicked one.
    QSignalSpy jumps(tab.get(), qOverload<const JumpValues &>(&ToolWidget::doubleClickAction));
    tab->kwicViewer()->getRowData(0, 0);
    ASSERT_EQ(jumps.count(), 1);
    const JumpValues jump = jumps[0][0].value<JumpValues>();
    EXPECT_EQ(jump.hits.size(), 120);
    EXPECT_GE(jump.position, 0);
}

// A result whose stored hits another tab's search has replaced must not page
// through that search's result, and the page turn names the cause.
TEST_F(KwicTabTest, PagesOfAResultThatAnotherTabReplacedAreRefused)
{
    UserAnswers answers;
    auto tab = tabOn(s_many, "walk", "50 hits");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("120"));
    // What the corpus now holds is another search's result.
    auto other = tabOn(s_many, "home", "50 hits");
    other->findHits();
    ASSERT_TRUE(waitForIdle(*other));

    tab->kwicViewer()->paginationController->showNextPage();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->shownPageStart(), 1);
    EXPECT_EQ(tab->kwicViewer()->paginationController->getCurrentPageRow(), 1);
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("120"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 5000));
    EXPECT_EQ(answers.seen[0],
              QString("Warning: The hits of this search were replaced by another search of this "
                      "corpus, so its other pages cannot be shown. Run the search again."));
    // Later page turns stay on the shown page and ask nothing.
    tab->kwicViewer()->paginationController->showNextPage();
    EXPECT_EQ(tab->kwicViewer()->paginationController->getCurrentPageRow(), 1);
    QTest::qWait(100);
    EXPECT_EQ(answers.seen.size(), 1);
}

// A search shows its total as soon as the worker knows it, then its first
// page, while it is still storing its hits; a page asked for meanwhile is
// fetched once they are stored. Another connection that keeps reading the
// corpus holds the storing search at its commit for as long as it reads.
TEST_F(KwicTabTest, TotalAndFirstPageComeBeforeTheHitsAreStored)
{
    auto tab = tabOn(s_many, "walk", "50 hits");
    tab->findHits(); // the first search makes the search indexes
    ASSERT_TRUE(waitForIdle(*tab));

    auto reader = connect_with_busy_timeout(s_many, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                            SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(reader->exec("BEGIN").ok());
    ASSERT_TRUE(reader->scalar("SELECT count(*) FROM docs").ok());

    tab->findHits();
    auto *worker = qobject_cast<SearcherKwic *>(tab->obj.data());
    ASSERT_TRUE(worker);
    QString totalAtCount;
    int rowsAtCount = -1;
    // Connected after the tab's own receiver: sees what the tab made of it.
    QObject::connect(worker, &SearcherKwic::signalHitCount, tab.get(), [&](qint64 count) {
        EXPECT_EQ(count, 120);
        totalAtCount = tab->kwicViewer()->labelTotalHits->text();
        rowsAtCount = tab->kwicViewer()->tableWidget->rowCount();
    });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tab->kwicViewer()->tableWidget->rowCount() == 50; }, 10000));
    EXPECT_EQ(totalAtCount, QString("120"));
    EXPECT_EQ(rowsAtCount, 0);
    EXPECT_TRUE(tab->isSearchRunning()); // still storing
    EXPECT_FALSE(tab->startButton()->isEnabled());

    tab->kwicViewer()->paginationController->showNextPage();
    EXPECT_EQ(tab->kwicViewer()->paginationController->getCurrentPageRow(), 51);
    EXPECT_EQ(tab->kwicViewer()->shownPageStart(), 1);
    ASSERT_TRUE(reader->exec("COMMIT").ok());

    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->kwicViewer()->shownPageStart() == 51; }, 10000));
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->paginationController->hitsLabelText(),
              QString("51 to 100 of 120 hits"));
    EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 50);
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("120"));
}

// A search whose first page is out but whose hits cannot be stored, the
// corpus staying busy past the busy timeout, says so with the wait it really
// had, and later pages of it are refused in words, not with the database's
// "no such table".
TEST_F(KwicTabTest, AStoreThatStaysBusyIsToldAndItsPagesAreRefused)
{
    UserAnswers answers;
    auto tab = tabOn(s_many, "walk", "50 hits");
    tab->findHits(); // the search indexes, and a result of 120 hits
    ASSERT_TRUE(waitForIdle(*tab));

    // Another writer keeps the corpus until the search has given up.
    auto writer = connect_with_busy_timeout(s_many);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE").ok());
    tab->kwicController()->comboBoxSearchTerm->setEditText("home");
    tab->findHits();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 30000));
    ASSERT_TRUE(writer->exec("ROLLBACK").ok());
    ASSERT_TRUE(waitForIdle(*tab));

    const QString prefix = QStringLiteral("Warning: ") + QString::fromLatin1(kKwicHitsNotStored) +
                           "\n\nKWIC could not complete this task because the corpus database "
                           "is busy.\n\nAnother tool is currently writing to this corpus. SQLite "
                           "waited for up to ";
    ASSERT_TRUE(answers.seen[0].startsWith(prefix)) << answers.seen[0].toStdString();
    bool number = false;
    const double waited = answers.seen[0].mid(prefix.size()).section(' ', 0, 0).toDouble(&number);
    EXPECT_TRUE(number);
    EXPECT_GE(waited, DEFAULT_DB_LOCK_TIMEOUT_SECONDS);
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("60"));
    EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 50);

    ASSERT_NO_FATAL_FAILURE(turnToAPageThatWasNotStored(*tab, answers));
    EXPECT_EQ(tab->kwicViewer()->paginationController->getCurrentPageRow(), 1);
    EXPECT_EQ(writer->scalar("PRAGMA integrity_check")->toString(), QString("ok"));
}

// On a full disk a search shows its first page but cannot store its hits,
// nor drop the last result. That result has the same total as the new one,
// yet a page turn does not show it as the new search's second page: the
// stored result is not the shown search's, by its run id.
TEST_F(KwicTabTest, OnAFullDiskAnEqualTotalIsNotTakenForTheShownSearch)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    QTemporaryDir dir;
    CorpusTexts content;
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += "one alpha walk two beta home .\n";
    content.texts = {{"a.txt", text}};
    const QString built = buildCorpus(dir.path(), "equal", content);
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(mountSmallDisk(disk, int(QFileInfo(built).size() / 1024) + 512));
    const QString corpus = disk + "/equal.db";
    ASSERT_TRUE(QFile::copy(built, corpus));

    UserAnswers answers;
    auto tab = tabOn(corpus, "alpha", "50 hits");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("60"));
    ASSERT_TRUE(answers.seen.isEmpty()) << answers.seen.join('\n').toStdString();

    fillSmallDisk(disk);
    tab->kwicController()->comboBoxSearchTerm->setEditText("beta");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 10000));
    EXPECT_EQ(answers.seen[0], QStringLiteral("Warning: ") +
                                   QString::fromLatin1(kKwicHitsNotStored) +
                                   "\n\ndatabase or disk is full");
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("60"));
    EXPECT_TRUE(cell(*tab, 0, "Hit").contains("beta"));

    ASSERT_NO_FATAL_FAILURE(turnToAPageThatWasNotStored(*tab, answers));
    EXPECT_TRUE(cell(*tab, 0, "Hit").contains("beta"));

    tab.reset();
    ASSERT_TRUE(QFile::remove(disk + "/filler"));
    {
        auto db = connect_with_busy_timeout(corpus);
        ASSERT_TRUE(db.ok());
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), QString("ok"));
    }
    ::umount(QFile::encodeName(disk).constData());
}

TEST_F(KwicTabTest, TargetChangeStopsTheRunAndDropsItsResult)
{
    auto tab = tabOn(s_many, "walk");
    tab->findHits();
    ASSERT_TRUE(tab->isSearchRunning());
    tab->setCorpusPath(s_corpus);
    tab->set_format_and_list_types();
    tab->clear_tool();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 0);
    EXPECT_FALSE(tab->results);
    EXPECT_FALSE(tab->pagingRecord());
    // A page request now has no stored result to read.
    tab->fetchPage(1, 100);
    EXPECT_FALSE(tab->isSearchRunning());
}

TEST_F(KwicTabTest, DocumentFilterRestrictsHitsAndSwitchedOffSqlTermsStayOff)
{
    doc_filter_manager().write([](DocFilterStore &s) {
        s.set_filter(s_corpus, {{"category", {"beta"}}}, kDocFilterRoleTarget);
    });
    // A typed SQL term for the other document, with its group off.
    dialog_adv_search_settings::Controllers().set(
        "listWidgetSearchSQL", QStringList{"[\"docs\", \"doc_file_name = 'a.txt'\", \"doc_id\"]"});
    auto tab = tabOn(s_corpus, "cat");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("1"));
    EXPECT_EQ(cell(*tab, 0, "File"), QString("b.txt"));
}

TEST_F(KwicTabTest, AiSearchFoldsTheAnswerMergesWarningsAndSearches)
{
    UserAnswers answers;
    AIParams sent;
    SearchToolWidget::setAiWorkerFactory(
        [&](const AIParams &params, SearchToolWidget *tab, QThread *thread) -> QObject * {
            sent = params;
            auto *w = new FakeAiWorker(" cat \n\n  dog ",
                                       {"Model not found.",
                                        "The request could not be completed. Please try again.",
                                        "Model not found.", "   "});
            SearchToolWidget::attachAiWorker(w, tab, thread);
            return w;
        });
    auto tab = tabOn(s_corpus, "  small pets  ");
    tab->kwicController()->checkBoxAISearch->setChecked(true);
    tab->kwicController()->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->results.has_value(); }, 20000));
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(sent.messages.size(), 2);
    EXPECT_EQ(sent.messages[1].content, QString("small pets"));
    EXPECT_FALSE(sent.streamResponse);
    EXPECT_EQ(tab->kwicController()->comboBoxSearchTerm->currentText(), QString("cat | dog"));
    EXPECT_FALSE(tab->kwicController()->checkBoxAISearch->isChecked());
    EXPECT_FALSE(kwic_settings::Controllers().toBool("checkBoxAISearch"));
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.seen.size() == 1; }, 5000));
    EXPECT_EQ(answers.seen.first(), QString("Warning: Model not found."));

    EXPECT_EQ(
        SearchToolWidget::combineAiWarnings(
            {"The request could not be completed. Please try again."}, tab->aiGenericFailure()),
        QString("The request could not be completed. Please try again."));
    EXPECT_EQ(SearchToolWidget::combineAiWarnings({"a", "b", "a"}), QString("a\n\nb"));
    EXPECT_EQ(SearchToolWidget::combineAiWarnings({"a ", "\na", " ", "b"}), QString("a\n\nb"));
}

TEST_F(KwicTabTest, CollocateViewRandomSetsAndHostileTexts)
{
    kwic_settings::Preferences().set("labelLevelColor1", "red\" onmouseover=\"x");
    auto tab = tabOn(s_many, "walk");
    tab->kwicController()
        ->findChild<QComboBox *>("comboBoxRandomSetSize")
        ->setCurrentText("10 random hits");
    EXPECT_TRUE(tab->kwicViewer()->paginationController->isHidden());
    EXPECT_EQ(tab->kwicViewer()->paginationController->getPageSizeAsInteger(), 10);
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 10);
    // A malformed colour falls back; the file name is shown and saved as stored.
    EXPECT_TRUE(cell(*tab, 0, "Right Context").contains("<span style=\"color:#ff0000\">"));
    EXPECT_EQ(cell(*tab, 0, "File"), QString("a&amp;b<i>.txt"));
    EXPECT_TRUE(tab->save_contents()->text.contains("\na&amp;b<i>.txt\t"));

    // Two alternatives draw a set each: the page bar comes back for the rest.
    tab->kwicController()->comboBoxSearchTerm->setEditText("walk|home");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString("20"));
    EXPECT_FALSE(tab->kwicViewer()->paginationController->isHidden());

    tab->kwicController()
        ->findChild<QComboBox *>("comboBoxRandomSetSize")
        ->setCurrentText("All hits");
    tab->findHitsForCollocateTool("walk", "3,4,10");
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), 3);
    EXPECT_FALSE(tab->kwicViewer()->server_paged);
}

// A "+" is filled by any token, and one after the last word also by none
// past the end of the document: the counts of the memory fill ("mat +"), the
// SQL fill ("+ +", no word to start from) and a random set, and the row of a
// hit at a document's last word, whose empty slot shows as nothing.
TEST_F(KwicTabTest, TrailingWildcardMatchesAtADocumentsLastWord)
{
    QTemporaryDir dir;
    CorpusTexts content;
    content.texts = {{"a.txt", "the cat sat"}, {"b.txt", "a dog sat on the mat"}};
    const QString corpus = buildCorpus(dir.path(), "ends", content);
    struct Case
    {
        const char *term;
        const char *set;
        int hits;
    };
    const Case cases[] = {
        {"mat +", "All hits", 1},   {"sat +", "All hits", 2},     {"the + +", "All hits", 2},
        {"+ +", "All hits", 9},     {"+ + +", "All hits", 9},     {"sat +", "10 random hits", 2},
        {"+ mat +", "All hits", 1}, {"+ +", "10 random hits", 9},
    };
    const auto plain = [](QString html) {
        return html.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.term) + ", " + c.set);
        auto tab = tabOn(corpus, c.term);
        tab->kwicController()
            ->findChild<QComboBox *>("comboBoxRandomSetSize")
            ->setCurrentText(c.set);
        tab->findHits();
        ASSERT_TRUE(waitForIdle(*tab));
        EXPECT_EQ(tab->kwicViewer()->labelTotalHits->text(), QString::number(c.hits));
        EXPECT_EQ(tab->kwicViewer()->tableWidget->rowCount(), c.hits);
        if (QLatin1String(c.term) == QLatin1String("mat +")) {
            EXPECT_EQ(cell(*tab, 0, "File"), QString("b.txt"));
            EXPECT_EQ(plain(cell(*tab, 0, "Left Context")), QString("a dog sat on the"));
            EXPECT_EQ(plain(cell(*tab, 0, "Hit")), QString("mat"));
            EXPECT_EQ(plain(cell(*tab, 0, "Right Context")), QString());
        }
    }
}

#include "kwic_tab_test.moc"
