// The Plot tab offscreen on a small corpus built by the real creator: the set
// size label, the records of a search, a run into the table view (totals,
// progress, time, zoom), progress in tenths, "No hits found!", sort choices
// restarting the search, the view style made at set-up, Copy and Save by the
// view shown, clear, and the jump values of a click on a hit line with an
// overlay, the same from either view, and from a corpus without plots.
#include "../plot_test_corpus.h"
#include "base/global.h"
#include "plot_view_items.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "tools/plot/ui/plot_viewer_classic.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using plot::QGraphicsLineItemWithID;

// Lets the event loop run for up to 20 seconds until no search runs and Start is enabled again; it
// returns false on timeout, which callers turn into an assertion.
bool waitForIdle(Plot &tab)
{
    return QTest::qWaitFor([&] { return !tab.isSearchRunning() && tab.startButton()->isEnabled(); },
                           20000);
}

// The warning boxes the tab shows from now until none comes for a short
// while, each closed.
QStringList warnings(Plot &tab)
{
    QStringList texts;
    // Each round waits up to 300 ms for a box; the first wait that times out ends the list, so a
    // box raised later than that is not collected.
    while (QTest::qWaitFor([&] { return tab.warningQueue()->currentBox() != nullptr; }, 300)) {
        QMessageBox *box = tab.warningQueue()->currentBox();
        texts << box->text();
        box->close();
        // After the close, waits up to a second for the queue to move off this box; if the same
        // box is still current, the loop stops rather than read its text twice.
        if (!QTest::qWaitFor([&] { return tab.warningQueue()->currentBox() != box; }, 1000))
            break;
    }
    return texts;
}

// Runs a search for TERM with Start and waits for its end.
void run(Plot &tab, const QString &term)
{
    // The term goes in as the combo box's edit text and the search starts from a real click on
    // Start, so the tab's own path from its controls to the search is exercised.
    tab.plotController()->comboBoxSearchTerm->setEditText(term);
    tab.plotController()->pushButtonStart->click();
    // An ASSERT inside a void helper only returns from the helper; after a timeout the calling
    // test goes on with the failure recorded.
    ASSERT_TRUE(waitForIdle(tab));
}

// Presses the first line of DOCID that carries HITS in SCENE, 2 units right of it.
void clickLine(QGraphicsScene *scene, qint64 docId, const QVector<qint64> &hits)
{
    // Lines are taken in hitLines order (by x, then by hits), so when several lines match, the
    // leftmost one is pressed.
    for (QGraphicsLineItemWithID *line : plot_test::hitLines(scene)) {
        if (line->doc_id() == docId && line->doc_hits() == hits) {
            plot_test::pressAt(scene, QPointF(line->line().x1() + 2, line->line().center().y()));
            return;
        }
    }
    // With no match, the failure lists every line as "docId:hits"; for example, a line of doc 0
    // with hits 150 and 151 prints "0:150,151".
    QStringList seen;
    for (QGraphicsLineItemWithID *line : plot_test::hitLines(scene)) {
        QStringList h;
        for (qint64 v : line->doc_hits())
            h << QString::number(v);
        seen << QString::number(line->doc_id()) + ":" + h.join(",");
    }
    ADD_FAILURE() << "no line for the hit among " << seen.join(" ").toStdString();
}

class PlotTabTest : public ::testing::Test
{
protected:
    // The corpus is built once for the whole suite and the tests only read it; the test of a
    // corpus without plots builds its own.
    static void SetUpTestSuite()
    {
        // The directory lives behind a static pointer and is deleted in TearDownTestSuite, which
        // removes the corpus files with it.
        s_dir = new QTemporaryDir;
        // In a.txt the hits of "cat" are at doc_token_id 2 and 9, of "dog" at 6.
        s_corpus = plot_test::buildCorpus(s_dir->path(),
                                          {{"a.txt", "the cat sat with the dog and the cat\n"},
                                           {"b.txt", "a dog ran\n"},
                                           {"c.txt", "nothing here at all\n"}});
    }
    static void TearDownTestSuite() { delete s_dir; }

