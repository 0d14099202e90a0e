// Where message boxes open under a real X server, through the real main
// window: KWIC's warnings on bracket choices it cannot take, the Keyword
// tab's "No hits found!", the corpus manager's "Update Library" warning and
// the "previous settings have been restored" notice at start each open
// centred over the window the user is in, inside the screen, and take the
// keyboard focus (Return, typed through the X server, closes them); once
// closed, the focus is back in the main window (Ctrl+O reaches it). So it is
// at a fresh start and after each window or box the user closes with a key;
// a box that closes by itself while the user works in another program leaves
// the focus with that program.
// The cases run in this program started again under Xvfb: with openbox at
// two screen sizes, and with no window manager at all.
#include "app/main_window.h"

#include "../base/https_test_server.h"
#include "../fake_http_server.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../tools/word/word_test_corpora.h"
#include "ai/chat_ai_engine.h"
#include "base/global.h"
#include "base/settings_manager.h"
#include "manager/library_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_library_manager.h"
#include "prefs/dialog_global_settings.h"
#include "tab_window_kit.h"
#include "test_base_names.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/keyword/ui/keyword_controller.h"
#include "tools/keyword/ui/keywordlist.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "window_manager_run.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace lexmera {
namespace {

// How far a box's centre may lie from its window's. Qt centres a box before
// it is framed, allowing for the frame it sees on the windows already shown,
// or for a guessed one (10 pixels wide, 40 high) where none has a frame.
constexpr int kCentreSlackX = 15;
constexpr int kCentreSlackY = 45;

QMessageBox *visibleBox(const QString &part)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(top);
        if (box && box->isVisible() && box->text().contains(part))
            return box;
    }
    return nullptr;
}

// The output of xdotool run with ARGS, without its last line break; empty
// when it fails.
QString runXdotool(const QStringList &args)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

// WINDOW with the frame the window manager put around it (QWidget's own
// frameGeometry may still hold a size from before the window was framed).
QRect framed(QWidget *window)
{
    const QMargins margins =
        window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    return window->geometry().marginsAdded(margins);
}

class BoxPlacementRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!insideWindowManagerRun())
            GTEST_SKIP() << "runs only under BoxPlacementUnderXTest";
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { closeMainWindow(window); }

    // The window at the size it takes at start, shown, its tools made. With
    // ACTIVE, the window has the focus as after the user's click into it
    // (without a window manager no window has it before) and the settings
    // step of the first turn is done.
    void startWindow(bool active = true)
    {
        window = makeMainWindow(dir);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
        if (!active)
            return;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
    }

    // The box showing PART opens over OVER, centred, inside the screen, as the
    // window with the keyboard focus; Return closes it. SHOT names its
    // screenshot (none when empty).
    void answerBoxOver(const QString &part, QWidget *over, const QString &shot = QString())
    {
        QPointer<QMessageBox> box;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = visibleBox(part)) != nullptr; }, 20000))
            << "no box with " << part.toStdString() << "; shown: "
            << (visibleBox(QString()) ? visibleBox(QString())->text().toStdString() : "none");
        ASSERT_TRUE(QTest::qWaitForWindowActive(box, 10000))
            << "the box " << part.toStdString() << " did not take the focus";
        // The window manager's last moves of a window it has just framed.
        QTest::qWait(300);
        ASSERT_TRUE(box);
        ASSERT_NE(box->parentWidget(), nullptr);
        EXPECT_EQ(box->parentWidget()->window(), over);
        const QRect frame = framed(box);
        const QRect under = framed(over);
        EXPECT_LE(std::abs(frame.center().x() - under.center().x()), kCentreSlackX)
            << part.toStdString() << ": box at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height() << " over " << under.x() << "," << under.y()
            << " " << under.width() << "x" << under.height();
        EXPECT_LE(std::abs(frame.center().y() - under.center().y()), kCentreSlackY)
            << part.toStdString() << ": box at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height() << " over " << under.x() << "," << under.y()
            << " " << under.width() << "x" << under.height();
        EXPECT_TRUE(box->screen()->availableGeometry().contains(frame))
            << part.toStdString() << ": box at " << frame.x() << "," << frame.y();
        if (!shot.isEmpty())
            saveScreenShot(shot);

        typeKeyThroughX("Return");
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 10000))
            << "Return did not close the box " << part.toStdString();
    }

    // A widget of WINDOW gets the keyboard focus, with no click.
    void expectFocusIn(QWidget *window)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget *focus = QApplication::focusWidget();
                return focus && focus->window() == window;
            },
            10000))
            << "no widget of the window has the keyboard focus";
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(BoxPlacementRun, SearchWarningsOpenCentredOverTheMainWindow)
{
    const TabSettingsReset settings(kwic_settings::module(), keyword_settings::module());
    kwic_ui_test::CorpusTexts corpus;
    corpus.texts = {{"love.txt", "we love a walk and we walk to love .\n"}};
    const QString target = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "love", corpus);
    word_test::TextCorpus refTexts;
    refTexts.texts = {{"walk.txt", "a walk is a walk .\n"}};
    const QString reference =
        word_test::buildTextCorpus(dir.filePath("corpora"), "reference", refTexts);
    startWindow();
    window->update_corpus_roles("tar", target, reference);

    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    QComboBox *term = kwic->kwicController()->comboBoxSearchTerm;
    const char *const choices[] = {"wa[l,r",   "[ab",  "a[b]c[d]", "x[",
                                   "[l]o[v]e", "lo[v", "[a",       "b["};
    bool first = true;
    for (const char *typed : choices) {
        SCOPED_TRACE(typed);
        term->setEditText(QString());
        QTest::keyClicks(term, typed);
        QTest::keyClick(term, Qt::Key_Return);
        answerBoxOver("bracket choice", window.get(),
                      first ? QStringLiteral("box_kwic_bracket_choice") : QString());
        expectFocusIn(window.get());
        first = false;
        ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    }

    auto *keyword = showToolTab<Keywordlist>(*window, "Keyword");
    ASSERT_NE(keyword, nullptr);
    keyword->keywordController()->comboBoxSource->setCurrentText("Word");
    keyword->keywordController()->comboBoxSearchTerm->setEditText("zebra");
    keyword->keywordController()->pushButtonStart->click();
    answerBoxOver("No hits found!", window.get(), "box_keyword_no_hits");
    expectFocusIn(window.get());
}

TEST_F(BoxPlacementRun, TheUpdateLibraryWarningOpensCentredOverTheCorpusManager)
{
    testing::FakeHttpServer lab;
    ASSERT_TRUE(lab.start());
    lab.on("GET", "/lexmera_resources/corpora/v2/available_corpora.json",
           [](const auto &, auto &out) {
               out.raw("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
           });
    setResourceServer(QString::fromStdString(lab.url()));
    startWindow();
    window->actionOpen_CorpusManager->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->corpusManager));
    auto *page =
        qobject_cast<WidgetLibraryManager *>(window->corpusManager->widgetPreBuiltCorpusBuilder);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->updater->control<WidgetDownload>("Download")->startButton(),
                      Qt::LeftButton);
    answerBoxOver("HTTP status 500", window->corpusManager, "box_update_library");
    window->corpusManager->accept();
    setResourceServer(QString());
}

TEST_F(BoxPlacementRun, ThePreviousSettingsNoticeTakesTheKeyboardFocus)
{
    const Result<QString> custom = baseNamesIn(dir.filePath("resources"), dir.filePath("data"))
                                       .get_application_support_path("custom_settings.ini");
    ASSERT_TRUE(custom.ok());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(*custom).path()));
    ASSERT_TRUE(init_save_settings({}, *custom).ok());
    startWindow(false);
    answerBoxOver("The previous settings have been restored.", window.get(),
                  "box_previous_settings_restored");
    EXPECT_TRUE(window->isVisible()) << "Return went to the box, not the window";

    // The keyboard focus is back in the main window, with no click: Ctrl+O,
    // typed through the X server, opens the corpus manager.
    expectFocusIn(window.get());
    saveScreenShot("focus_after_previous_settings_restored");
    QSignalSpy opened(window->actionOpen_CorpusManager, &QAction::triggered);
    typeKeyThroughX("ctrl+o");
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 10000))
        << "Ctrl+O did not reach the main window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->corpusManager->isVisible(); }, 10000));
    window->corpusManager->accept();
}

