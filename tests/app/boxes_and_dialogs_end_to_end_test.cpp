// Boxes and dialogs raised while the corpus manager is open, through the real
// main window: a warning that the manager sends (a corpus in use refused for
// deletion, a damaged corpus refused as target) hangs on the manager and
// closes with Return, once, without a twin; the token definition dialog opens
// inside the screen; after a build with a file that cannot be read, the list
// of such files comes first and the question what to do with the new corpus
// only after it, never the two at once. The same roads run once more under a
// real X server (Xvfb, with openbox and with no window manager, where
// installed), with the key typed through the X server.
#include "app/main_window.h"

#include "../search/ui/pane_test_corpora.h"
#include "../test_files.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/token_settings.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "tab_window_kit.h"
#include "widgets/file_list.h"
#include "widgets/message_box_scroll.h"
#include "window_manager_run.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Waits, bounded, until DONE holds; false when it never did.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

class BoxesRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = showMainWindowOnBundledResources(dir);
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents(); // the settings step of the first turn
        userFolder = userCorpusFolder(*window);
    }
    void TearDown() override
    {
        for (QMessageBox *box : openBoxes())
            box->close();
        if (window && window->corpusManager)
            window->corpusManager->accept();
        closeMainWindow(window);
        Global::resetToDefaults();
    }

    QString corpus(const QString &name)
    {
        const QString built = buildTextCorpus(dir.filePath("build"), name,
                                              {{"a.txt", "The cat sat."}, {"b.txt", "A dog."}});
        const QString path = userFolder + "/" + name + ".db";
        EXPECT_TRUE(QFile::copy(built, path));
        return path;
    }
    void openManager()
    {
        window->actionOpen_CorpusManager->trigger();
        ASSERT_TRUE(window->corpusManager->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->corpusManager));
    }
    TreeWidgetLibrary *library()
    {
        auto *page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        return page ? page->tree_widget : nullptr;
    }
    QWidget *rowControl(const QString &fileName, const QString &name)
    {
        QTreeWidgetItem *row = library()->rowForTreePath("user/" + fileName);
        EXPECT_NE(row, nullptr) << fileName.toStdString();
        return row ? library()->actionCell(row)->control(name) : nullptr;
    }
    void click(const QString &fileName, const QString &name)
    {
        QTest::mouseClick(rowControl(fileName, name), Qt::LeftButton);
    }

    // The one warning box open now: it hangs on the corpus manager, is the
    // window the user is in and closes with Return, typed by TYPE_RETURN.
    void answerTheWarningWithReturn(const QString &startsWith,
                                    const std::function<void(QMessageBox *)> &typeReturn)
    {
        const QList<QMessageBox *> boxes = openBoxes();
        ASSERT_EQ(boxes.size(), 1);
        QPointer<QMessageBox> box = boxes[0];
        EXPECT_TRUE(box->text().startsWith(startsWith)) << box->text().toStdString();
        ASSERT_NE(box->parentWidget(), nullptr);
        EXPECT_EQ(box->parentWidget()->window(), window->corpusManager);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        typeReturn(box);
        EXPECT_TRUE(waitFor([&] { return box.isNull() || !box->isVisible(); }))
            << "Return did not close the warning box";
    }

    // The user's road of the faults: a corpus in use refused for deletion
    // (asked twice while the first box is open), a damaged corpus refused as
    // target; each warning answered with Return.
    void warningsInTheManagerCloseWithReturn(const std::function<void(QMessageBox *)> &typeReturn)
    {
        corpus("alpha");
        writeTestFile(userFolder + "/broken.db", "just nineteen bytes");
        openManager();
        click("alpha.db", "Tar");
        ASSERT_EQ(window->tar_corpus_path, userFolder + "/alpha.db");

        click("alpha.db", "Delete");
        click("alpha.db", "Delete");
        answerTheWarningWithReturn(
            "The corpus \"alpha.db\" cannot be deleted because it is currently in use as the "
            "target corpus.",
            typeReturn);
        EXPECT_TRUE(openBoxes().isEmpty()) << "the same warning twice makes one box";

        click("broken.db", "Tar");
        answerTheWarningWithReturn("The selected target corpus \"broken.db\" could not be loaded.",
                                   typeReturn);
        EXPECT_EQ(window->tar_corpus_path, userFolder + "/alpha.db");
        EXPECT_TRUE(window->corpusManager->isVisible()) << "the manager stays open";
    }

    // The token definition dialog of the builder, opened by its button, lies
    // inside the available area of the screen; where it fits whole (not on
    // the 800 x 600 offscreen screen, where it scrolls), Reset shows too.
    void tokenDialogOpensInsideTheScreen(bool fitsWhole)
    {
        openManager();
        auto *button = window->corpusManager->findChild<QPushButton *>("pushButtonTokenDefinition");
        ASSERT_NE(button, nullptr);
        button->click();
        TokenSettings *dialog = window->corpusManager->widgetRawFilesCorpusBuilder->widgetRawOptions
                                    ->basicOptions->tokenSettings;
        ASSERT_TRUE(dialog->isVisible());
        const QRect area = window->corpusManager->screen()->availableGeometry();
        // A window manager reports the sizes it was asked for one by one:
        // wait for the last.
        const QSize whole(1248, 702);
        EXPECT_TRUE(waitFor([&] {
            return area.contains(dialog->frameGeometry()) &&
                   (!fitsWhole || dialog->size() == whole);
        })) << "dialog "
            << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height() << " on "
            << area.width() << "x" << area.height();
        if (fitsWhole) {
            auto *reset = dialog->findChild<QPushButton *>("pushButtonReset");
            ASSERT_NE(reset, nullptr);
            EXPECT_TRUE(area.contains(QRect(reset->mapToGlobal(QPoint(0, 0)), reset->size())))
                << "Reset is within reach";
        }
        dialog->close();
    }

    // A build from the page in which one of two files cannot be read: the
    // list of that file opens first and is the window the user is in, while
    // the build and its indexing end behind it; the question what to do with
    // the new corpus opens only once the list is closed (by CLOSE_LIST), the
    // corpus manager has the keyboard focus again after it, and the corpus is
    // whole. SHOTS: screenshots of the two boxes.
    void
    listOfUnreadableFilesComesBeforeTheQuestion(const std::function<void(QWidget *)> &closeList,
                                                bool shots = false)
    {
        openManager();
        window->corpusManager->tabs->setCurrentIndex(1);
        WidgetRawFilesCorpusBuilder *page = window->corpusManager->widgetRawFilesCorpusBuilder;
        page->lineEditCorpusName->setText("half read");
        const QString unreadable = writeTestFile(dir.filePath("in/latin.txt"), "caf\xe9 cr\xe8me");
        page->listWidgetFilesList->addFiles(
            {writeTestFile(dir.filePath("in/good.txt"), "The cat sat on the mat."), unreadable});
        QSignalSpy created(page, &WidgetRawFilesCorpusBuilder::corpusCreated);

        // Each box runs an event loop of its own, inside which the rest of
        // the build is delivered: the user's look at the screen and answer
        // are steps taken from a timer on whichever loop runs. Past its
        // deadline the timer closes whatever box is open, so that a box that
        // never closes cannot hang the test.
        enum class Step { List, BuildEnded, Question, Answered };
        Step step = Step::List;
        QPointer<MessageBoxScroll> list;
        QString listed;
        bool listOnTopWhenBuilt = false;
        int boxesWhenBuilt = -1;
        bool buildingWhenBuilt = false;
        QString question;
        int boxesWithQuestion = -1;
        bool listGoneWithQuestion = false;
        const QDeadlineTimer deadline(120000);
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (deadline.hasExpired()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                return;
            }
            switch (step) {
            case Step::List:
                list = qobject_cast<MessageBoxScroll *>(modal);
                if (list) {
                    listed = list->scrollText()->toPlainText();
                    step = Step::BuildEnded;
                }
                return;
            case Step::BuildEnded:
                // The creator's result and the indexing after it arrive
                // while the list is open: both threads end behind it.
                if (!page->objThread.isNull() || !page->indexThread.isNull() || !list ||
                    !list->isActiveWindow())
                    return;
                listOnTopWhenBuilt = modal == list.data();
                boxesWhenBuilt = openBoxes().size();
                buildingWhenBuilt = page->isBuilding();
                if (shots)
                    saveScreenShot("raw_build_1_unreadable_files_list");
                step = Step::Question;
                closeList(list);
                return;
            case Step::Question:
                if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isActiveWindow()) {
                    question = box->text();
                    boxesWithQuestion = openBoxes().size();
                    listGoneWithQuestion = list.isNull() || !list->isVisible();
                    if (shots)
                        saveScreenShot("raw_build_2_question_after_the_list");
                    step = Step::Answered;
                    QTimer::singleShot(0, box->button(QMessageBox::Ok), &QAbstractButton::click);
                }
                return;
            case Step::Answered:
                return;
            }
        });
        look.start(10);
        QTest::mouseClick(page->pushButtonCreate, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return created.count() == 1; }, 130000))
            << "the build did not end with its question; step " << int(step);
        look.stop();

        EXPECT_TRUE(listed.contains(unreadable)) << listed.toStdString();
        EXPECT_TRUE(listOnTopWhenBuilt) << "a box over the list";
        EXPECT_EQ(boxesWhenBuilt, 0) << "the question opened over the list";
        EXPECT_TRUE(buildingWhenBuilt) << "the build ends with its question";
        EXPECT_EQ(question,
                  "The corpus has been created. View the corpus in the Corpus Library tab.");
        EXPECT_TRUE(listGoneWithQuestion);
        EXPECT_EQ(boxesWithQuestion, 1);
        EXPECT_EQ(created.at(0), QVariantList({"user", "half read.db", ""}));
        EXPECT_FALSE(page->isBuilding());
        // The keyboard focus is back in the corpus manager, with no click.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window->corpusManager))
            << "no window has the keyboard focus after the question";
        Result<SqliteDb> db =
            SqliteDb::open(userFolder + "/half read.db", SqliteDb::Mode::ReadOnly);
        ASSERT_TRUE(db.ok());
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), "ok");
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM docs")->toInt(), 1);
    }

    QTemporaryDir dir;
    QString userFolder;
    std::unique_ptr<MainWindow> window;
};

