// A new user's road through the corpus roles and the corpus panes of the real
// main window, with the real resource tree and a fresh per-user folder: Tar
// and Ref in the corpus library reach the tools and fill the panes, the File
// menu swaps them, an older corpus is upgraded on offer (or declined), the
// library's marks follow the roles the tools hold, the metadata filter of a
// pane follows its corpus through a swap, a word-list target leaves only the
// Word and Keyword tabs; a corpus that another program replaces or keeps
// locked is named busy and never loaded without its hold; settings survive a
// restart, are imported and restored, and closing asks first and is refused
// during an upgrade.
#include "app/main_window.h"

#include "../manager/killed_replacement.h"
#include "../manager/ui/user_answers.h"
#include "../search/ui/pane_test_corpora.h"
#include "../test_files.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/tables/list_types.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "older_corpus.h"
#include "search/doc_filter_manager.h"
#include "search/ui/choice_widgets.h"
#include "search/ui/corpus_list_viewer.h"
#include "search/ui/corpus_metadata_dialog.h"
#include "tab_window_kit.h"
#include "tools/keyword/ui/keywordlist.h"
#include "widgets/web_grip_splitter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The corpus manager is a modal window itself: it stays open; any other
// dialog goes to ON_DIALOG, or is rejected.
void keepManagerOpen(UserAnswers &answers, std::function<void(QDialog *)> onDialog = {})
{
    answers.onDialog = [onDialog](QDialog *dialog) {
        if (qobject_cast<WidgetCorpusManager *>(dialog))
            return;
        if (onDialog)
            onDialog(dialog);
        else
            QTimer::singleShot(0, dialog, &QDialog::reject);
    };
}

// The target pane's share of the corpus splitter (the sizes are scaled to
// the splitter's height and bounded by the panes' minimum heights).
double targetShare(const MainWindow &window)
{
    const QList<int> sizes = window.splitterCorporaView->sizes();
    return double(sizes[0]) / (sizes[0] + sizes[1]);
}

DocFilter storedFilter(const QString &path, const QString &role)
{
    return doc_filter_manager().read(
        [&](const DocFilterStore &s) { return s.get_filter(path, role, false); });
}

class RoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        doc_filter_manager().write([](DocFilterStore &s) { s = DocFilterStore(); });
        ASSERT_TRUE(dir.isValid());
        start();
        userFolder = userCorpusFolder(*window);
    }
    void TearDown() override
    {
        closeMainWindow(window);
        doc_filter_manager().write([](DocFilterStore &s) { s = DocFilterStore(); });
        Global::resetToDefaults();
    }

    // A main window on the real resource tree and this test's per-user folder.
    void start()
    {
        window = showMainWindowOnBundledResources(dir, QSize(1280, 900));
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents(); // the settings step of the first turn
    }

    // Builds NAME.db from TEXTS (and META) and puts it into the user library.
    QString corpus(const QString &name, const QMap<QString, QByteArray> &texts,
                   const QByteArray &meta = QByteArray())
    {
        const QString built = buildTextCorpus(dir.filePath("build"), name, texts, meta);
        const QString path = userFolder + "/" + name + ".db";
        EXPECT_TRUE(QFile::copy(built, path));
        return path;
    }
    QString wordListCorpus(const QString &name)
    {
        const QString built = buildWordListCorpus(dir.filePath("build"), name);
        const QString path = userFolder + "/" + name + ".db";
        EXPECT_TRUE(QFile::copy(built, path));
        return path;
    }

    // The library as the user sees it after opening the corpus manager.
    TreeWidgetLibrary *library()
    {
        window->corpusManager->_ensure_library_tree_loaded();
        auto *page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        return page ? page->tree_widget : nullptr;
    }
    WidgetTogglePushButton *roleButton(const QString &fileName, const QString &role)
    {
        QTreeWidgetItem *row = library()->rowForTreePath("user/" + fileName);
        EXPECT_NE(row, nullptr) << fileName.toStdString();
        return row ? library()->actionCell(row)->control<WidgetTogglePushButton>(role) : nullptr;
    }
    void click(const QString &fileName, const QString &role)
    {
        QTest::mouseClick(roleButton(fileName, role), Qt::LeftButton);
    }
    // "Tar+Ref" marks of a row, such as "10" for Tar only.
    std::string marks(const QString &fileName)
    {
        return std::string(roleButton(fileName, "Tar")->is_on() ? "1" : "0") +
               (roleButton(fileName, "Ref")->is_on() ? "1" : "0");
    }

    ToolWidget *tool(const QString &label) { return window->tools.value(label); }
    Keywordlist *keyword() { return qobject_cast<Keywordlist *>(tool("Keyword")); }

    QTemporaryDir dir;
    QString userFolder;
    std::unique_ptr<MainWindow> window;
};

