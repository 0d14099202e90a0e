// The main window's command surface, driven as a user would: menu rows and
// shortcuts, the keys of the tabs, the settings dialogs reaching the window,
// the tabs and the corpus manager, saving, the Help menu and the update check
// against a local HTTPS server.
#include "app/main_window.h"

#include "../base/https_test_server.h"
#include "app/connections.h"
#include "base/global.h"
#include "base/update_checker.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "prefs/dialog_global_settings.h"
#include "prefs/dialog_tool_settings.h"
#include "saved_results.h"
#include "search/ui/corpus_list_viewer.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"
#include "widgets/markdown_web_dialog.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Lists each action's text in menu order, with every separator written as "---", so a whole menu's
// layout compares as one list; for example, the Help menu's four groups come out with three "---"
// rows between them.
QStringList rowsOf(QMenu *menu)
{
    QStringList rows;
    for (QAction *action : menu->actions())
        rows << (action->isSeparator() ? QString("---") : action->text());
    return rows;
}

// Looks the action up by object name among all of the window's descendants and returns null when
// no such action exists, which is why the shortcut test asserts non-null before using the result.
QAction *action(MainWindow &window, const char *name)
{
    return window.findChild<QAction *>(name);
}

// Presses the named button of a dialog found by answerWindow.
void press(QWidget *dialog, const QString &text)
{
    // Clicks the first push button whose text matches exactly; unlike answerNextBox, no '&'
    // mnemonic is stripped, so TEXT must be the button's literal text.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    // ADD_FAILURE is non-fatal, so the dialog callback that called press goes on to its next step.
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Each test gets a fresh MainWindow whose resource and data folders live in its own temporary
// directory, so files and settings written by one test never reach the next.
class MainWindowMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is constructed, so the value is already in the environment for
        // anything the constructor reads.
        qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
        // Clears the global settings that earlier tests changed (fonts, extensions, update dates),
        // because every test here sets some of them.
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        // Only the resources folder is created here; the data folder is passed by path alone.
        QDir(dir.path()).mkpath("resources");
        window = std::make_unique<MainWindow>(
            qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
        ASSERT_TRUE(window->showPostViewActions());
        window->show();
        QCoreApplication::processEvents(); // the scheduled settings restore
    }
    // Waits for a running update checker before the fixture destroys the window, so the checker's
    // thread is finished by then.
    void TearDown() override
    {
        if (window->update_checker)
            window->update_checker->wait();
        // Marks the close as clean just before the unique_ptr destroys the window.
        window->clean_close = true;
    }

    // The ten tabs replaced by recording fakes (with a new connection layer).
    void useFakeTools()
    {
        // The fakes are inserted in toolLabels order, so tab index i holds the i-th label, which
        // the Ctrl+digit test relies on.
        MainWindow *w = window.get();
        // Both the tabs and the label-to-tool map are emptied first, so no real tool stays
        // reachable through either of them.
        w->tabWidgetTools->clear();
        w->tools.clear();
        for (const QString &label : MainWindow::toolLabels()) {
            auto *fake = new FakeTool(label, w);
            w->tools.insert(label, fake);
            // Each fake gets the shared tool map, so it can reach the other tabs through the same
            // registry the window uses.
            fake->setToolRegistry(&w->tools);
            w->tabWidgetTools->addTab(fake, label);
        }
        // The old connection layer is deleted and rebuilt over the new map, so signals such as
        // Plot's clickAction are wired to the fakes and not to the tools that were removed.
        delete w->connections;
        w->connections = new Connections(
            w->tools, w->tabWidgetTools, w->tarCorpusViewer,
            [w](const QString &text) { w->updateStatusMessage(text); }, w);
    }
    // The static_cast is valid only after useFakeTools has put FakeTools into the map.
    FakeTool *fake(const QString &label)
    {
        return static_cast<FakeTool *>(window->tools.value(label));
    }
    void makeCurrent(const QString &label)
    {
        window->tabWidgetTools->setCurrentWidget(window->tools.value(label));
    }
    // Returns an empty string while no warning box has been shown yet, so a test can expect ""
    // when nothing was reported.
    QString lastWarning() const
    {
        return window->lastWarningBox() ? window->lastWarningBox()->text() : QString();
    }
    QString lastInfo() const
    {
        return window->lastInfoBox() ? window->lastInfoBox()->text() : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

// Checks the menu bar's four titles, the exact rows of Edit, Settings and Help, and the File rows
// that must exist, plus each action's exact shortcut and its enabled state.
TEST_F(MainWindowMenusTest, MenusHoldTheirRowsAndShortcuts)
{
    QStringList titles;
    for (QAction *menu : window->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Settings", "Help"}));
    EXPECT_EQ(rowsOf(window->menuEdit), (QStringList{"Select All", "Copy"}));
    EXPECT_EQ(rowsOf(window->menuDd), (QStringList{"Global Settings", "Tool Settings"}));
    EXPECT_EQ(rowsOf(window->menuAbout),
              (QStringList{"Show Help Page", "Show License", "Show Version History", "---",
                           "Show logs", "---", "Check for updates", "---", "About Lexmera"}));
    const QStringList file = rowsOf(window->menuFile);
    for (const char *row : {"Clear Tool", "Save Current Tab Results...",
                            "Save Current Tab Database Tables...", "Exit"})
        EXPECT_TRUE(file.contains(row)) << row;
    // Only the relative order of these two File rows is fixed; other File rows may come before,
    // between or after them.
    EXPECT_LT(file.indexOf("Clear Tool"), file.indexOf("Save Current Tab Results..."));

    struct Shortcut
    {
        const char *action;
        QKeySequence keys;
    };
    // An empty QKeySequence means the action must have no shortcut at all, as with Clear Tool and
    // Check for updates.
    const Shortcut shortcuts[] = {
        {"actionSave_Results", QKeySequence("Ctrl+S")},
        {"actionSelectAll", QKeySequence::SelectAll},
        {"actionCopy", QKeySequence::Copy},
        {"actionSettings_Global", QKeySequence("Ctrl+G")},
        {"actionSettings_Tools", QKeySequence("Ctrl+T")},
        {"actionHelp_About", QKeySequence::HelpContents},
        {"actionClear_Tool", QKeySequence()},
        {"actionHelp_CheckForUpdates", QKeySequence()},
    };
    for (const Shortcut &s : shortcuts) {
        ASSERT_NE(action(*window, s.action), nullptr) << s.action;
        EXPECT_EQ(action(*window, s.action)->shortcut(), s.keys) << s.action;
        EXPECT_TRUE(action(*window, s.action)->isEnabled()) << s.action;
    }
}

// Ctrl+5 picks tab index 4, the fifth label, and Ctrl+0 picks the tenth; a Shift combination must
// leave the current tab as it was.
TEST_F(MainWindowMenusTest, CtrlDigitsPickTabsAndCtrlHTogglesKwicFileNames)
{
    useFakeTools();
    QTest::keyClick(window.get(), Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(window->tabWidgetTools->tabText(window->tabWidgetTools->currentIndex()), "N-Gram");
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->tabWidgetTools->currentIndex(), 4) << "Ctrl+Shift+5 is not the window's";
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(window->tabWidgetTools->tabText(window->tabWidgetTools->currentIndex()), "ChatAI");

    // Ctrl+H toggles KWIC's file names only while KWIC is the current tab: pressed on Word it does
    // nothing, and after Ctrl+1 it toggles once and asks KWIC for its hits once.
    makeCurrent("Word");
    QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(fake("KWIC")->fileViewToggles, 0);
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(fake("KWIC")->fileViewToggles, 1);
    EXPECT_EQ(fake("KWIC")->findHitsCalls, 1);
}

// With the service warning enabled, Ctrl+0 shows a message box about charges; keyClick has already
// returned by then, so the box is found by scanning the visible top-level widgets and is closed so
// it does not linger.
TEST_F(MainWindowMenusTest, CtrlZeroShowsTheChatAINotice)
{
    Global::AI().set("show_ai_service_warning", true);
    bool noticed = false;
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w);
            box && box->isVisible() && box->text().contains("charged")) {
            noticed = true;
            box->close();
        }
    }
    EXPECT_TRUE(noticed);
}