// Without a window manager nothing gives the focus back when the window that
// has it closes, nor gives it to the main window at start. For a fresh start
// with no box, and for each window or box closed with a key typed through the
// X server, a widget of the main window has the keyboard focus afterwards,
// with no click, and Ctrl+O typed through the X server opens the corpus
// manager.
TEST_F(BoxPlacementRun, EveryClosedWindowGivesTheKeyboardFocusBack)
{
    const TabSettingsReset settings(kwic_settings::module());
    kwic_ui_test::CorpusTexts corpus;
    corpus.texts = {{"love.txt", "we love a walk .\n"}};
    const QString target = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "love", corpus);
    startWindow(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents(); // the settings step of the first turn
    window->update_corpus_roles("tar", target, QString());
    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    kwic::Controller *bar = kwic->kwicController();

    // WINDOW itself has the focus. (QWindow::isActive counts a window whose
    // transient parent has it, as a box's main window, before the box has.)
    const auto focusOn = [](QWidget *window) {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 10000);
    };
    const auto boxWith = [](const QString &part) {
        QWidget *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = visibleBox(part)) != nullptr; }, 20000))
            << "no box with " << part.toStdString();
        return found;
    };
    const struct
    {
        const char *path;
        std::function<QWidget *()> open; // shows the window and returns it
        const char *closingKey;
        QString shot;
    } paths[] = {
        {"a fresh start with no box", nullptr, nullptr, QString()},
        {"the corpus manager closed with OK",
         [&] {
             window->actionOpen_CorpusManager->trigger();
             return static_cast<QWidget *>(window->corpusManager);
         },
         "Return", QString()},
        {"the corpus manager closed with Escape",
         [&] {
             window->actionOpen_CorpusManager->trigger();
             return static_cast<QWidget *>(window->corpusManager);
         },
         "Escape", QString()},
        {"Global Settings after Apply",
         [&] {
             window->actionSettings_Global->trigger();
             return static_cast<QWidget *>(window->globalSettings.data());
         },
         "Return", QString()},
        {"KWIC's No hits found!",
         [&] {
             showToolTab<Kwic>(*window, "KWIC");
             bar->comboBoxSearchTerm->setEditText("zebra");
             bar->pushButtonStart->click();
             return boxWith("No hits found!");
         },
         "Return", QStringLiteral("focus_ctrl_o_after_kwic_no_hits")},
        {"the ChatAI cloud-cost warning",
         [&] {
             Global::AI().set("current_service", ChatAIEngine::SERVICE_OPENAI());
             Global::AI().set("show_ai_service_warning", true);
             // A click on the part of the ChatAI tab that the tab bar's
             // scroll buttons leave in view.
             QTabBar *tabs = window->tabWidgetTools->tabBar();
             const QRect tab =
                 tabs->tabRect(window->tabWidgetTools->indexOf(window->tools.value("ChatAI")));
             QPoint at = tab.center();
             while (at.x() > tab.left() && tabs->childAt(at))
                 at.rx() -= 5;
             EXPECT_TRUE(tabs->rect().contains(at) && !tabs->childAt(at))
                 << "the ChatAI tab is out of view";
             QTest::mouseClick(tabs, Qt::LeftButton, {}, at);
             return boxWith("Remember that cloud API calls");
         },
         "Return", QString()},
        {"Advanced Search closed with Escape",
         [&] {
             showToolTab<Kwic>(*window, "KWIC");
             QTest::mouseClick(bar->checkBoxAdvSearch, Qt::LeftButton);
             return bar->dialogAdvancedSearch;
         },
         "Escape", QString()},
    };
    for (const auto &each : paths) {
        SCOPED_TRACE(each.path);
        if (each.open) {
            // The user is in the main window when the window opens.
            window->activateWindow();
            ASSERT_TRUE(focusOn(window.get()));
            const QPointer<QWidget> closing = each.open();
            ASSERT_FALSE(closing.isNull()) << "the window did not open";
            EXPECT_TRUE(focusOn(closing)) << "the window did not take the focus";
            typeKeyThroughX(each.closingKey);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return closing.isNull() || !closing->isVisible(); }, 10000))
                << each.closingKey << " did not close the window";
        }
        expectFocusIn(window.get());
        QSignalSpy opened(window->actionOpen_CorpusManager, &QAction::triggered);
        typeKeyThroughX("ctrl+o");
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 10000))
            << "Ctrl+O did not reach the main window";
        if (opened.count() == 1) {
            ASSERT_TRUE(focusOn(window->corpusManager));
            if (!each.shot.isEmpty())
                saveScreenShot(each.shot);
            window->corpusManager->accept();
        }
    }
}