const QMap<QString, QByteArray> kTexts = {{"a.txt", "The cat sat."}, {"b.txt", "A dog ran far."}};

TEST_F(RoadTest, RolesFromTheLibraryReachToolsAndPanesAndSwap)
{
    const QString alpha = corpus("alpha", kTexts);
    const QString beta = corpus("beta", {{"c.txt", "Birds sing."}});
    window->actionOpen_CorpusManager->trigger();

    click("alpha.db", "Tar");
    EXPECT_EQ(window->tar_corpus_path, alpha);
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "alpha");
    EXPECT_EQ(window->tarCorpusViewer->labelRange->text(), "2");
    EXPECT_EQ(window->tarCorpusViewer->labelTokens->text(), "7");
    EXPECT_EQ(listedFiles(*window->tarCorpusViewer), QStringList({"a.txt", "b.txt"}));
    EXPECT_GT(targetShare(*window), 0.6);
    // Every tab takes the target; the chat tab keeps no corpus of its own.
    for (const QString &label : MainWindow::toolLabels()) {
        if (label != "Keyword" && label != "ChatAI") {
            EXPECT_EQ(tool(label)->corpus_path, alpha) << label.toStdString();
        }
    }
    EXPECT_EQ(keyword()->tarcorpus_path, alpha);
    EXPECT_EQ(keyword()->refcorpus_path, "");
    EXPECT_EQ(Global::Tags().toStringList("comboBoxListTypes"), listTypesForIndexerType("type"));

    click("beta.db", "Ref");
    EXPECT_EQ(keyword()->tarcorpus_path, alpha);
    EXPECT_EQ(keyword()->refcorpus_path, beta);
    EXPECT_EQ(tool("KWIC")->corpusPaths(), QStringList{alpha})
        << "only Keyword takes the reference";
    EXPECT_EQ(window->refCorpusViewer->labelName->text(), "beta");
    EXPECT_NEAR(targetShare(*window), 0.5, 0.02);

    window->actionSwap->trigger();
    EXPECT_EQ(window->tar_corpus_path, beta);
    EXPECT_EQ(window->ref_corpus_path, alpha);
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "beta");
    EXPECT_EQ(window->refCorpusViewer->labelName->text(), "alpha");
    EXPECT_EQ(keyword()->tarcorpus_path, beta);
    EXPECT_EQ(keyword()->refcorpus_path, alpha);
    EXPECT_EQ(tool("Word")->corpus_path, beta);
    EXPECT_EQ(marks("beta.db"), "10") << "the library swapped its marks too";
    EXPECT_EQ(marks("alpha.db"), "01");
    window->corpusManager->accept();
}

