// Main window: the tool tabs after the post-show set-up, the search-syntax
// tip and the plain "Source" label of their bars, the reporting surfaces and
// the per-user folder failure that ends the start-up.
#include "app/main_window.h"

#include "base/global.h"
#include "search/ui/corpus_list_viewer.h"
#include "tab_window_kit.h"
#include "test_base_names.h"
#include "tools/chatai/ui/chatai.h"
#include "tools/common/search_tool_widget.h"
#include "widgets/busy_spinner.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The fixture gives each test a fresh main window on defaults, in its own temporary folder. The
// members are destroyed in reverse order, so the window goes before the folder it writes into is
// removed.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Global settings outlive a test, so the font, AI and display values that other tests set
        // are reset here before the next window is built.
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        // The window is built inside the temporary folder. Its tool tabs come only later, from
        // showPostViewActions.
        window = makeMainWindow(dir);
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, PostShowSetupCreatesTheTenToolsInTabOrder)
{
    EXPECT_FALSE(window->isEnabled()) << "the spinner disables the window while it is built";
    EXPECT_TRUE(window->spinner->isSpinning());

    // showPostViewActions creates the tools and the per-user folders, and returns false when
    // start-up has to end (see the last test).
    ASSERT_TRUE(window->showPostViewActions());

    const QStringList expected = {"KWIC",      "Plot", "File View", "Cluster",   "N-Gram",
                                  "Collocate", "Word", "Keyword",   "Wordcloud", "ChatAI"};
    // The registry's label order must match the tab order, which the loop checks index by index.
    EXPECT_EQ(window->tools.labels(), expected);
    ASSERT_EQ(window->tabWidgetTools->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        ToolWidget *tool = window->tools.value(expected[i]);
        ASSERT_NE(tool, nullptr) << expected[i].toStdString();
        EXPECT_EQ(tool->objectName(), expected[i]);
        EXPECT_EQ(window->tabWidgetTools->tabText(i), expected[i]);
        EXPECT_EQ(window->tabWidgetTools->widget(i), tool);
        // Each tool is parented into the main window and also holds direct links to the window and
        // to its registry.
        EXPECT_EQ(tool->window(), window.get());
        EXPECT_EQ(tool->mainWindow(), window.get());
        EXPECT_EQ(tool->toolRegistry(), &window->tools);
    }

    // The end of the post-show set-up shows these three effects: the status reads "Ready", the
    // spinner stops and the window is enabled again.
    EXPECT_EQ(window->statusTimeWidget->text(), "Ready");
    EXPECT_FALSE(window->spinner->isSpinning());
    EXPECT_TRUE(window->isEnabled());
    ASSERT_TRUE(window->loadFileIOGUI && window->saveFileIOGUI);
    // The load dialog takes its accepted extensions from the Files settings rather than a fixed
    // list.
    EXPECT_EQ(window->loadFileIOGUI->validExtensions(),
              Global::Files().toStringList("validExtensions"));
    // These five folders are created under the per-user root inside the temporary folder.
    for (const char *folder :
         {"corpora/default", "corpora/user", "ai_models/default", "ai_models/user", "cache"})
        EXPECT_TRUE(QDir(dir.filePath("data/quillbay.lexmera/") + folder).exists()) << folder;
}

// Of the six tabs that share the search-bar frame, the search boxes of Plot,
// File View and Cluster (box and text field) explain the non-token syntax in
// their tool tip; Collocate, Word and Keyword have none. The Keyword bar's
// "Source" is a plain label among its bold ones.
TEST_F(MainWindowTest, SearchSyntaxTipOnItsThreeBarsAndKeywordsPlainSourceLabel)
{
    ASSERT_TRUE(window->showPostViewActions());
    const QString tip = "Non-token prefix syntax: type_[...]\n"
                        "Examples: the_[?], the_[ 10]\n"
                        "Non-token search must attach to the preceding token.";
    // Each tab name is paired with whether its search box is expected to carry the syntax tip;
    // false means the tip must be empty.
    const std::pair<const char *, bool> tabs[] = {{"Plot", true},    {"File View", true},
                                                  {"Cluster", true}, {"Collocate", false},
                                                  {"Word", false},   {"Keyword", false}};
    for (const auto &[name, tipped] : tabs) {
        auto *tab = qobject_cast<SearchToolWidget *>(window->tools.value(name));
        ASSERT_NE(tab, nullptr) << name;
        ASSERT_NE(tab->searchBox(), nullptr) << name;
        const QString expected = tipped ? tip : QString();
        EXPECT_EQ(tab->searchBox()->toolTip(), expected) << name;
        // The tip is checked on the editable combo's line edit as well as on the box, since
        // hovering over the text field shows the line edit's own tip.
        EXPECT_EQ(tab->searchBox()->lineEdit()->toolTip(), expected) << name;
    }

    QMap<QString, bool> bold;
    // Labels are keyed by their text, so a duplicate text keeps only the last label's boldness.
    for (QLabel *label : window->tools.value("Keyword")->controller->findChildren<QLabel *>())
        bold.insert(label->text(), label->font().bold());
    ASSERT_TRUE(bold.contains("Source"));
    EXPECT_FALSE(bold.value("Source"));
    EXPECT_TRUE(bold.value("Min. Range")) << "the label beside it";
}