// The global settings dialog is modal and has no parent; applying it restyles the window and the
// corpus manager and sends the configured file extensions to the raw-files builder.
TEST_F(MainWindowMenusTest, GlobalSettingsApplyRestylesTheWindowAndPassesExtensions)
{
    useFakeTools();
    ASSERT_NE(window->corpusManager, nullptr);
    Global::Fonts().set("comboBoxFontType", "Test Serif Face");
    Global::Files().set("validExtensions", QStringList{".txt", ".pdf"});

    action(*window, "actionSettings_Global")->trigger();
    QPointer<GlobalSettings> dialog = window->globalSettings;
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->parent(), nullptr);

    // The Tags page's request reaches exactly the tabs with a list type.
    emit static_cast<GlobalSettings *>(dialog)->changeTagDisplay("lemma");
    for (const QString &label : MainWindow::toolLabels()) {
        const bool listType = label != "Plot" && label != "Wordcloud" && label != "ChatAI";
        EXPECT_EQ(fake(label)->listTypes, listType ? QStringList{"lemma"} : QStringList())
            << label.toStdString();
    }

    // Clicking Apply on any page applies the dialog; here the Statistics page is used, and the
    // font set above must appear in the window's stylesheet.
    dialog->page("Statistics")->applyButton()->click();
    EXPECT_TRUE(window->styleSheet().contains("font-family: 'Test Serif Face'"))
        << window->styleSheet().toStdString();
    // The corpus manager itself takes the style and the file types.
    EXPECT_EQ(window->corpusManager->styleSheet(), window->build_font_stylesheet());
    const QStringList accepted =
        window->corpusManager->widgetRawFilesCorpusBuilder->acceptedExtensions();
    // Only the configured .txt and .pdf are accepted from the document types, so .docx is dropped,
    // while media types such as .wav are accepted regardless of the setting.
    EXPECT_TRUE(accepted.contains(".txt") && accepted.contains(".pdf"));
    EXPECT_FALSE(accepted.contains(".docx"));
    EXPECT_TRUE(accepted.contains(".wav")) << "media types stay accepted";
    // After Apply the dialog is either deleted, which leaves the QPointer null, or hidden; the
    // test accepts both.
    EXPECT_FALSE(dialog && dialog->isVisible());
}