TEST_F(RoadTest, AnOlderCorpusIsUpgradedOnOfferAndTheMarksFollowTheHeldRoles)
{
    const QString alpha = corpus("alpha", kTexts);
    corpus("beta", {{"c.txt", "Birds sing."}});
    const QString older = makeOlderCorpus(corpus("older", kTexts));
    const QString declined = makeOlderCorpus(corpus("declined", kTexts));
    window->actionOpen_CorpusManager->trigger();
    click("alpha.db", "Tar");

    {
        UserAnswers answers({"Update Database", "OK"});
        keepManagerOpen(answers);
        click("older.db", "Tar");
        ASSERT_TRUE(window->corpus_upgrade_in_progress);
        EXPECT_EQ(answers.count("Update Corpus Database: The selected target corpus \"older.db\" "
                                "uses an older Lexmera database format."),
                  1);
        // The tools keep the previous target, and so do the library's marks.
        EXPECT_EQ(window->tar_corpus_path, alpha);
        EXPECT_EQ(tool("KWIC")->corpus_path, alpha);
        EXPECT_EQ(marks("alpha.db"), "10");
        EXPECT_EQ(marks("older.db"), "00");
        EXPECT_FALSE(window->corpusManager->isEnabled());

        // A corpus offered as reference meanwhile (a build that ends) is dropped.
        library()->set_selected_role_with_path("user", "beta.db", "Ref");
        EXPECT_EQ(window->statusWidget->text(),
                  "Please wait for the corpus database upgrade to finish.");
        EXPECT_EQ(marks("beta.db"), "00");

        EXPECT_FALSE(window->close());
        ASSERT_TRUE(window->lastWarningBox());
        EXPECT_EQ(window->lastWarningBox()->text(),
                  "Please wait for the corpus database upgrade to finish before closing Lexmera.");
        EXPECT_TRUE(window->isVisible());

        ASSERT_TRUE(QTest::qWaitFor([&] { return window->tar_corpus_path == older; }, 60000));
        ASSERT_EQ(answers.count("Corpus Database Updated: "), 1)
            << answers.seen.join("\n").toStdString();
        const QString done = answers.seen.filter("Corpus Database Updated: ").first();
        const QString backup = done.section('\n', 3);
        EXPECT_TRUE(QFileInfo::exists(backup)) << done.toStdString();
        EXPECT_TRUE(window->corpusManager->isEnabled());
    }
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "older");
    EXPECT_EQ(listedFiles(*window->tarCorpusViewer), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(tool("KWIC")->corpus_path, older);
    EXPECT_EQ(window->ref_corpus_path, "");
    EXPECT_EQ(marks("older.db"), "10");
    EXPECT_EQ(marks("alpha.db"), "00");

    {
        UserAnswers answers({"Cancel"});
        keepManagerOpen(answers);
        click("declined.db", "Tar");
        EXPECT_EQ(answers.count("Update Corpus Database: "), 1);
    }
    EXPECT_FALSE(window->corpus_upgrade_in_progress);
    EXPECT_EQ(window->tar_corpus_path, older) << "the target of before stays";
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "older");
    EXPECT_EQ(tool("KWIC")->corpus_path, older);
    EXPECT_EQ(marks("declined.db"), "00") << "no mark for a role the tools do not have";
    EXPECT_EQ(marks("older.db"), "10");
    EXPECT_EQ(QDir(userFolder).entryList({"declined*"}, QDir::Files), QStringList{"declined.db"})
        << "a declined offer leaves no backup";
    window->corpusManager->accept();
}

// A damaged corpus in the library (a text named x.db, a truncated file)
// picked as target or reference is reported, and the corpora that held the
// roles keep them, in the tools, the panes and the library's marks.
TEST_F(RoadTest, ADamagedCorpusPickedForARoleKeepsThePreviousHolder)
{
    const QString alpha = corpus("alpha", kTexts);
    const QString beta = corpus("beta", {{"c.txt", "Birds sing."}});
    writeTestFile(userFolder + "/x.db", "just nineteen bytes");
    {
        QFile whole(corpus("whole", kTexts));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        writeTestFile(userFolder + "/truncated.db", whole.read(whole.size() / 2));
    }
    window->actionOpen_CorpusManager->trigger();
    click("alpha.db", "Tar");
    click("beta.db", "Ref");

    for (const QString &bad : {QString("x.db"), QString("truncated.db")}) {
        for (const QString &role : {QString("Tar"), QString("Ref")}) {
            SCOPED_TRACE((bad + " " + role).toStdString());
            click(bad, role);
            ASSERT_TRUE(window->lastWarningBox());
            EXPECT_TRUE(window->lastWarningBox()->text().startsWith(
                QString("The selected %1 corpus \"%2\" could not be loaded.\nReason: ")
                    .arg(role == "Tar" ? "target" : "reference", bad)))
                << window->lastWarningBox()->text().toStdString();
            window->lastWarningBox()->close();
            EXPECT_EQ(window->tar_corpus_path, alpha);
            EXPECT_EQ(window->ref_corpus_path, beta);
            EXPECT_EQ(tool("KWIC")->corpus_path, alpha);
            EXPECT_EQ(keyword()->refcorpus_path, beta);
            EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "alpha");
            EXPECT_EQ(window->refCorpusViewer->labelName->text(), "beta");
            EXPECT_EQ(marks("alpha.db"), "10");
            EXPECT_EQ(marks("beta.db"), "01");
            EXPECT_EQ(marks(bad), "00");
        }
    }
    window->corpusManager->accept();
}