TEST_F(MainWindowTest, ToolSignalsReachProgressBarAndTimeLabel)
{
    ASSERT_TRUE(window->showPostViewActions());
    ToolWidget *plot = window->tools.value("Plot");

    // A progress of -1 sets the range to 0..0, which turns the bar into a busy indicator without a
    // known end.
    emit plot->signalProgress(-1);
    EXPECT_EQ(window->mainProgress->minimum(), 0);
    EXPECT_EQ(window->mainProgress->maximum(), 0);
    emit plot->signalProgress(100);
    EXPECT_EQ(window->mainProgress->maximum(), 100);
    EXPECT_EQ(window->mainProgress->value(), 100);
    // Fractional progress is truncated, not rounded: 55.9 shows as 55.
    window->setProgress(55.9);
    EXPECT_EQ(window->mainProgress->value(), 55);

    // The label is the prefix, a space, the seconds with one decimal and " sec". So 2 after
    // "...results): " gives "...results):  2.0 sec", with two spaces.
    emit plot->signalTime("Time taken (creating plot results): ", 2);
    EXPECT_EQ(window->statusTimeWidget->text(), "Time taken (creating plot results):  2.0 sec");
}

TEST_F(MainWindowTest, StatusMessageShowsOneLineAndLogsTheText)
{
    // The one entry present right after construction is the start-up line with the application
    // name and version.
    ASSERT_EQ(window->status_log_entries.size(), 1);
    EXPECT_TRUE(window->status_log_entries.first().endsWith(
        "] " + Global::About().toString("APP_NAME") + " (version " +
        Global::Version().toString("APP_VERSION") + ")"));

    // The status line turns the CR and LF into one space each, so "alpha\r\nbeta" shows as "alpha
    // beta". The log keeps the raw text behind a bracketed timestamp that starts with the year.
    window->updateStatusMessage("alpha\r\nbeta");
    EXPECT_EQ(window->statusWidget->text(), "alpha  beta");
    EXPECT_TRUE(window->status_log_entries.last().endsWith("] alpha\r\nbeta"));
    EXPECT_TRUE(window->status_log_entries.last().startsWith("[20"));

    // With no argument the line is cleared, but an entry is still logged with empty text.
    window->updateStatusMessage();
    EXPECT_EQ(window->statusWidget->text(), "");
    EXPECT_TRUE(window->status_log_entries.last().endsWith("] "));

    // The log is capped at 2000 with the oldest entries dropped. Three entries plus 2001 new ones
    // make 2004, so the start-up line, "alpha", the empty one and "0" go, and "1" becomes the
    // first.
    for (int i = 0; i < 2001; ++i)
        window->updateStatusMessage(QString::number(i));
    EXPECT_EQ(window->status_log_entries.size(), 2000);
    EXPECT_TRUE(window->status_log_entries.first().endsWith("] 1"));
}

