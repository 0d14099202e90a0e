// The search bars of the eight search tabs and the Wordcloud's bar in the
// real main window, at the size the window starts at on a 1280 x 800 screen
// (1024 x 640) and on a 1600 x 1000 one (1280 x 800), under Xvfb with
// openbox and once without a window manager: the search box and "Start" (the
// Wordcloud: its source list and "Start") lie side by side in the bar and
// the window without scrolling, the controls of the other rows keep their
// sizes, and a press of "Start" on a small target leaves the bar where it
// was. Offscreen: a bar too narrow for its search
// row keeps the search box in view when "Start" is disabled under the focus.
#include "../tools/word/word_test_corpora.h"
#include "tab_test_kit.h"
#include "tab_window_kit.h"
#include "window_manager_run.h"

#include "app/main_window.h"
#include "search/ui/search_bar_frame.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/ui/cluster_controller.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/collocate/ui/collocate_controller.h"
#include "tools/common/search_tool_widget.h"
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file_controller.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/keyword/ui/keyword_controller.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/ui/ngram_controller.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist_controller.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "tools/wordcloud/ui/wordcloud_controller.h"
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lexmera {
namespace {

const QStringList kBarTabs = {"KWIC",      "Plot", "File View", "Cluster",  "N-Gram",
                              "Collocate", "Word", "Keyword",   "Wordcloud"};

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QScrollArea *scrollAreaOf(SearchBarFrame &bar)
{
    return bar.findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
}

// WIDGET's rectangle in the coordinates of TARGET, one of its ancestors.
QRect rectIn(QWidget *widget, QWidget *target)
{
    return QRect(widget->mapTo(target, QPoint(0, 0)), widget->size());
}

// What the tests look at in a tab's bar: its scroll area, the controls that
// must lie whole in view, left to right on one row, and its "Start".
struct BarView
{
    QScrollArea *area = nullptr;
    QList<QWidget *> inView;
    QPushButton *start = nullptr;
};

BarView barViewOf(SearchBarFrame &bar)
{
    return {scrollAreaOf(bar), QList<QWidget *>{bar.comboBoxSearchTerm, bar.pushButtonStart},
            bar.pushButtonStart};
}

// The Wordcloud's bar: its row from the source list on, and "Start".
BarView barViewOf(wordcloud::Controller &bar)
{
    return {bar.scrollArea, QList<QWidget *>{bar.comboBoxSource, bar.pushButtonStart},
            bar.pushButtonStart};
}

BarView barViewOf(ToolWidget &tab)
{
    if (auto *bar = qobject_cast<SearchBarFrame *>(tab.controller))
        return barViewOf(*bar);
    if (auto *bar = qobject_cast<wordcloud::Controller *>(tab.controller))
        return barViewOf(*bar);
    return {};
}

// The controls of BAR that must be in view lie whole in its scroll area's
// view (or, outside the scroll area, in the bar), each right of the one
// before on its row.
void expectInView(const BarView &bar, const std::string &where)
{
    QWidget *top = bar.area->window();
    QRect before;
    for (QWidget *control : bar.inView) {
        QWidget *shown =
            bar.area->isAncestorOf(control) ? bar.area->viewport() : bar.area->parentWidget();
        const QRect inShown = rectIn(control, shown);
        EXPECT_TRUE(shown->rect().contains(inShown))
            << where << ": " << control->objectName().toStdString() << " at "
            << rectText(inShown).toStdString() << " in a "
            << (shown == bar.area->viewport() ? "view" : "bar") << " of "
            << rectText(shown->rect()).toStdString();
        const QRect inTop = rectIn(control, top);
        if (before.isValid()) {
            EXPECT_GE(inTop.left(), before.right()) << where;
            EXPECT_TRUE(inTop.top() < before.bottom() && before.top() < inTop.bottom()) << where;
        }
        before = inTop;
    }
}

// No control of BAR is narrower than it asks to be: what does not fit the
// view is reached by the scroll bar, not squeezed.
void expectControlsKeepTheirSizes(const BarView &bar, const std::string &where)
{
    for (QWidget *control : bar.area->widget()->findChildren<QWidget *>()) {
        const bool measured =
            qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractSpinBox *>(control) ||
            qobject_cast<QAbstractButton *>(control) || qobject_cast<QLabel *>(control);
        if (!measured || !control->isVisible())
            continue;
        const int wanted = std::min(control->minimumSizeHint().width(), control->maximumWidth());
        EXPECT_GE(control->width(), wanted) << where << ": " << control->metaObject()->className()
                                            << " " << control->objectName().toStdString();
    }
}

// The nine tabs' settings at their defaults around a test.
class AllSearchTabsReset
{
public:
    AllSearchTabsReset()
        : m_reset(plot_settings::module(), file_settings::module(), cluster_settings::module(),
                  ngram_settings::module(), collocate_settings::module(),
                  wordlist_settings::module(), keyword_settings::module(),
                  wordcloud_settings::module())
    {
    }

private:
    TabSettingsReset m_reset;
};

// In the run under X: a main window at the size its screen gives it at start,
// with a small target and reference corpus.
class SearchBarsUnderXRun : public CorpusSuiteTest
{
protected:
    static void SetUpTestSuite()
    {
        word_test::TextCorpus target;
        target.texts = {{"a.txt", "the cat sat on the mat . the dog ran .\n"},
                        {"b.txt", "the cat and the dog sat .\n"}};
        s_target = word_test::buildTextCorpus(suiteFolder(), "target", target);
        word_test::TextCorpus reference;
        reference.texts = {{"r.txt", "the bird flew over the hill .\n"}};
        s_reference = word_test::buildTextCorpus(suiteFolder(), "reference", reference);
    }

    // The window at the size it takes at start, shown and active (without a
    // window manager, as after the user's click into it).
    void SetUp() override
    {
        if (!insideWindowManagerRun())
            GTEST_SKIP() << "runs only in the run under X";
        ASSERT_TRUE(dir.isValid());
        reset = std::make_unique<AllSearchTabsReset>();
        // Every entry of the small corpora, whatever its keyness.
        collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
        keyword_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
        window = makeMainWindow(dir);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        closeMainWindow(window);
        reset.reset();
    }

    // Every tab with a bar in turn: its box and Start in view and in the
    // window, its other controls at their sizes; then "cat" searched (the
    // Wordcloud: a cloud of the scratch pad's words) with a click on Start,
    // after which the bar has not scrolled and the box and Start are still
    // in view.
    void checkEveryTab()
    {
        window->update_corpus_roles("tar", s_target, s_reference);
        for (const QString &name : kBarTabs) {
            const std::string where = name.toStdString();
            auto *tab = showToolTab<ToolWidget>(*window, name);
            ASSERT_NE(tab, nullptr) << where;
            const BarView bar = barViewOf(*tab);
            ASSERT_NE(bar.area, nullptr) << where;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            QCoreApplication::processEvents();
            EXPECT_EQ(bar.area->horizontalScrollBar()->value(), 0) << where;
            expectInView(bar, where);
            expectControlsKeepTheirSizes(bar, where);
            for (QWidget *control : bar.inView) {
                const QRect inWindow = rectIn(control, window.get());
                EXPECT_TRUE(window->rect().contains(inWindow))
                    << where << ": " << control->objectName().toStdString() << " at "
                    << rectText(inWindow).toStdString() << " in a window of " << window->width()
                    << "x" << window->height();
            }

            if (auto *cloud = qobject_cast<Wordcloud *>(tab))
                cloud->view_controller->scratchpad->textEditScratchPad->setPlainText("cat sat");
            else
                qobject_cast<SearchBarFrame *>(tab->controller)
                    ->comboBoxSearchTerm->setEditText("cat");
            QTest::mouseClick(bar.start, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !tab->isSearchRunning() && !tab->isAiRunning() && bar.start->isEnabled();
                },
                30000))
                << where;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    ADD_FAILURE() << where << ": " << box->text().toStdString();
                    box->close();
                }
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(bar.area->horizontalScrollBar()->value(), 0) << where << " after Start";
            expectInView(bar, where + " after Start");
            saveTestShot(*window, QStringLiteral("searchbar_%1_%2x%3")
                                      .arg(QString(name).remove(' ').toLower())
                                      .arg(window->width())
                                      .arg(window->height()));
        }
    }

    static inline QString s_target;
    static inline QString s_reference;
    QTemporaryDir dir;
    std::unique_ptr<AllSearchTabsReset> reset;
    std::unique_ptr<MainWindow> window;
};