// How long another program's replacement keeps its locks below: longer than
// a pick waits for it (twice the busy timeout), and shorter than that wait
// and the read's own waits after it, within which a pick that gave up its
// wait went on to load the new file without holding it.
constexpr int kReplacementHoldMs = int(2000 * DEFAULT_DB_LOCK_TIMEOUT_SECONDS) + 2500;

// A Target pick while another running program replaces the corpus: the pick
// either waits the replacement out and holds the new file, or says in words
// that the corpus is busy, and a pick after the replacement reads the new
// file; the target held then keeps a third program's Save off it.
TEST_F(RoadTest, APickDuringAnotherProgramsReplacementHoldsTheNewFileOrSaysItIsBusy)
{
    const QString story = corpus("story", kTexts);
    const QString alpha = corpus("alpha", kTexts);
    const QString birds =
        buildTextCorpus(dir.filePath("replacement"), "birds", {{"c.txt", "Birds sing."}});
    window->actionOpen_CorpusManager->trigger();

    ReplacementChild replacing({"replace", birds, story, QString::number(kReplacementHoldMs)});
    ASSERT_TRUE(replacing.startUntilReady());
    click("story.db", "Tar");
    if (window->tar_corpus_path.isEmpty()) {
        ASSERT_TRUE(window->lastWarningBox());
        EXPECT_EQ(window->lastWarningBox()->text(),
                  "The selected target corpus \"story.db\" could not be loaded.\nReason: The "
                  "corpus database is busy. Another running Lexmera is replacing this corpus, "
                  "or another program holds a lock on its file. Lexmera waited for 10.0 seconds "
                  "before giving up. Please wait and try again.");
        window->lastWarningBox()->close();
        EXPECT_EQ(marks("story.db"), "00");
        EXPECT_EQ(tool("KWIC")->corpus_path, "");
        ASSERT_TRUE(!replacing.running() || replacing.waitForEnd(kChildWaitMsecs));
        click("story.db", "Tar");
    }
    ASSERT_TRUE(!replacing.running() || replacing.waitForEnd(kChildWaitMsecs));
    EXPECT_EQ(replacing.output().toStdString(), "ready\nended: ok\n");
    ASSERT_EQ(window->tar_corpus_path, story);
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "birds") << "the new file is read";
    EXPECT_EQ(listedFiles(*window->tarCorpusViewer), QStringList{"c.txt"});
    EXPECT_EQ(marks("story.db"), "10");

    ReplacementChild saving({"save", alpha, story});
    ASSERT_TRUE(saving.start());
    ASSERT_TRUE(saving.waitForEnd(kChildWaitMsecs));
    EXPECT_EQ(saving.output().toStdString(),
              "ended: The corpus \"story.db\" is the target or reference corpus of another running "
              "Lexmera and cannot be replaced. Choose another corpus for that role in that "
              "program first.\n");
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "birds");
    window->corpusManager->accept();
}