// Applying tool settings rebuilds Plot and ChatAI, refreshes Word's sort options and Wordcloud's
// preferences, and leaves KWIC alone, each exactly once.
TEST_F(MainWindowMenusTest, ToolSettingsApplyRefreshesPlotWordWordcloudAndChatAI)
{
    useFakeTools();
    action(*window, "actionSettings_Tools")->trigger();
    QPointer<ToolSettings> dialog = window->toolSettings;
    ASSERT_TRUE(dialog);
    dialog->page("Keyword")->applyButton()->click();
    EXPECT_EQ(fake("Plot")->setupInterfaceCalls, 1);
    EXPECT_EQ(fake("ChatAI")->setupInterfaceCalls, 1);
    EXPECT_EQ(fake("Word")->sortOptionCalls, 1);
    EXPECT_EQ(fake("Wordcloud")->applyPreferencesCalls, 1);
    EXPECT_EQ(fake("KWIC")->setupInterfaceCalls, 0);
    EXPECT_FALSE(dialog && dialog->isVisible());

    // The rebuilt Plot view still jumps into File View.
    makeCurrent("Word");
    emit fake("Plot")->clickAction(JumpValues{3, {{7}}, 0});
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), window->tools.value("File View"));
    EXPECT_EQ(fake("File View")->shownDoc, 3);
}

// Clear, Select All and Copy each go to the current tab only, once each; Word, which is not
// current, records no clear.
TEST_F(MainWindowMenusTest, CommandsOnTheCurrentTab)
{
    useFakeTools();
    makeCurrent("Cluster");
    action(*window, "actionClear_Tool")->trigger();
    action(*window, "actionSelectAll")->trigger();
    action(*window, "actionCopy")->trigger();
    EXPECT_EQ(fake("Cluster")->clearCalls, 1);
    EXPECT_EQ(fake("Cluster")->selectAllCalls, 1);
    EXPECT_EQ(fake("Cluster")->copyCalls, 1);
    EXPECT_EQ(fake("Word")->clearCalls, 0);
}

// The save dialog proposes "<tab label>_results.txt" in some folder, the file holds the fake's
// text, and a success notice follows.
TEST_F(MainWindowMenusTest, SaveResultsProposesTheTabNameAndWritesTheText)
{
    useFakeTools();
    makeCurrent("File View");
    const QString target = dir.filePath("out.txt");
    QString proposed;
    saveThrough(*window, "actionSave_Results", target, &proposed);
    EXPECT_TRUE(proposed.endsWith("/File View_results.txt")) << proposed.toStdString();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "a\tb\n");
    EXPECT_EQ(lastInfo(), "The results have been saved");

    // A tab with nothing to save yet says so and opens no dialog.
    makeCurrent("Wordcloud");
    fake("Wordcloud")->contents.reset();
    action(*window, "actionSave_Results")->trigger();
    EXPECT_EQ(lastWarning(), "No results are available for saving.");
}