// The user works in another program while a check for updates that they
// started runs; its progress box closes by itself when the check ends (here
// it finds only the version the user chose to skip, so no other box opens).
// The keyboard focus stays with the other program: no window of this one
// takes it, and the X server still gives it to the other program's window.
TEST_F(BoxPlacementRun, ABoxThatClosesByItselfLeavesTheFocusWithAnotherProgram)
{
    const auto resetSettings = qScopeGuard([] { Global::resetToDefaults(); });
    HttpsTestServer server;
    ASSERT_TRUE(server.start());
    Global::Version().set("VERSION_CHECK_URL", server.url("/latest_version.json"));
    Global::Updates().set("skippedVersion", "9.0");
    HttpsTestServer::Reply skipped{200, "OK",
                                   R"({"version":"9.0","platforms":{"linux":{"url":"u"}}})"};
    skipped.held = true;
    server.setReply("/latest_version.json", skipped);
    startWindow();
    window->updateCaCertificateFile = server.caFile();

    window->actionHelp_CheckForUpdates->trigger();
    QPointer<QProgressDialog> progress;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QProgressDialog *>(top); box && box->isVisible())
                    progress = box;
            }
            return !progress.isNull();
        },
        10000));
    // The box has the focus itself (QTest::qWaitForWindowActive counts a box
    // whose main window has it, before the box has taken it).
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == progress; }, 10000));
    // The check waits for the server's answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestedPaths.isEmpty(); }, 20000));

    // The user turns to the other program: its window takes the focus, through
    // the window manager where there is one.
    QProcess other;
    const QString title =
        QStringLiteral("another program %1").arg(QCoreApplication::applicationPid());
    other.start("xmessage", {"-title", title, "A window of another program"});
    ASSERT_TRUE(other.waitForStarted(10000));
    const QString otherWindow = runXdotool({"search", "--sync", "--name", "^" + title + "$"});
    ASSERT_FALSE(otherWindow.isEmpty()) << "the other program shows no window";
    runXdotool({windowManagerOfRun() == "none" ? "windowfocus" : "windowactivate", "--sync",
                otherWindow.section('\n', 0, 0)});
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, 10000))
        << "the program did not learn that another one has the focus";

    server.releaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isNull() || !progress->isVisible(); }, 20000))
        << "the check did not end";
    // A request for the focus is answered within moments; none may come.
    EXPECT_FALSE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 2000))
        << "a window of the program took the focus";
    EXPECT_EQ(runXdotool({"getwindowfocus"}), otherWindow.section('\n', 0, 0));
    saveScreenShot("focus_stays_with_another_program");

    other.kill();
    other.waitForFinished(10000);
}

// Runs this program again under Xvfb for each window manager and screen
// size; only the cases above run there.
TEST(BoxPlacementUnderXTest, BoxesOpenCentredAndTakeTheFocus)
{
    const struct
    {
        bool openbox;
        QSize screen;
    } runs[] = {{true, {1600, 1000}}, {true, {1280, 800}}, {false, {1280, 800}}};
    for (const auto &each : runs) {
        SCOPED_TRACE(std::string(each.openbox ? "openbox " : "none ") +
                     std::to_string(each.screen.width()) + "x" +
                     std::to_string(each.screen.height()));
        RunUnderX run{"BoxPlacementRun.*", 5};
        run.screen = each.screen;
        run.openbox = each.openbox;
        run.tools = QStringList{"xdotool", "xmessage"};
        expectPassingUnderWindowManager(run);
    }
}

} // namespace
} // namespace lexmera