// A Ref pick of a corpus that another program keeps locked beyond the busy
// timeout: the warning says the corpus is busy in words, the roles of before
// stay, and once the lock is gone the pick loads it.
TEST_F(RoadTest, APickOfACorpusThatAnotherProgramKeepsLockedSaysItIsBusy)
{
    const QString alpha = corpus("alpha", kTexts);
    const QString beta = corpus("beta", {{"c.txt", "Birds sing."}});
    const QString story = corpus("story", kTexts);
    window->actionOpen_CorpusManager->trigger();
    click("alpha.db", "Tar");
    click("beta.db", "Ref");

    CorpusLockHolder holder(story);
    ASSERT_TRUE(holder.start());
    click("story.db", "Ref");
    ASSERT_TRUE(window->lastWarningBox());
    const QString warning = window->lastWarningBox()->text();
    EXPECT_TRUE(QRegularExpression(
                    "^The selected reference corpus \"story\\.db\" could not be loaded\\.\n"
                    "Reason: The corpus database is busy\\. Another tool is currently writing to "
                    "this corpus\\. SQLite waited for up to [0-9]+\\.[0-9] seconds before giving "
                    "up\\. Please wait and try again\\.$")
                    .match(warning)
                    .hasMatch())
        << warning.toStdString();
    window->lastWarningBox()->close();
    EXPECT_EQ(window->tar_corpus_path, alpha);
    EXPECT_EQ(window->ref_corpus_path, beta);
    EXPECT_EQ(keyword()->refcorpus_path, beta);
    EXPECT_EQ(marks("beta.db"), "01");
    EXPECT_EQ(marks("story.db"), "00");

    ASSERT_TRUE(holder.release());
    click("story.db", "Ref");
    EXPECT_EQ(window->ref_corpus_path, story);
    EXPECT_EQ(window->refCorpusViewer->labelName->text(), "story");
    window->corpusManager->accept();
}