// The window at the size a screen of SCREEN gives it at start (80% of it),
// with openbox or, where OPENBOX is false, with no window manager.
void runUnderX(QSize screen, bool openbox)
{
    RunUnderX run{"SearchBarsUnderXRun.*", 1};
    run.screen = screen;
    run.openbox = openbox;
    expectPassingUnderWindowManager(run);
}

TEST(SearchBarsUnderWindowManagerTest, OnA1280x800ScreenUnderOpenbox)
{
    runUnderX(QSize(1280, 800), true);
}

TEST(SearchBarsUnderWindowManagerTest, OnA1600x1000ScreenUnderOpenbox)
{
    runUnderX(QSize(1600, 1000), true);
}

TEST(SearchBarsUnderWindowManagerTest, OnA1280x800ScreenWithoutAWindowManager)
{
    runUnderX(QSize(1280, 800), false);
}

TEST_F(SearchBarsUnderXRun, EveryTabShowsItsSearchBoxAndStartAtTheStartSize)
{
    const QRect screen = window->screen()->availableGeometry();
    const QSize expected(int(screen.width() * 0.8), int(screen.height() * 0.8));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == expected; }, 5000))
        << window->width() << "x" << window->height() << " on " << rectText(screen).toStdString();
    checkEveryTab();
}

