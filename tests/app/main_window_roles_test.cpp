// Corpus roles of the main window: what each role change does to the tools
// (recorded calls) and to the two corpus panes, unreadable corpora, the
// upgrade offer accepted, declined and failed, and role changes dropped while
// an upgrade runs.
#include "app/main_window.h"

#include "../test_files.h"
#include "base/global.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/list_types.h"
#include "older_corpus.h"
#include "search/ui/corpus_list_viewer.h"
#include "tab_window_kit.h"
#include "test_base_names.h"
#include "tools/keyword/ui/keywordlist.h"
#include "widgets/web_grip_splitter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace lexmera {
namespace {

// A tool that records the contract calls the main window makes.
class RecordingTool : public ToolWidget
{
public:
    // Records every contract call into the shared log, using file names only so the expected lines
    // do not depend on the temporary folder.
    RecordingTool(const QString &label, bool listType, QStringList *log, QWidget *parent)
        : ToolWidget(label, parent), m_listType(listType), m_log(log)
    {
    }
    void setCorpusPath(const QString &path) override
    {
        // The base class still stores the path before the call is logged.
        ToolWidget::setCorpusPath(path);
        m_log->append(label() + ":setCorpusPath(" + QFileInfo(path).fileName() + ")");
    }
    // The flag decides whether a change of target also makes the main window call
    // set_format_and_list_types on this tool.
    bool hasListType() const override { return m_listType; }
    void set_format_and_list_types() override
    {
        m_log->append(label() + ":set_format_and_list_types");
    }
    void set_sort_by_options() override { m_log->append(label() + ":set_sort_by_options"); }
    void clear_tool() override { m_log->append(label() + ":clear_tool"); }
    // Each recorder has its own settings module, so no settings are shared with the real tools.
    SettingsModule &getSettings() override { return m_settings; }

private:
    bool m_listType;
    QStringList *m_log;
    SettingsModule m_settings{"recording"};
};

// The Keyword tab with its two paths, recording what it is asked.
class RecordingKeyword : public Keywordlist
{
public:
    // Built on the real Keywordlist, so tarcorpus_path and refcorpus_path are set by the real
    // code, and only the final formatting call is replaced by a log line of both file names.
    RecordingKeyword(QStringList *log, QWidget *parent) : Keywordlist(parent), m_log(log) {}
    void set_format_and_list_types() override
    {
        m_log->append(
            QString("Keyword:set_format_and_list_types(%1,%2)")
                .arg(QFileInfo(tarcorpus_path).fileName(), QFileInfo(refcorpus_path).fileName()));
    }
    void clear_tool() override { m_log->append("Keyword:clear_tool"); }

private:
    QStringList *m_log;
};

// Presses the button with TEXT on the next modal message box; records its
// title and text.
struct BoxAnswer
{
    // The title, text and informative text of the answered box, for checking the wording later.
    QString title;
    QString text;
    QString informative;
};

// Must be called before the call that opens the box, because exec blocks: the timer polls every 5
// ms and waits while no modal QMessageBox is active.
void answerNextBox(const QString &buttonText, BoxAnswer *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, buttonText, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seen)
            *seen = {box->windowTitle(), box->text(), box->informativeText()};
        for (QAbstractButton *button : box->buttons()) {
            // '&' is removed so that mnemonic markers do not prevent a match, for example
            // "&Cancel" matches "Cancel".
            if (button->text().remove('&') == buttonText) {
                button->click();
                break;
            }
        }
        // The timer stops after the first box it finds, even when no button matched, so each call
        // answers at most one box; the timer has no parent, so deleteLater frees it.
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// Spins the event loop in slices of up to 20 ms until CONDITION holds or MS elapse, and returns a
// final evaluation, so a condition that becomes true at the deadline still counts.
bool waitUntil(const std::function<bool()> &condition, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Builds NAME.db in FOLDER from two small text files written under FOLDER/NAME, with one tokenizer
// thread; a failed build is a non-fatal failure and returns an empty path.
QString buildCorpus(const QString &folder, const QString &name, const QString &indexerType)
{
    CorpusCreatorParams params;
    params.db_name = name + ".db";
    params.save_to_path = folder;
    params.info = {{"full_name", name},
                   {"format", "raw_files"},
                   {"indexer_type", indexerType},
                   {"indexer", "simple_word_indexer"},
                   {"token_definition", "[\\p{L}]+"},
                   {"supports_full_regex", 0}};
    params.corpus_files =
        QStringList{writeTestFile(folder + "/" + name + "/a.txt", "The cat sat."),
                    writeTestFile(folder + "/" + name + "/b.txt", "A dog ran far.")};
    params.tokenizerThreads = 1;
    auto built = buildRawFilesCorpus(params, {});
    EXPECT_TRUE(built.ok()) << built.error().text().toStdString();
    return built.ok() ? built->database_path : QString();
}

// A corpus in the layout of an older release.
QString buildOlderCorpus(const QString &folder, const QString &name)
{
    return makeOlderCorpus(buildCorpus(folder, name, "type"));
}

// The target pane's share of the corpus splitter (the sizes are scaled to
// the splitter's height and bounded by the panes' minimum heights).
double targetShare(const MainWindow &window)
{
    // sizes[0] is the target pane; for example, sizes of 800 and 200 give 0.8.
    const QList<int> sizes = window.splitterCorporaView->sizes();
    return double(sizes[0]) / (sizes[0] + sizes[1]);
}

// Joined for readable failure output.
std::string lines(const QStringList &list)
{
    return list.join('\n').toStdString();
}

// The expected logs follow this label order, and the log is compared line by line, so the order
// matters.
const QStringList kLabels = {"KWIC",      "Plot", "File View", "Cluster",   "N-Gram",
                             "Collocate", "Word", "Keyword",   "Wordcloud", "ChatAI"};

// What applying target T makes every tool do (before the clears).
QStringList targetCalls(const QString &t)
{
    // For each tool other than Keyword: setCorpusPath, then the list-type setup when T is set and
    // the tool has a list type, and for Word the sort options as well; Keyword only adds a
    // placeholder when T is set; then every tool is cleared.
    QStringList calls;
    for (const QString &label : kLabels) {
        const bool listType = label != "Plot" && label != "Wordcloud" && label != "ChatAI";
        if (label == "Keyword") {
            if (!t.isEmpty())
                calls << "KEYWORD-FORMAT";
            continue;
        }
        calls << label + ":setCorpusPath(" + t + ")";
        if (!t.isEmpty() && listType)
            calls << label + ":set_format_and_list_types";
        // Word's sort options are refreshed even when T is empty.
        if (label == "Word")
            calls << "Word:set_sort_by_options";
    }
    for (const QString &label : kLabels)
        calls << label + ":clear_tool";
    return calls;
}

class MainWindowRolesTest : public ::testing::Test
{
protected:
    // The recorders replace the real tools in the map only; the window is made 1400 by 1200, so
    // the corpus splitter has room for both panes.
    void SetUp() override
    {
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = makeMainWindow(dir);
        window->resize(1400, 1200);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
        QCoreApplication::processEvents();
        window->tools.clear();
        for (const QString &label : kLabels) {
            ToolWidget *tool =
                label == "Keyword"
                    ? static_cast<ToolWidget *>(new RecordingKeyword(&log, window.get()))
                    : new RecordingTool(
                          label, label != "Plot" && label != "Wordcloud" && label != "ChatAI", &log,
                          window.get());
            window->tools.insert(label, tool);
        }
        corpora = dir.filePath("corpora");
    }
    void TearDown() override
    {
        // The window is destroyed before the settings are reset, so any settings it writes while
        // closing are cleared too.
        window.reset();
        Global::resetToDefaults();
    }

    Keywordlist *keyword() { return static_cast<Keywordlist *>(window->tools.value("Keyword")); }

    // TARGETCALLS with the Keyword placeholder filled in.
    QStringList expectTarget(const QString &t, const QString &keywordRef)
    {
        // Turns the placeholder into Keyword's line with both names, for example
        // "Keyword:set_format_and_list_types(alpha.db,)".
        QStringList calls = targetCalls(t);
        calls.replaceInStrings(
            "KEYWORD-FORMAT",
            QString("Keyword:set_format_and_list_types(%1,%2)").arg(t, keywordRef));
        return calls;
    }

    QTemporaryDir dir;
    QString corpora;
    QStringList log;
    std::unique_ptr<MainWindow> window;
};

// The first change applies the target and also the empty reference, which clears Keyword; the
// target pane takes more than 60% of the splitter, and the list types follow the corpus's indexer
// type.
TEST_F(MainWindowRolesTest, TheFirstChangeAppliesBothRolesAndTheSameRolesDoNothing)
{
    const QString a = buildCorpus(corpora, "alpha", "type_pos");
    window->update_corpus_roles("tar", a, QString());

    QStringList expected = expectTarget("alpha.db", "");
    expected << "Keyword:clear_tool"; // the empty reference is applied too
    EXPECT_EQ(lines(log), lines(expected));
    EXPECT_EQ(window->tar_corpus_path, a);
    EXPECT_EQ(window->ref_corpus_path, "");
    EXPECT_EQ(keyword()->tarcorpus_path, a);
    EXPECT_EQ(window->tarCorpusViewer->corpus_path, a);
    // The target viewer's range is 2 because the corpus was built from two files.
    EXPECT_EQ(window->tarCorpusViewer->getRange(), 2);
    EXPECT_EQ(window->refCorpusViewer->getRange(), 0);
    EXPECT_GT(targetShare(*window), 0.6);
    EXPECT_EQ(Global::Tags().toStringList("comboBoxListTypes"),
              listTypesForIndexerType("type_pos"));
    EXPECT_FALSE(Global::Tags().toStringList("comboBoxListTypes").isEmpty());

    // Repeating the same roles, or passing "none", must make no tool calls at all.
    log.clear();
    window->update_corpus_roles("tar", a, QString());
    window->update_corpus_roles("none", a, QString());
    EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();

    // Unlike a repeat, swap applies both roles again, even with the same paths.
    window->update_corpus_roles("swap", a, QString()); // swap applies both again
    expected = expectTarget("alpha.db", "");
    expected << "Keyword:clear_tool";
    EXPECT_EQ(lines(log), lines(expected));
}

// With both roles held the panes split evenly; swap applies the new target while Keyword still has
// the old reference, then the new reference.
TEST_F(MainWindowRolesTest, SwapAppliesTheNewTargetFirstThenTheNewReference)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    const QString b = buildCorpus(corpora, "beta", "type");
    window->update_corpus_roles("tar_ref", a, b);
    EXPECT_NEAR(targetShare(*window), 0.5, 0.02);
    log.clear();

    window->update_corpus_roles("swap", b, a);
    // The reference is still the old one while the target is applied.
    QStringList expected = expectTarget("beta.db", "beta.db");
    expected << "Keyword:set_format_and_list_types(beta.db,alpha.db)";
    EXPECT_EQ(lines(log), lines(expected));
    EXPECT_EQ(window->tarCorpusViewer->corpus_path, b);
    EXPECT_EQ(window->refCorpusViewer->corpus_path, a);
    EXPECT_EQ(keyword()->tarcorpus_path, b);
    EXPECT_EQ(keyword()->refcorpus_path, a);
}

// Adding a reference calls only Keyword's setup and leaves the list types alone, so the sentinel
// survives; removing the reference only clears Keyword.
TEST_F(MainWindowRolesTest, AReferenceChangeAloneTouchesOnlyKeyword)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    const QString b = buildCorpus(corpora, "beta", "type");
    window->update_corpus_roles("tar", a, QString());
    Global::Tags().set("comboBoxListTypes", QStringList{"sentinel"});
    log.clear();