// With no corpus loaded, saving tables warns even on File View, a tab that has no tables anyway.
TEST_F(MainWindowMenusTest, SaveDataTablesRefusalsAndOutcomes)
{
    // Before any corpus, also on File View.
    makeCurrent("File View");
    action(*window, "actionSave_DataTables")->trigger();
    EXPECT_EQ(lastWarning(), "No corpus has been loaded.");

    // Setting the path directly counts as a loaded corpus without building one, so the remaining
    // refusals come from the tabs themselves.
    window->tar_corpus_path = dir.filePath("corpus.db");
    for (const char *label : {"File View", "Wordcloud", "ChatAI", "N-Gram"}) {
        // Closes the previous warning box and lets the close be processed, so each iteration reads
        // the warning its own trigger produced; on the first pass, this closes the no-corpus
        // warning.
        window->lastWarningBox()->close();
        QCoreApplication::processEvents();
        makeCurrent(label);
        action(*window, "actionSave_DataTables")->trigger();
        EXPECT_EQ(lastWarning(), "No tables are available for saving.") << label;
    }

    // The real tools checked above are replaced by fakes only from here on, so Word's export
    // result can be chosen.
    useFakeTools();
    makeCurrent("Word");
    // A failed export shows the error's text and detail joined by a blank line, for example "The
    // tables could not be written.\n\ndisk full", and no success notice.
    fake("Word")->datatablesStatus = makeError("The tables could not be written.", "disk full");
    QString proposed;
    const QString target = dir.filePath("tables.zip");
    saveThrough(*window, "actionSave_DataTables", target, &proposed);
    EXPECT_TRUE(proposed.endsWith("/Word_results.zip")) << proposed.toStdString();
    EXPECT_EQ(fake("Word")->savedZip, target);
    EXPECT_EQ(lastWarning(), "The tables could not be written.\n\ndisk full");
    EXPECT_EQ(lastInfo(), "") << "a failed export never says the tables were saved";

    fake("Word")->datatablesStatus = Status::success();
    fake("Word")->savedZip.clear();
    // The same target is saved again with a success status; the proposed name is still
    // "<label>_results.zip".
    saveThrough(*window, "actionSave_DataTables", target, &proposed);
    EXPECT_TRUE(proposed.endsWith("/Word_results.zip")) << proposed.toStdString();
    EXPECT_EQ(fake("Word")->savedZip, target);
    EXPECT_EQ(lastInfo(), "The datatables have been saved");
}

// Each status message becomes a log line; the Logs window shows them, Copy puts the whole text on
// the clipboard, and Clear empties both the view and the window's stored entries.
TEST_F(MainWindowMenusTest, LogsListTheRunsStatusLinesAndClearEmptiesThem)
{
    window->updateStatusMessage("first line of the run");
    QString shown;
    answerWindow("Logs", [&](QWidget *w) {
        shown = w->findChild<QPlainTextEdit *>("plainTextEditLogs")->toPlainText();
        press(w, "Copy");
        press(w, "Clear");
        EXPECT_TRUE(w->findChild<QPlainTextEdit *>("plainTextEditLogs")->toPlainText().isEmpty());
        press(w, "Close");
    });
    action(*window, "actionHelp_ViewLogs")->trigger();
    // The first entry, written at startup, names the program and its version.
    EXPECT_TRUE(shown.contains("] Lexmera (version 0.1.0)")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("] first line of the run")) << shown.toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
    EXPECT_TRUE(window->status_log_entries.isEmpty());
}

// A long entry does not wrap: the log opens on the latest entry from its
// start, not scrolled to the end of its line.
TEST_F(MainWindowMenusTest, LogsOpenAtTheStartOfTheLatestEntry)
{
    // Sixty short lines plus one 600-character line make both scroll bars scrollable, so the check
    // can tell the bottom from the top and column 0 from the end of the long line.
    for (int i = 0; i < 60; ++i)
        window->updateStatusMessage(QString("line %1").arg(i));
    window->updateStatusMessage("WARNING: the start of a long line " + QString(600, 'x'));
    int horizontal = -1;
    bool atBottom = false;
    answerWindow("Logs", [&](QWidget *w) {
        auto *view = w->findChild<QPlainTextEdit *>("plainTextEditLogs");
        QTest::qWait(50); // the first layout of the shown view
        horizontal = view->horizontalScrollBar()->value();
        // Being at the vertical maximum shows that the view opens on the latest entry.
        atBottom = view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum();
        EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "the long line is wider";
        press(w, "Close");
    });
    action(*window, "actionHelp_ViewLogs")->trigger();
    EXPECT_EQ(horizontal, 0);
    EXPECT_TRUE(atBottom);
}