// Offscreen, each bar alone and narrower than its search row: Start takes
// the focus with a click and is disabled for the run, which moves the focus
// on; the bar does not scroll the search box away for it.
TEST(SearchBarAloneTest, DisablingAFocusedStartLeavesTheSearchBoxInView)
{
    const AllSearchTabsReset reset;
    using Make = std::function<SearchBarFrame *()>;
    const std::vector<std::pair<const char *, Make>> bars = {
        {"KWIC", [] { return new kwic::Controller(nullptr); }},
        {"Plot", [] { return new plot::Controller(nullptr); }},
        {"File View", [] { return new file_view::Controller(nullptr); }},
        {"Cluster", [] { return new cluster::Controller(nullptr); }},
        {"N-Gram", [] { return new ngram::Controller(nullptr); }},
        {"Collocate", [] { return new collocate::Controller(nullptr); }},
        {"Word", [] { return new wordlist::Controller(nullptr); }},
        {"Keyword", [] { return new keyword::Controller(nullptr); }},
    };
    for (const auto &[name, make] : bars) {
        std::unique_ptr<SearchBarFrame> bar(make());
        // Room for the box and Start, not for what follows them.
        const int narrow =
            bar->comboBoxSearchTerm->minimumWidth() + bar->pushButtonStart->sizeHint().width() + 60;
        bar->resize(narrow, 220);
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        QScrollArea *area = scrollAreaOf(*bar);
        expectInView(barViewOf(*bar), name);
        QTest::mouseClick(bar->pushButtonStart, Qt::LeftButton);
        ASSERT_TRUE(bar->pushButtonStart->hasFocus()) << name;
        bar->pushButtonStart->setEnabled(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(area->horizontalScrollBar()->value(), 0) << name;
        expectInView(barViewOf(*bar), std::string(name) + " after Start was disabled");
        // The keyboard is where the next search is typed.
        EXPECT_TRUE(bar->comboBoxSearchTerm->hasFocus()) << name;
        bar->pushButtonStart->setEnabled(true);
    }
}

} // namespace
} // namespace lexmera