    window->update_corpus_roles("tar_ref", a, b);
    EXPECT_EQ(lines(log),
              lines(QStringList{"Keyword:set_format_and_list_types(alpha.db,beta.db)"}));
    EXPECT_EQ(Global::Tags().toStringList("comboBoxListTypes"), QStringList{"sentinel"});
    EXPECT_NEAR(targetShare(*window), 0.5, 0.02);

    log.clear();
    window->update_corpus_roles("tar", a, QString());
    EXPECT_EQ(lines(log), lines(QStringList{"Keyword:clear_tool"}));
    EXPECT_EQ(window->refCorpusViewer->corpus_path, "");
}

// A corpus that cannot be opened is reported, and the roles keep the corpora
// they had: no tool is cleared and the library gets its marks back.
TEST_F(MainWindowRolesTest, AnUnreadableCorpusWarnsAndKeepsThePreviousRoleHolder)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    window->update_corpus_roles("tar", a, QString());
    const QString junk = writeTestFile(corpora + "/junk.db", "not a database at all");
    const QString missing = corpora + "/missing.db";
    const QString emptyInfo = buildCorpus(corpora, "empty", "type");
    execSql(emptyInfo, "DELETE FROM corpus_info");
    const QString newer = buildCorpus(corpora, "newer", "type");
    execSql(newer, "UPDATE corpus_info SET db_version = '9.0'");

    const QString b = buildCorpus(corpora, "beta", "type");
    window->update_corpus_roles("tar_ref", a, b);
    // The spy shows that the library is told once which corpora still hold the roles, so its marks
    // can be put back.
    QSignalSpy held(window.get(), &MainWindow::signalCorpusRolesHeld);
    for (const QString &bad : {junk, missing, emptyInfo, newer}) {
        SCOPED_TRACE(bad.toStdString());
        for (const bool target : {true, false}) {
            log.clear();
            held.clear();
            if (target)
                window->update_corpus_roles("tar_ref", bad, b);
            else
                window->update_corpus_roles("tar_ref", a, bad);
            EXPECT_TRUE(log.isEmpty()) << lines(log);
            EXPECT_EQ(window->tar_corpus_path, a);
            EXPECT_EQ(window->ref_corpus_path, b);
            EXPECT_EQ(window->tarCorpusViewer->corpus_path, a);
            EXPECT_EQ(window->refCorpusViewer->corpus_path, b);
            EXPECT_EQ(keyword()->refcorpus_path, b);
            ASSERT_TRUE(window->lastWarningBox());
            EXPECT_TRUE(window->lastWarningBox()->text().startsWith(
                QString("The selected %1 corpus \"%2\" could not be loaded.\nReason: ")
                    .arg(target ? "target" : "reference", QFileInfo(bad).fileName())))
                << window->lastWarningBox()->text().toStdString();
            // The held paths are the target first and then the reference.
            ASSERT_EQ(held.size(), 1); // the library's marks go back to the held roles
            EXPECT_EQ(held[0][0].toString(), a);
            EXPECT_EQ(held[0][1].toString(), b);
            EXPECT_FALSE(QFileInfo::exists(missing)) << "reading never creates a file";
        }
    }

    // Before any corpus held the role there is nothing to keep: the first
    // change still sets the tools up, with no corpus.
    auto fresh = std::make_unique<MainWindow>(
        qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data2")));
    ASSERT_TRUE(fresh->showPostViewActions());
    fresh->update_corpus_roles("tar", junk, QString());
    EXPECT_EQ(fresh->tar_corpus_path, "");
    fresh->clean_close = true;
}

