// Boxes and dialogs raised while the corpus manager is open, through the real
// main window: a warning that the manager sends (a corpus in use refused for
// deletion, a damaged corpus refused as target) hangs on the manager and
// closes with Return, once, without a twin; the token definition dialog opens
// inside the screen. The same road runs once more under a real window
// manager (Xvfb and openbox, where installed), with the key typed through the
// X server.
#include "app/main_window.h"

#include "../search/ui/pane_test_corpora.h"
#include "../test_files.h"
#include "base/global.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/token_settings.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "tab_window_kit.h"
#include "window_manager_run.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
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

// Runs this program once more under Xvfb with openbox, where only the two
// cases below run.
TEST(BoxesUnderWindowManagerTest, BoxesAndDialogsUnderOpenbox)
{
    RunUnderX run{"WindowManagerRun.*", 2};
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

} // namespace
} // namespace lexmera