// Return pressed in the box's window as the platform delivers it: a window
// that a modal window blocks drops it. (The press answers the box; its window
// may be gone before a release could follow.)
void returnThroughThePlatform(QMessageBox *box)
{
    QTest::keyPress(box->windowHandle(), Qt::Key_Return);
}

// Return typed through the X server into whatever window has the focus.
void returnThroughTheXServer(QMessageBox *)
{
    typeKeyThroughX("Return");
}

TEST_F(BoxesRoadTest, WarningsInTheManagerCloseWithReturn)
{
    warningsInTheManagerCloseWithReturn(returnThroughThePlatform);
}

TEST_F(BoxesRoadTest, TokenDialogOpensInsideTheScreen)
{
    tokenDialogOpensInsideTheScreen(false); // the offscreen screen is 800 x 600
}

TEST_F(BoxesRoadTest, ListOfUnreadableFilesComesBeforeTheQuestion)
{
    listOfUnreadableFilesComesBeforeTheQuestion(
        [](QWidget *list) { QTest::keyPress(list->windowHandle(), Qt::Key_Return); });
}

// Runs this program once more under Xvfb with openbox, where only the three
// cases below run.
TEST(BoxesUnderWindowManagerTest, BoxesAndDialogsUnderOpenbox)
{
    RunUnderX run{"WindowManagerRun.*", 3};
    run.tools = QStringList{"xdotool"};
    expectPassingUnderWindowManager(run);
}