// A corpus whose indexer type is empty still loads, but it leaves the list types empty and
// replaces the sentinel.
TEST_F(MainWindowRolesTest, AnEmptyIndexerTypeGivesNoListTypes)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    execSql(a, "UPDATE corpus_info SET indexer_type = ''");
    Global::Tags().set("comboBoxListTypes", QStringList{"sentinel"});
    window->update_corpus_roles("tar", a, QString());
    EXPECT_EQ(window->tar_corpus_path, a);
    EXPECT_TRUE(Global::Tags().toStringList("comboBoxListTypes").isEmpty());
}

// Accepting the upgrade offer defers the whole change: nothing is applied while the upgrade runs,
// and afterwards only the upgraded target is applied, so the requested reference ends empty.
TEST_F(MainWindowRolesTest, AnAcceptedUpgradeAppliesOnlyTheTargetOfThatChange)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    const QString b = buildCorpus(corpora, "beta", "type");
    const QString old = buildOlderCorpus(corpora, "older");
    window->update_corpus_roles("tar", a, QString());
    log.clear();

    BoxAnswer offer;
    answerNextBox("Update Database", &offer);
    window->update_corpus_roles("tar_ref", old, b);
    EXPECT_EQ(offer.title, "Update Corpus Database");
    EXPECT_EQ(offer.text,
              "The selected target corpus \"older.db\" uses an older Lexmera database format.");
    EXPECT_TRUE(offer.informative.endsWith("\n\nDo you want to update the database now?"));
    ASSERT_TRUE(window->corpus_upgrade_in_progress);
    // The previous target stays in the tools and the pane; nothing was applied.
    EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
    EXPECT_EQ(window->tarCorpusViewer->corpus_path, a);

    // A role change made during the upgrade is refused with a status message.
    window->update_corpus_roles("ref", a, b); // dropped while the upgrade runs
    EXPECT_EQ(window->statusWidget->text(),
              "Please wait for the corpus database upgrade to finish.");

    BoxAnswer done;
    // Registered before waiting, so waitUntil's event processing lets the timer press OK on the
    // completion box once it appears.
    answerNextBox("OK", &done);
    ASSERT_TRUE(waitUntil([&] { return !window->corpus_upgrade_in_progress; }));
    ASSERT_TRUE(waitUntil([&] { return window->tar_corpus_path == old; }));
    EXPECT_EQ(done.title, "Corpus Database Updated");
    EXPECT_TRUE(done.text.startsWith("The corpus database was updated successfully.\n\n"
                                     "Backup retained at:\n"));
    const QString backup = done.text.section('\n', 3);
    EXPECT_TRUE(QFileInfo::exists(backup)) << backup.toStdString();
    EXPECT_EQ(window->tarCorpusViewer->corpus_path, old);
    EXPECT_EQ(window->ref_corpus_path, "");
    EXPECT_EQ(keyword()->refcorpus_path, "");
    EXPECT_EQ(window->mainProgress->value(), 100);
    // The upgrade thread's pointer becomes null once the thread is done.
    EXPECT_TRUE(waitUntil([&] { return window->corpus_upgrade_thread.isNull(); }));
}