// A status text longer than the line stays inside the window: cut at its
// end, with its start in sight and the whole text as the tooltip.
TEST_F(MainWindowTest, ALongStatusLineIsCutAtItsEndWithTheWholeTextAsTooltip)
{
    ASSERT_TRUE(window->showPostViewActions());
    window->resize(900, 600);
    // The window must be shown with a fixed size for the status bar to lay out and elide its text.
    window->show();
    const QString text = "WARNING: OpenAI: API keys cannot be saved on this system: no credential "
                         "store is running; they are kept until the program closes. " +
                         QString(300, 'x');
    window->updateStatusMessage(text);
    QTest::qWait(50); // the status bar's layout
    ElidedLabel *line = window->statusWidget;
    EXPECT_EQ(line->text(), text);
    EXPECT_EQ(line->toolTip(), text);
    // The label's rectangle is mapped into window coordinates to prove it is not pushed past the
    // right edge.
    const QRect inWindow(line->mapTo(window.get(), QPoint(0, 0)), line->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " "
                                                   << inWindow.width() << " in " << window->width();
    EXPECT_GT(line->width(), 0);
    EXPECT_TRUE(line->shownText().startsWith("WARNING: OpenAI: API keys"))
        << line->shownText().toStdString();
    // U+2026 is the ellipsis the label appends when it cuts the text at its end.
    EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << line->shownText().toStdString();
    EXPECT_LE(window->width(), 900) << "a long text does not widen the window";

    // A short text replaces the elided one whole, with no ellipsis.
    window->updateStatusMessage("Ready to go");
    EXPECT_EQ(line->shownText(), "Ready to go");
}

TEST_F(MainWindowTest, WordListTargetDisablesAllTabsButWordAndKeyword)
{
    ASSERT_TRUE(window->showPostViewActions());
    // False from the target viewer means a word-list-only target. Only Word and Keyword stay
    // usable then.
    emit window->tarCorpusViewer->signalRawFiles(false);
    for (int i = 0; i < window->tabWidgetTools->count(); ++i) {
        const QString label = window->tabWidgetTools->tabText(i);
        const bool keeps = label == "Word" || label == "Keyword";
        EXPECT_EQ(window->tabWidgetTools->isTabEnabled(i), keeps) << label.toStdString();
    }
    // Clearing the viewer emits no signal, so the tabs keep the disabled state of the last signal.
    window->tarCorpusViewer->clear();
    EXPECT_FALSE(window->tabWidgetTools->isTabEnabled(0)) << "clearing sends nothing";
    emit window->tarCorpusViewer->signalRawFiles(true);
    for (int i = 0; i < window->tabWidgetTools->count(); ++i)
        EXPECT_TRUE(window->tabWidgetTools->isTabEnabled(i));
}

TEST_F(MainWindowTest, OnlyTheChatAiTabClickAsksForTheCloudNotice)
{
    ASSERT_TRUE(window->showPostViewActions());
    // The notice depends on a cloud service being current and the warning setting being on. Both
    // are set after the window exists, which works because they are read at click time.
    Global::AI().set("current_service", "OpenAI");
    Global::AI().set("show_ai_service_warning", true);
    auto *chat = qobject_cast<ChatAI *>(window->tools.value("ChatAI"));
    ASSERT_NE(chat, nullptr);
    QTabBar *bar = window->tabWidgetTools->tabBar();

    // A click on another tab (index 1, Plot) opens no box.
    emit bar->tabBarClicked(1);
    EXPECT_TRUE(chat->findChildren<QMessageBox *>().isEmpty());

    // Index 9 is ChatAI, the tenth in tab order. The click also switches to it.
    emit bar->tabBarClicked(9);
    EXPECT_EQ(window->tabWidgetTools->currentIndex(), 9);
    const auto boxes = chat->findChildren<QMessageBox *>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->text().startsWith("Remember that cloud API calls"));

    emit bar->tabBarClicked(9); // once per run
    EXPECT_EQ(chat->findChildren<QMessageBox *>().size(), 1);
}

TEST_F(MainWindowTest, MessageBoxesAreNonModalAndKept)
{
    // Each box is kept and reachable through lastWarningBox or lastInfoBox. Being non-modal, it
    // does not block the test.
    window->showErrorWarning("Something failed.");
    ASSERT_NE(window->lastWarningBox(), nullptr);
    EXPECT_EQ(window->lastWarningBox()->windowTitle(), "Warning");
    EXPECT_EQ(window->lastWarningBox()->text(), "Something failed.");
    EXPECT_FALSE(window->lastWarningBox()->isModal());
    // Boxes use the same stylesheet the window builds from the font settings.
    EXPECT_EQ(window->lastWarningBox()->styleSheet(), window->build_font_stylesheet());

    window->showInfoMessage("Done.");
    ASSERT_NE(window->lastInfoBox(), nullptr);
    EXPECT_EQ(window->lastInfoBox()->windowTitle(), "Information");
    EXPECT_FALSE(window->lastInfoBox()->isModal());
}