// And once more with no window manager at all.
TEST(BoxesUnderWindowManagerTest, BoxesInTurnWithoutAWindowManager)
{
    RunUnderX run{"NoWindowManagerRun.*", 1};
    run.screen = QSize(1280, 800);
    run.openbox = false;
    run.tools = QStringList{"xdotool"};
    expectPassingUnderWindowManager(run);
}

// The window at the size a user's window has at start (80% of the screen).
using WindowManagerRun = UnderWindowManager<BoxesRoadTest>;

TEST_F(WindowManagerRun, WarningsInTheManagerCloseWithReturn)
{
    warningsInTheManagerCloseWithReturn(returnThroughTheXServer);
}

TEST_F(WindowManagerRun, TokenDialogOpensInsideTheScreen)
{
    tokenDialogOpensInsideTheScreen(true);
}

TEST_F(WindowManagerRun, ListOfUnreadableFilesComesBeforeTheQuestion)
{
    listOfUnreadableFilesComesBeforeTheQuestion([](QWidget *) { typeKeyThroughX("Return"); }, true);
}

// Without a window manager no window has the focus until the user clicks
// into one: the window is given it as that click would.
class NoWindowManagerRun : public BoxesRoadTest
{
protected:
    void SetUp() override
    {
        if (!insideWindowManagerRun())
            GTEST_SKIP() << "runs only in the run under X";
        BoxesRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        window->showNormal();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(NoWindowManagerRun, ListOfUnreadableFilesComesBeforeTheQuestion)
{
    listOfUnreadableFilesComesBeforeTheQuestion([](QWidget *) { typeKeyThroughX("Return"); }, true);
}

} // namespace
} // namespace lexmera