// Each of the three document actions must open a window with the given title; answerWindow accepts
// it and sets seen.
TEST_F(MainWindowMenusTest, HelpDocumentsAndAbout)
{
    // The web engine is marked unavailable only for these three dialogs and reset after the loop.
    MarkdownWebDialog::setWebEngineUnavailable("not in this test");
    for (const auto &[name, title] :
         {std::pair{"actionHelp_ViewHelp", "Help"}, std::pair{"actionHelp_ViewLicense", "License"},
          std::pair{"actionHelp_ViewVersionHistory", "Version History"}}) {
        bool seen = false;
        answerWindow(
            title, [](QWidget *w) { static_cast<QDialog *>(w)->accept(); }, &seen);
        action(*window, name)->trigger();
        EXPECT_TRUE(seen) << title;
    }
    MarkdownWebDialog::setWebEngineUnavailable(QString());

    QString about;
    // The About box names the version and the build, and the build is the one returned by
    // get_platform_build_number.
    answerWindow("About Lexmera", [&](QWidget *w) {
        about = static_cast<QMessageBox *>(w)->text();
        static_cast<QMessageBox *>(w)->accept();
    });
    action(*window, "actionHelp_About")->trigger();
    EXPECT_TRUE(about.contains("Lexmera (version 0.1.0, build 1)")) << about.toStdString();
    EXPECT_EQ(window->get_platform_build_number(), 1);
}

// A startup check is due when the last check date is empty, unreadable or 25 hours old, but not
// when it is 23 hours old; the day boundary lies between those two values.
TEST_F(MainWindowMenusTest, StartupCheckIsDueAfterADay)
{
    struct Case
    {
        const char *name;
        QString last;
        bool due;
    };
    const QDateTime now = QDateTime::currentDateTime();
    const Case cases[] = {
        {"never", "", true},
        {"23 hours", isoLocalDateTime(now.addSecs(-23 * 3600)), false},
        {"25 hours", isoLocalDateTime(now.addSecs(-25 * 3600)), true},
        {"unreadable", "last Tuesday", true},
    };
    for (const Case &c : cases) {
        Global::Updates().set("lastCheckDate", c.last);
        EXPECT_EQ(window->_should_check_for_updates(), c.due) << c.name;
    }
    // Even with no last check date, a disabled startup check creates no checker.
    Global::Updates().set("checkOnStartup", false);
    Global::Updates().set("lastCheckDate", "");
    window->checkForUpdatesOnStartup();
    EXPECT_FALSE(window->update_checker);
    // An enabled check done 23 hours ago is not yet due, so still no checker is created.
    Global::Updates().set("checkOnStartup", true);
    Global::Updates().set("lastCheckDate", isoLocalDateTime(now.addSecs(-23 * 3600)));
    window->checkForUpdatesOnStartup();
    EXPECT_FALSE(window->update_checker);
}

// One local HTTPS server serves the whole suite; each test points both version URLs at it and uses
// its CA file, so the TLS connection to it verifies.
class MainWindowUpdateTest : public MainWindowMenusTest
{
protected:
    // Started once for all the update tests and deleted after the last one; the pointer is reset
    // to null so that a later SetUp fails its assertion.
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
    void SetUp() override
    {
        // Checked before the base SetUp, so no window is built when the server failed to start.
        ASSERT_NE(server, nullptr);
        MainWindowMenusTest::SetUp();
        Global::Version().set("VERSION_CHECK_URL", server->url("/latest_version.json"));
        Global::Version().set("VERSION_CHECK_URL_BETA", server->url("/latest_version_beta.json"));
        window->updateCaCertificateFile = server->caFile();
        // Cleared after the base SetUp, so request counts cover only the current test.
        server->requestedPaths.clear();
    }
    // Only the stable version path is replaced; the beta path keeps whatever reply the server
    // already has for it.
    void serve(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
    {
        server->setReply("/latest_version.json", {status, reason, body});
    }
    // Runs CHECK and waits until its checker has finished and its answer ran.
    void runCheck(const std::function<void()> &check)
    {
        // CHECK must leave a checker on the window; if it does not, the fatal assertion returns
        // from runCheck alone and the test goes on.
        check();
        ASSERT_TRUE(window->update_checker);
        // The QPointer turns null if the checker is deleted, so the wait ends on either deletion
        // or finish, for at most 20 seconds.
        QPointer<UpdateChecker> checker = window->update_checker;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !checker || checker->isFinished(); }, 20000));
        QTest::qWait(50); // the queued answer
    }

    static HttpsTestServer *server;
};