TEST_F(RoadTest, APaneFilterFollowsItsCorpusAndAWordListLeavesWordAndKeyword)
{
    const QString meta = corpus(
        "meta",
        {{"a.txt", "one two"}, {"b.txt", "three"}, {"c.txt", "four five six"}, {"d.txt", "seven"}},
        "filename,genre,region\n"
        "a.txt,news,north\n"
        "b.txt,fiction,south\n"
        "c.txt,news,south\n");
    const QString other = corpus("other", {{"x.txt", "eight nine"}});
    wordListCorpus("words");
    window->actionOpen_CorpusManager->trigger();

    // As the library sends it: the role change with the corpus's entry.
    click("meta.db", "Tar");
    CorpusListViewer *target = window->tarCorpusViewer;
    EXPECT_EQ(target->labelName->text(), "meta");
    EXPECT_EQ(target->labelRange->text(), "4");
    EXPECT_EQ(target->labelTokens->text(), "7");
    EXPECT_EQ(listedFiles(*target), QStringList({"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_GT(targetShare(*window), 0.6) << "575 and 175";
    click("other.db", "Ref");
    EXPECT_NEAR(targetShare(*window), 0.5, 0.02);

    // "Show", tick "news", wait for the debounce, close.
    bool stored = false;
    UserAnswers answers;
    keepManagerOpen(answers, [&](QDialog *dialog) {
        auto *filter = qobject_cast<CorpusMetadataDialog *>(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->windowTitle(), "Corpus Metadata");
        for (const auto &list : filter->lists) {
            if (list.first == "genre")
                list.second->option_cb("news")->click();
        }
        stored = QTest::qWaitFor([&] { return !storedFilter(meta, "target").empty(); }, 5000);
        filter->pushButtonClose->click();
    });
    QTest::mouseClick(target->pushButtonShowMetadata, Qt::LeftButton);
    ASSERT_TRUE(stored);
    EXPECT_EQ(storedFilter(meta, "target"), DocFilter({{"genre", {"news"}}}));
    EXPECT_EQ(listedFiles(*target), QStringList({"a.txt", "c.txt"}));
    EXPECT_EQ(target->labelRange->text(), "2");
    EXPECT_EQ(target->labelTokens->text(), "5");
    EXPECT_EQ(target->filterBadgeText(), "Filters (1): news");

    window->actionSwap->trigger();
    CorpusListViewer *reference = window->refCorpusViewer;
    EXPECT_EQ(reference->corpus_path, meta);
    EXPECT_EQ(listedFiles(*reference), QStringList({"a.txt", "c.txt"}));
    EXPECT_EQ(reference->filterBadgeText(), "Filters (1): news");
    EXPECT_EQ(storedFilter(meta, "reference"), DocFilter({{"genre", {"news"}}}));
    EXPECT_TRUE(storedFilter(meta, "target").empty());
    EXPECT_EQ(target->corpus_path, other);
    EXPECT_EQ(target->filterBadgeText(), "No metadata filter");

    click("words.db", "Tar");
    EXPECT_EQ(listedFiles(*target), QStringList{"Word list only"});
    QStringList enabled;
    for (int i = 0; i < window->tabWidgetTools->count(); ++i) {
        if (window->tabWidgetTools->isTabEnabled(i))
            enabled << window->tabWidgetTools->tabText(i);
    }
    EXPECT_EQ(enabled, QStringList({"Word", "Keyword"}));
    EXPECT_LT(targetShare(*window), 0.4) << "175 and 575: only the reference lists documents";

    click("other.db", "Tar"); // a corpus of texts enables every tab again
    for (int i = 0; i < window->tabWidgetTools->count(); ++i)
        EXPECT_TRUE(window->tabWidgetTools->isTabEnabled(i)) << i;
    window->corpusManager->accept();
}

TEST_F(RoadTest, SettingsSurviveARestartAndAreImportedAndRestored)
{
    Global::Restore().set("radioButtonRestoreYes", true);
    Global::Files().set("radioButtonFullPath", true);
    Global::General().set("confirmClose", true);
    const QString custom =
        window->getBaseNames.get_application_support_path("custom_settings.ini").value();
    {
        UserAnswers no({"No"});
        EXPECT_FALSE(window->close());
        EXPECT_EQ(no.count(": Are you sure you want to exit?"), 1);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(custom)) << "No saves nothing";
    {
        UserAnswers yes({"Yes", "OK"});
        EXPECT_TRUE(window->close());
        EXPECT_EQ(yes.count("Information: The settings have been saved."), 1)
            << yes.seen.join("\n").toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(custom));
    window.reset();

    Global::resetToDefaults();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->lastInfoBox() != nullptr; }, 10000));
    EXPECT_EQ(window->lastInfoBox()->text(), "The previous settings have been restored.");
    EXPECT_TRUE(Global::Files().toBool("radioButtonFullPath"));
    EXPECT_TRUE(Global::Restore().toBool("radioButtonRestoreYes"));

    // Import: the search bars take the file's shared search text.
    QComboBox *kwicTerm = tool("KWIC")->searchBar()->findChild<QComboBox *>("comboBoxSearchTerm");
    ASSERT_NE(kwicTerm, nullptr);
    Global::Controllers().set("comboBoxSearchTerm", "lantern");
    const QString exported = dir.filePath("exported.ini");
    {
        UserAnswers ok;
        ASSERT_TRUE(window->exportSettingsAction(exported));
    }
    kwicTerm->setCurrentText("other");
    Global::Files().set("radioButtonFullPath", false);
    {
        UserAnswers ok;
        window->importSettingsFile(exported);
        EXPECT_EQ(ok.count("Information: The settings have been imported."), 1);
    }
    EXPECT_EQ(kwicTerm->currentText(), "lantern");
    EXPECT_TRUE(Global::Files().toBool("radioButtonFullPath"));

    // "Restore Default Settings": the defaults, the search text included.
    window->actionRestore_Default_Settings->trigger();
    ASSERT_TRUE(window->lastInfoBox());
    EXPECT_EQ(window->lastInfoBox()->text(), "The default settings have been restored.");
    EXPECT_FALSE(Global::Files().toBool("radioButtonFullPath"));
    EXPECT_EQ(kwicTerm->currentText(), "");
}

} // namespace
} // namespace lexmera
