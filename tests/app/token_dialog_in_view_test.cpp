// The token definition dialog, opened from the corpus builder of the real
// main window at the size it is given (1248 x 702, what a 1280 x 800 screen
// leaves under a title bar): the whole form lies in the scroll area's view,
// so "Test", at its bottom, is seen and pressed without scrolling. Checked on
// the offscreen platform against the view that size gives, and on a real
// 1280 x 800 screen under a window manager (Xvfb and openbox, where
// installed), where the dialog with its frame lies on the screen as well.
#include "app/main_window.h"

#include "base/global.h"
#include "corpus/tokens/tokens.h"
#include "manager/ui/token_settings.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "tab_window_kit.h"
#include "window_manager_run.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The size the builder gives the dialog.
constexpr QSize kDialogSize(1248, 702);

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class TokenDialogInViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        Tokens::settings().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = makeMainWindow(dir);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
        QCoreApplication::processEvents(); // the settings step of the first turn
    }
    void TearDown() override
    {
        if (window && window->corpusManager)
            window->corpusManager->accept();
        closeMainWindow(window);
        Tokens::settings().resetToDefaults();
        Global::resetToDefaults();
    }

    // File > "Open Corpus Manager...", the files builder, then "Show Token
    // Definition Settings": the dialog, shown.
    TokenSettings *openTokenDialog()
    {
        window->actionOpen_CorpusManager->trigger();
        WidgetCorpusManager *manager = window->corpusManager;
        EXPECT_TRUE(manager->isVisible());
        manager->tabs->setCurrentIndex(1);
        auto *button = manager->findChild<QPushButton *>("pushButtonTokenDefinition");
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        TokenSettings *dialog =
            manager->widgetRawFilesCorpusBuilder->widgetRawOptions->basicOptions->tokenSettings;
        EXPECT_TRUE(dialog->isVisible());
        QCoreApplication::processEvents();
        return dialog;
    }

    // "Test" lies whole in the scroll area's view, no scrolling is needed,
    // and pressing it lists the tokens of the sample text.
    void testButtonIsInView(TokenSettings &dialog)
    {
        QScrollArea *area = dialog.ui.scrollArea;
        QPushButton *test = dialog.ui.pushButtonTest;
        const QRect inView(test->mapTo(area->viewport(), QPoint(0, 0)), test->size());
        EXPECT_TRUE(area->viewport()->rect().contains(inView))
            << "Test at " << rectText(inView).toStdString() << " in a view of "
            << rectText(area->viewport()->rect()).toStdString();
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the form scrolls";
        QTest::mouseClick(test, Qt::LeftButton);
        EXPECT_GT(dialog.ui.listWidgetTestingResults->count(), 0);
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

// The offscreen screen (800 x 600) keeps the dialog smaller than its size, so
// the view it would have at 1248 x 702 is worked out from what lies around
// the scroll area: the form must fit that view whole.
TEST_F(TokenDialogInViewTest, TheFormFitsTheViewAtTheDialogsSize)
{
    TokenSettings *dialog = openTokenDialog();
    ASSERT_NE(dialog, nullptr);
    QScrollArea *area = dialog->ui.scrollArea;
    const int frames = 2 * area->frameWidth();
    const QSize view(kDialogSize.width() - (dialog->width() - area->width()) - frames,
                     kDialogSize.height() - (dialog->height() - area->height()) - frames);
    const QSize form = area->widget()->minimumSizeHint();
    EXPECT_LE(form.height(), view.height()) << "a view of " << view.width() << "x" << view.height();
    EXPECT_LE(form.width(), view.width()) << "a view of " << view.width() << "x" << view.height();
    QTest::mouseClick(dialog->ui.pushButtonTest, Qt::LeftButton);
    EXPECT_GT(dialog->ui.listWidgetTestingResults->count(), 0);
    dialog->close();
}

// Runs this program once more on a 1280 x 800 Xvfb screen with openbox,
// where only the case below runs.
TEST(TokenDialogUnderWindowManagerTest, OnA1280x800ScreenUnderOpenbox)
{
    RunUnderX run{"TokenDialogWindowManagerRun.*", 1};
    run.screen = QSize(1280, 800);
    expectPassingUnderWindowManager(run);
}

using TokenDialogWindowManagerRun = UnderWindowManager<TokenDialogInViewTest>;

TEST_F(TokenDialogWindowManagerRun, TheDialogAndItsTestButtonAreOnTheScreen)
{
    TokenSettings *dialog = openTokenDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog takes the size it is given at once, but a window manager
    // reports the sizes it was asked for one by one: first the one the dialog
    // was mapped at, then the one it was given. The first report comes before
    // the window is exposed, so the size counts only once it is.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return dialog->windowHandle() && dialog->windowHandle()->isExposed() &&
                   dialog->size() == kDialogSize;
        },
        5000))
        << dialog->width() << "x" << dialog->height();
    QCoreApplication::processEvents();
    const QRect screen = dialog->screen()->availableGeometry();
    ASSERT_EQ(dialog->screen()->geometry().size(), QSize(1280, 800));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(dialog->frameGeometry()); }, 5000))
        << "dialog " << rectText(dialog->frameGeometry()).toStdString() << " on "
        << rectText(screen).toStdString();
    QPushButton *test = dialog->ui.pushButtonTest;
    const QRect onScreen(test->mapToGlobal(QPoint(0, 0)), test->size());
    EXPECT_TRUE(screen.contains(onScreen)) << rectText(onScreen).toStdString();
    testButtonIsInView(*dialog);
    dialog->close();
}

} // namespace
} // namespace lexmera