HttpsTestServer *MainWindowUpdateTest::server = nullptr;

// Version 9.0 is newer than 0.1.0, so the check shows the update dialog with 9.0 in its "New
// Version:" label; Remind Me Later closes it, and the last check date is still recorded.
TEST_F(MainWindowUpdateTest, HelpMenuCheckShowsUpdateAvailableOrNoUpdates)
{
    serve(R"({"version":"9.0","platforms":{"linux":{"url":"https://example.org/p"}}})");
    QString newVersion;
    bool seen = false;
    answerWindow(
        "Update Available",
        [&](QWidget *w) {
            newVersion = w->findChild<QLabel *>("New Version:")->text();
            press(w, "Remind Me Later");
        },
        &seen);
    runCheck([&] { action(*window, "actionHelp_CheckForUpdates")->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(seen, 10000);
    EXPECT_EQ(newVersion, "9.0");
    EXPECT_FALSE(Global::Updates().toString("lastCheckDate").isEmpty());

    // The same version with build 1 counts as current and shows the no-updates window.
    serve(R"({"version":"0.1.0","platforms":{"linux":{"build":1}}})");
    QString message;
    seen = false;
    answerWindow(
        "No Updates Available",
        [&](QWidget *w) {
            message = w->findChild<QLabel *>("labelMessage")->text();
            press(w, "OK");
        },
        &seen);
    runCheck([&] { action(*window, "actionHelp_CheckForUpdates")->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(seen, 10000);
    EXPECT_TRUE(message.endsWith("Current version: 0.1.0"));
    // Both Help-menu checks reach the server, even though the first one had just set the last
    // check date.
    EXPECT_EQ(server->requestedPaths.size(), 2) << "a check on request always asks the server";
}

// A 404 reply is shown as a failure message with the status code and reason, for example "Server
// error: HTTP 404 - Not Found".
TEST_F(MainWindowUpdateTest, FailureOnRequestIsShownAndSkippedVersionsAreNot)
{
    serve("gone", 404, "Not Found");
    QString failure;
    bool seen = false;
    answerWindow(
        "Update Check Failed",
        [&](QWidget *w) {
            failure = static_cast<QMessageBox *>(w)->text();
            static_cast<QMessageBox *>(w)->accept();
        },
        &seen);
    runCheck([&] { window->helpCheckForUpdates(); });
    QTRY_VERIFY_WITH_TIMEOUT(seen, 10000);
    EXPECT_EQ(failure, "Failed to check for updates:\n\nServer error: HTTP 404 - Not Found");

    // A served version equal to the skipped one shows no dialog, although the server is still
    // asked, which makes two requests in this test.
    Global::Updates().set("skippedVersion", "9.0");
    serve(R"({"version":"9.0","platforms":{"linux":{"url":"u"}}})");
    bool shown = false;
    answerWindow(
        "Update Available", [&](QWidget *w) { static_cast<QDialog *>(w)->reject(); }, &shown);
    runCheck([&] { window->helpCheckForUpdates(); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(server->requestedPaths.size(), 2);

    // A newer version than the skipped one is offered again.
    serve(R"({"version":"9.1","platforms":{"linux":{"url":"u"}}})");
    runCheck([&] { window->helpCheckForUpdates(); });
    QTRY_VERIFY_WITH_TIMEOUT(shown, 10000);
}

// A due startup check runs without a dialog; a Help-menu check made while it runs is refused with
// a status line and sends no request.
TEST_F(MainWindowUpdateTest, StartupCheckIsSilentAndOneCheckerRunsAtATime)
{
    serve(R"({"version":"0.1.0"})");
    // 25 hours ago makes the startup check due.
    Global::Updates().set("lastCheckDate",
                          isoLocalDateTime(QDateTime::currentDateTime().addSecs(-25 * 3600)));
    runCheck([&] {
        window->checkForUpdatesOnStartup();
        window->helpCheckForUpdates(); // dropped while the first runs
    });
    // Only the startup check's request arrives, which shows that the second check never started.
    EXPECT_EQ(server->requestedPaths.size(), 1);
    EXPECT_TRUE(window->status_log_entries.last().endsWith("An update check is already running."));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == "No Updates Available");
}

} // namespace
} // namespace lexmera