TEST_F(MainWindowTest, FontStyleSheet)
{
    Global::Fonts().set("comboBoxFontType", "Segoe UI");
    Global::Fonts().set("comboBoxFontSize", "11");
    EXPECT_EQ(window->build_font_stylesheet(), "font-family: 'Segoe UI'; font-size: 11pt");
    // The bold weight is appended only when checkBoxFontBold is true. The family and size come
    // from the combo-box settings.
    Global::Fonts().set("checkBoxFontBold", true);
    EXPECT_EQ(window->build_font_stylesheet(),
              "font-family: 'Segoe UI'; font-size: 11pt; font-weight: bold");
}

TEST_F(MainWindowTest, FullHdSettingCapsTheWindowAndCentresIt)
{
    Global::General().set("displayAtHD", true);
    // A second window is built directly, so it reads displayAtHD at construction.
    MainWindow hd(qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(hd.width(), std::min(1920, area.width()));
    EXPECT_EQ(hd.height(), std::min(1080, area.height()));
    // The window is centred horizontally: on an area 2560 wide starting at 0, a 1920-wide window
    // gets x = (2560 - 1920) / 2 = 640.
    EXPECT_EQ(hd.x(), area.left() + (area.width() - hd.width()) / 2);
}

TEST_F(MainWindowTest, CorpusPaneRowsAndCurrentDocument)
{
    CorpusListViewer *pane = window->tarCorpusViewer;
    // The third row has no document id. It is a word-list entry.
    pane->listModelCorpus->set_rows({{7, "a.txt"}, {3, "b.txt"}, {std::nullopt, "Word list only"}});
    // getRange counts only the two rows with ids here, not all three rows.
    EXPECT_EQ(pane->getRange(), 2);
    EXPECT_FALSE(pane->get_selected_doc_id().has_value());

    EXPECT_TRUE(pane->setCurrentDocId(3));
    EXPECT_EQ(pane->get_selected_doc_id(), std::optional<qint64>(3));
    // setCurrentDocId returns false for an id not in the rows and leaves the selection alone.
    EXPECT_FALSE(pane->setCurrentDocId(99));
    EXPECT_EQ(pane->get_selected_doc_id(), std::optional<qint64>(3))
        << "unlisted id changes nothing";

    // Row 0 is selected first so each case starts with an id. Rows -1 and 5 lie outside the list,
    // and row 2 has no id, so all three clear it.
    for (int outside : {-1, 2, 5}) {
        pane->setCurrentRow(0);
        pane->setCurrentRow(outside);
        EXPECT_FALSE(pane->get_selected_doc_id().has_value()) << outside;
    }

    // Clearing also empties the corpus name label.
    pane->clear();
    EXPECT_EQ(pane->getRange(), 0);
    EXPECT_TRUE(pane->labelName->text().isEmpty());
}

TEST(MainWindowStartupTest, UnwritablePerUserFolderEndsTheStartupWithItsMessage)
{
    QTemporaryDir dir;
    // The per-user root would have to live below a regular file.
    QFile blocker(dir.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The window is built on the blocked data path. Construction itself succeeds, and the failure
    // only shows in showPostViewActions.
    MainWindow window(qApp, baseNamesIn(dir.path(), dir.filePath("data")));

    // The box opens after the tools are made (with events processed in
    // between), so look for it on each turn of its own event loop.
    QString shownTitle, shownText;
    // An interval of 0 fires on every pass of the modal box's event loop, so the timer can read
    // the box and close it there.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shownTitle = box->windowTitle();
            shownText = box->text();
            box->close();
            closer.stop();
        }
    });
    closer.start();
    // Closing the box lets showPostViewActions return, and it returns false to end the start-up.
    EXPECT_FALSE(window.showPostViewActions());
    EXPECT_EQ(shownTitle, "Warning");
    EXPECT_EQ(shownText, "Lexmera is installed in a location that does not have the correct write "
                         "permissions to create and processs corpora. Lexmera will now close.");
}

} // namespace
} // namespace lexmera