    // Registers JumpValues and QVector<qint64> so QSignalSpy can store them as signal arguments,
    // then resets the plot, global and advanced-search settings and drops any color chooser a test
    // set.
    void SetUp() override
    {
        qRegisterMetaType<JumpValues>();
        qRegisterMetaType<QVector<qint64>>();
        plot_settings::module().resetToDefaults();
        Global::resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        plot::Controller::setColorChooser(nullptr);
    }
    void TearDown() override { SetUp(); }

    // The corpus is passed to the constructor and again to setCorpusPath; the fixed 900 by 600
    // size gives the offscreen views a known geometry.
    std::unique_ptr<Plot> tabOn(const QString &corpus)
    {
        auto tab = std::make_unique<Plot>(nullptr, corpus);
        tab->setCorpusPath(corpus);
        tab->resize(900, 600);
        return tab;
    }

    static QTemporaryDir *s_dir;
    static QString s_corpus;
};
QTemporaryDir *PlotTabTest::s_dir = nullptr;
QString PlotTabTest::s_corpus;

TEST_F(PlotTabTest, SetSizeLabel)
{
    // swap_label maps "All hits" to "-1" and otherwise takes the first number in the text ("about
    // 7 random hits or 9" gives "7"); text without digits comes back unchanged, and empty stays
    // empty.
    const struct
    {
        const char *text;
        const char *value;
    } cases[] = {{"All hits", "-1"},
                 {"500 random hits", "500"},
                 {"10000 random hits", "10000"},
                 {"about 7 random hits or 9", "7"},
                 {"random hits", "random hits"},
                 {"42", "42"},
                 {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(Plot::swap_label(c.text), c.value) << c.text;
}

TEST_F(PlotTabTest, RecordsOfASearch)
{
    // The settings are written after the tab is made and still reach buildRecords, so the records
    // are read from the settings when it is called.
    auto tab = tabOn(s_corpus);
    SettingsClass &controllers = plot_settings::Controllers();
    controllers.set("comboBoxSearchTerm", "  cat ");
    controllers.set("comboBoxRandomSetSize", "50 random hits");
    controllers.set("checkBoxOverlayPlots", true);
    controllers.set("colorOverlay", "#ff0000");
    controllers.set("comboBoxPlotSortBy", "DocPath");
    controllers.set("checkBoxPlotInvert", true);
    plot_settings::Preferences().set("checkBoxShowAll", true);
    plot_settings::Preferences().set("spinBoxBinSize", 5);
    plot_settings::Preferences().set("comboBoxDispersionMeasure", "Range");
    Global::Statistics().set("spinBoxNormFreq", 1000);
    Global::Statistics().set("spinBoxFloatPrecision", 2);
    // Right-to-left leaves the context spans as they are.
    Global::Direction().set("radioButtonRTL", true);
    SettingsClass &adv = dialog_adv_search_settings::Controllers();
    adv.set("spinBoxSpanFrom", 3);
    adv.set("spinBoxSpanTo", 5);

    Plot::Records r = tab->buildRecords();
    EXPECT_EQ(r.params.corpus_path, s_corpus);
    // The term is trimmed ("  cat " gives "cat"), and results_set keeps only the number from the
    // set-size label, "50".
    EXPECT_EQ(r.params.search_query, "cat");
    EXPECT_EQ(r.params.results_set, "50");
    EXPECT_TRUE(r.params.overlay);
    EXPECT_EQ(r.params.color, "#ff0000");
    EXPECT_TRUE(r.params.show_all);
    EXPECT_EQ(r.params.bin_size, 5);
    EXPECT_EQ(r.params.disp_measure, "Range");
    EXPECT_EQ(r.params.norm_freq_scaler, 1000);
    EXPECT_EQ(r.params.float_precision, 2);
    EXPECT_EQ(r.order.sort_by, "DocPath");
    EXPECT_TRUE(r.order.invert_order);
    EXPECT_EQ(r.context.span_left, 3);
    EXPECT_EQ(r.context.span_right, 5);
    // Full regex is off by default.
    EXPECT_FALSE(r.params.search_with_full_regex);

    // With full regex, advanced search and the context group all on, full regex wins: both regex
    // flags are set, while words, context and SQL stay off even though the context group is
    // checked.
    controllers.set("checkBoxFullRegex", true);
    controllers.set("checkBoxAdvSearch", true);
    adv.set("groupBoxContextSearch", true);
    r = tab->buildRecords();
    EXPECT_TRUE(r.params.search_with_full_regex);
    EXPECT_TRUE(r.params.search_with_regex);
    EXPECT_FALSE(r.params.search_with_words);
    EXPECT_FALSE(r.params.use_context);
    EXPECT_FALSE(r.params.use_sql);
}

TEST_F(PlotTabTest, SearchFillsTheTableView)
{
    auto tab = tabOn(s_corpus);
    // The spies are made before the run, so every progress step and the single time message of
    // this search are recorded.
    QSignalSpy progress(tab.get(), &ToolWidget::signalProgress);
    QSignalSpy times(tab.get(), &ToolWidget::signalTime);
    run(*tab, "cat");
    auto *view = qobject_cast<plot_viewer::Viewer *>(tab->plotView());
    ASSERT_NE(view, nullptr);
    // "cat" occurs twice, both times in a.txt, so there are 2 hits in 1 file; with show-all off
    // only that file gets a row, with its path in column 2 and its frequency in column 4.
    EXPECT_EQ(view->labelTotalHits->text(), "2");
    EXPECT_EQ(view->labelTotalDocHits->text(), "1");
    ASSERT_EQ(view->tableWidget->rowCount(), 1);
    EXPECT_EQ(view->tableWidget->item(0, 2)->text(), "a.txt");
    EXPECT_EQ(view->tableWidget->item(0, 4)->text(), "2");
    ASSERT_FALSE(progress.isEmpty());
    // Progress ends at 100, and signalTime fires once with the label text.
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    ASSERT_EQ(times.count(), 1);
    EXPECT_EQ(times.at(0).at(0).toString(), "Time taken (creating plot results): ");
    EXPECT_TRUE(warnings(*tab).isEmpty());

    // The zoom rescales the shown plots at once.
    tab->plotController()->doubleSpinBoxZoomSize->setValue(2);
    EXPECT_DOUBLE_EQ(view->plotView(0)->transform().m11(), 2.0);

    // The viewer sits above the bar; the viewer is a new one for the next result.
    EXPECT_EQ(tab->layout()->itemAt(0)->widget(), view);
    EXPECT_EQ(tab->layout()->itemAt(1)->widget(), tab->plotController());
    // The QPointer turns null once the old viewer is deleted, which shows that the next run
    // replaces the viewer instead of reusing it.
    QPointer<QWidget> old = view;
    run(*tab, "dog");
    EXPECT_TRUE(old.isNull());
    view = qobject_cast<plot_viewer::Viewer *>(tab->plotView());
    ASSERT_NE(view, nullptr);
    // "dog" occurs in a.txt and b.txt, giving two rows, and the zoom of 2 carries over to the new
    // viewer.
    EXPECT_EQ(view->tableWidget->rowCount(), 2);
    EXPECT_DOUBLE_EQ(view->plotView(0)->transform().m11(), 2.0);

    // clear_tool resets the totals label to "0", empties the table and clears the search term.
    tab->clear_tool();
    EXPECT_EQ(tab->plotView()->labelTotalHits->text(), "0");
    EXPECT_EQ(view->tableWidget->rowCount(), 0);
    EXPECT_EQ(tab->plotController()->comboBoxSearchTerm->currentText(), "");
}

TEST_F(PlotTabTest, ProgressRisesInTenthsOfTheRows)
{
    auto tab = tabOn(s_corpus);
    // Twenty-five rows of one hit each are fed straight to show_results, with no search, so
    // progress can be traced row by row.
    PlotSearchResult result;
    for (int i = 0; i < 25; ++i) {
        PlotRow row;
        row.doc_id = i;
        row.path = QStringLiteral("f%1.txt").arg(i);
        row.token_count = 10;
        row.freq = 1;
        row.plot_values = "#3773ff:1-2";
        result.rows << row;
    }
    result.freq = 25;
    result.files_with_hits = 25;
    QSignalSpy progress(tab.get(), &ToolWidget::signalProgress);
    tab->show_results(result);
    QList<int> values;
    for (const QList<QVariant> &args : progress)
        values << args.at(0).toInt();
    // After an opening 0, progress rises by 10 up to 100, and then 100 is sent twice more: 13
    // values in all.
    EXPECT_EQ(values, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
    EXPECT_EQ(tab->plotView()->labelTotalDocHits->text(), "25");
}

TEST_F(PlotTabTest, NoHitsFound)
{
    auto tab = tabOn(s_corpus);
    // "zebra" appears nowhere in the corpus, which gives one "No hits found!" warning and an empty
    // table.
    run(*tab, "zebra");
    EXPECT_EQ(warnings(*tab), QStringList{"No hits found!"});
    EXPECT_EQ(qobject_cast<plot_viewer::Viewer *>(tab->plotView())->tableWidget->rowCount(), 0);

    // Every file listed, none with hits: the same, and no table.
    plot_settings::Preferences().set("checkBoxShowAll", true);
    // Show-all would list every file, yet with no hits at all the result is still treated as
    // empty.
    run(*tab, "zebra");
    EXPECT_EQ(warnings(*tab), QStringList{"No hits found!"});
    EXPECT_EQ(qobject_cast<plot_viewer::Viewer *>(tab->plotView())->tableWidget->rowCount(), 0);

    // Without a corpus a sort change warns once.
    auto none = tabOn(QString());
    none->plotController()->comboBoxSearchTerm->setEditText("cat");
    none->plotController()->comboBoxPlotSortBy->setCurrentText("DocID");
    EXPECT_EQ(warnings(*none), QStringList{"No corpus has been loaded."});
}

TEST_F(PlotTabTest, SortChoicesRunTheSearchAgain)
{
    // Show-all is set before the tab is made, so all three files get rows, with their ids in
    // column 1.
    plot_settings::Preferences().set("checkBoxShowAll", true);
    auto tab = tabOn(s_corpus);
    run(*tab, "dog");
    auto ids = [&] {
        QStringList out;
        auto *view = qobject_cast<plot_viewer::Viewer *>(tab->plotView());
        for (int r = 0; view && r < view->tableWidget->rowCount(); ++r)
            out << view->tableWidget->item(r, 1)->text();
        return out;
    };
    // Changing the sort choice restarts the search by itself, so the test only waits for idle and
    // never presses Start.
    tab->plotController()->comboBoxPlotSortBy->setCurrentText("DocID");
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(ids(), (QStringList{"0", "1", "2"}));
    tab->plotController()->checkBoxPlotInvert->click();
    ASSERT_TRUE(waitForIdle(*tab));
    // Clicking the invert box also reruns the search, reversing the DocID order.
    EXPECT_EQ(ids(), (QStringList{"2", "1", "0"}));
    tab->plotController()->comboBoxPlotSortBy->setCurrentText("DocTokens");
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(ids().value(0), "1"); // inverted: the fewest tokens first
}

TEST_F(PlotTabTest, ViewStyleCopyAndSaveFollowTheShownView)
{
    auto tab = tabOn(s_corpus);
    run(*tab, "cat");
    // The table view saves as .txt, with the eight tab-separated column headers on the first line.
    std::optional<SavedContents> saved = tab->save_contents();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->extension, ".txt");
    EXPECT_EQ(saved->text.split('\n').value(0),
              "Row\tFileID\tFilePath\tFileTokens\tFreq\tNormFreq\tDispersion\tPlot");

    // The graphic view chosen but not applied: the table is still the one shown.
    plot_settings::Preferences().set("radioButtonViewStyleTable", false);
    plot_settings::Preferences().set("radioButtonViewStyleGraphic", true);
    saved = tab->save_contents();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->extension, ".txt");
    // Copy follows the table as well: after select-all, the clipboard starts with the header row.
    tab->select_all_contents();
    tab->copy_contents();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Row\tFileID"));

    // Applied: an empty graphic view, then a scene with the next result.
    tab->setupInterface();
    auto *graphic = qobject_cast<plot_viewer_classic::Viewer *>(tab->plotView());
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->graphicsScene->items().isEmpty());
    EXPECT_EQ(tab->get_headers().size(), 8);
    run(*tab, "dog");
    graphic = qobject_cast<plot_viewer_classic::Viewer *>(tab->plotView());
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->labelTotalHits->text(), "2");
    saved = tab->save_contents();
    ASSERT_TRUE(saved);
    // The graphic view saves a PNG the size of the image built from its scene; the clipboard is
    // cleared first, so a leftover image cannot pass the copy check.
    EXPECT_EQ(saved->extension, ".png");
    EXPECT_EQ(saved->image.size(), graphic->create_image_from_scene().size());
    QApplication::clipboard()->clear();
    tab->copy_contents();
    EXPECT_EQ(QApplication::clipboard()->image().size(), saved->image.size());
}