// Cancelling the offer starts no upgrade, applies nothing, tells the library the old target once,
// and writes no backup file into the corpora folder.
TEST_F(MainWindowRolesTest, ADeclinedOfferKeepsTheTargetAndResetsTheLibraryMarks)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    const QString old = buildOlderCorpus(corpora, "older");
    window->update_corpus_roles("tar", a, QString());
    log.clear();
    QSignalSpy held(window.get(), &MainWindow::signalCorpusRolesHeld);

    answerNextBox("Cancel");
    window->update_corpus_roles("tar", old, QString());
    EXPECT_FALSE(window->corpus_upgrade_in_progress);
    EXPECT_TRUE(log.isEmpty()) << lines(log);
    EXPECT_EQ(window->tar_corpus_path, a);
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0][0].toString(), a);
    EXPECT_EQ(QDir(corpora).entryList({"*backup*"}, QDir::Files), QStringList());
}

TEST_F(MainWindowRolesTest, AFailedUpgradeKeepsTheRolesOfBefore)
{
    const QString a = buildCorpus(corpora, "alpha", "type");
    const QString old = buildOlderCorpus(corpora, "older");
    // Another program holds a write lock on the file while the upgrade runs.
    auto locker = SqliteDb::open(old);
    ASSERT_TRUE(locker.ok());
    ASSERT_TRUE(locker->exec("BEGIN IMMEDIATE").ok());
    window->update_corpus_roles("tar", a, QString());
    log.clear();
    QSignalSpy held(window.get(), &MainWindow::signalCorpusRolesHeld);

    answerNextBox("Update Database");
    // The failed upgrade leaves the previous target in the window and its pane, shows a warning
    // and a status line, and signals the held roles again.
    window->update_corpus_roles("tar", old, QString());
    ASSERT_TRUE(waitUntil([&] { return !window->corpus_upgrade_in_progress; }));
    EXPECT_EQ(window->tar_corpus_path, a);
    EXPECT_EQ(window->tarCorpusViewer->corpus_path, a);
    EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
    ASSERT_TRUE(window->lastWarningBox());
    EXPECT_TRUE(window->lastWarningBox()->text().startsWith(
        "The corpus database could not be updated. The original database was left at its "
        "previous version.\n\n"));
    EXPECT_EQ(window->statusWidget->text(), "Corpus database upgrade failed.");
    ASSERT_FALSE(held.isEmpty());
    EXPECT_EQ(held.last()[0].toString(), a);
}

} // namespace
} // namespace lexmera