TEST_F(PlotTabTest, ClickOnAHitLineGivesTheSameJumpInBothViews)
{
    // Runs "cat" without overlay, then "dog" with overlay in red, so the shown plot of doc 0 holds
    // lines from both searches; then presses doc 0's line with hit 9 and returns the one jump
    // emitted.
    auto overlaidClick = [&](Plot &tab) {
        plot_settings::Controllers().set("checkBoxOverlayPlots", false);
        plot_settings::Controllers().set("colorOverlay", "#3773ff");
        run(tab, "cat");
        plot_settings::Controllers().set("checkBoxOverlayPlots", true);
        plot_settings::Controllers().set("colorOverlay", "#ff0000");
        run(tab, "dog");
        // The spy is made after both runs, so it counts only the press.
        QSignalSpy jumps(&tab, &ToolWidget::clickAction);
        QGraphicsScene *scene = nullptr;
        // In the table view each row has its own scene, so the row whose column 1 reads "0" is
        // found; the graphic view has one scene for all files.
        if (auto *table = qobject_cast<plot_viewer::Viewer *>(tab.plotView())) {
            for (int r = 0; r < table->tableWidget->rowCount(); ++r)
                if (table->tableWidget->item(r, 1)->text() == "0")
                    scene = table->plotView(r)->scene();
        } else {
            scene = qobject_cast<plot_viewer_classic::Viewer *>(tab.plotView())->graphicsScene;
        }
        EXPECT_NE(scene, nullptr);
        if (scene)
            clickLine(scene, 0, {9});
        EXPECT_EQ(jumps.count(), 1);
        // With no jump, a default JumpValues is returned, so the checks below fail instead of
        // reading a missing argument.
        return jumps.isEmpty() ? JumpValues() : jumps.at(0).at(0).value<JumpValues>();
    };
    auto tab = tabOn(s_corpus);
    const JumpValues fromTable = overlaidClick(*tab);
    EXPECT_EQ(fromTable.docId, 0);
    // Both entries' ranges, the first search's first.
    EXPECT_EQ(fromTable.hits, (QVector<QVector<qint64>>{{2}, {9}, {6}}));
    // Position 1 is the index of the pressed hit {9} in the list {2}, {9}, {6}.
    EXPECT_EQ(fromTable.position, 1);

    // Only the table key is turned off; the same two runs and the same press are then repeated in
    // the view that setupInterface builds now.
    plot_settings::Preferences().set("radioButtonViewStyleTable", false);
    tab->setupInterface();
    const JumpValues fromGraphic = overlaidClick(*tab);
    EXPECT_EQ(fromGraphic.docId, fromTable.docId);
    EXPECT_EQ(fromGraphic.hits, fromTable.hits);
    EXPECT_EQ(fromGraphic.position, fromTable.position);
    // Neither the runs nor the presses in either view raise a warning.
    EXPECT_TRUE(warnings(*tab).isEmpty());
}

TEST_F(PlotTabTest, JumpWithoutPlotsWarnsAndStillJumps)
{
    // The test's own corpus has a single file and no search is run on it, so there are no plots to
    // look up.
    QTemporaryDir dir;
    const QString fresh = plot_test::buildCorpus(dir.path(), {{"x.txt", "one two\n"}});
    auto tab = tabOn(fresh);
    QSignalSpy jumps(tab.get(), &ToolWidget::clickAction);
    // A jump requested for doc 0, hit 1, still emits one clickAction, with no hit ranges and
    // position -1, next to one warning.
    tab->get_jump_values(0, {1});
    ASSERT_EQ(jumps.count(), 1);
    const JumpValues values = jumps.at(0).at(0).value<JumpValues>();
    EXPECT_EQ(values.docId, 0);
    EXPECT_TRUE(values.hits.isEmpty());
    EXPECT_EQ(values.position, -1);
    EXPECT_EQ(warnings(*tab).size(), 1);
}

} // namespace
} // namespace lexmera
