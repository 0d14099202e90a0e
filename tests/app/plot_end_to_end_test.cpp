// The Plot tab as a user meets it in the real main window: a term typed and
// Enter give the table view, a second term overlaid in red, the results saved
// as text; the graphic view chosen on the Plot page of Tool Settings and
// applied empties the tab; a new search draws the scene, a click on a hit
// line lands in File View on that hit, and the picture and the data tables
// are saved.
#include "../corpus/zip_entries.h"
#include "../tools/plot/plot_test_corpus.h"
#include "../tools/plot/ui/plot_view_items.h"
#include "plot_view_style.h"
#include "saved_results.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "prefs/dialog_tool_settings.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file.h"
#include "tools/file/ui/file_controller.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "tools/plot/ui/plot_viewer_classic.h"
#include "widgets/table_widget_copy_contents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lexmera;

TEST(PlotEndToEnd, PlotOverlayGraphicViewJumpAndSaves)
{
    // Resets every settings module the test touches, so values left by an earlier test cannot
    // change the counts or view style checked below; the tab modules are reset again at the end.
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    file_settings::module().resetToDefaults();
    plot_settings::module().resetToDefaults();
    dialog_adv_search_settings::Controllers().resetToDefaults();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("resources");
    QByteArray story;
    // Every fourth sentence (i = 0, 4, …, 36) is the cat-and-dog one, so story.txt holds 10 "cat"
    // and 10 "dog"; with the one of each in other.txt, "cat" gives 11 hits in 2 documents.
    for (int i = 0; i < 40; ++i)
        story += (i % 4 ? "a bird sat on the wall " : "the cat ran past the dog ");
    const QString corpus = plot_test::buildCorpus(
        dir.filePath("corpora"), {{"other.txt", "one dog and one cat\n"}, {"story.txt", story}});

    MainWindow window(qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
    window.resize(1280, 800);
    window.show();
    // The window must be shown and active before typing, since QTest key clicks go to the focused
    // widget of the active window.
    ASSERT_TRUE(window.showPostViewActions());
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    // Only a target corpus is set; the reference path is left empty.
    window.update_corpus_roles("tar", corpus, QString());
    auto *plotTab = qobject_cast<Plot *>(window.tools.value("Plot"));
    auto *file = qobject_cast<File *>(window.tools.value("File View"));
    ASSERT_TRUE(plotTab && file);
    window.tabWidgetTools->setCurrentWidget(plotTab);
    plot::Controller *bar = plotTab->plotController();

    // "cat", Enter: the table view, sorted by dispersion.
    QTest::keyClicks(bar->comboBoxSearchTerm, "cat");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*plotTab));
    EXPECT_TRUE(window.statusTimeWidget->text().startsWith("Time taken (creating plot results): "));
    auto *table = qobject_cast<plot_viewer::Viewer *>(plotTab->plotView());
    ASSERT_NE(table, nullptr);
    // 10 hits in story.txt plus 1 in other.txt, spread over both documents, hence two table rows.
    EXPECT_EQ(table->labelTotalHits->text(), "11");
    EXPECT_EQ(table->labelTotalDocHits->text(), "2");
    ASSERT_EQ(table->tableWidget->rowCount(), 2);

    // "dog" overlaid in red.
    plot::Controller::setColorChooser([](const QColor &, QWidget *) { return QColor(Qt::red); });
    bar->pushButtonOverlayColor->click();
    plot::Controller::setColorChooser(nullptr);
    // Overlay on: the "dog" search draws its lines over the existing rows instead of making a new
    // result, which is why the total below stays at the first search's 11.
    bar->checkBoxOverlayPlots->click();
    bar->comboBoxSearchTerm->setEditText("dog");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*plotTab));
    table = qobject_cast<plot_viewer::Viewer *>(plotTab->plotView());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->labelTotalHits->text(), "11"); // the rows keep the first search's numbers
    QSet<QRgb> colours;
    for (int r = 0; r < table->tableWidget->rowCount(); ++r)
        for (auto *line : plot_test::hitLines(table->plotView(r)->scene()))
            colours << line->pen().color().rgb();
    // Exactly two line colours may appear across all rows: the first search's and the red overlay.
    EXPECT_EQ(colours, (QSet<QRgb>{QColor("#3773ff").rgb(), QColor("#ff0000").rgb()}));

    const QString txt = dir.filePath("plot.txt");
    saveThrough(window, "actionSave_Results", txt);
    QFile savedText(txt);
    ASSERT_TRUE(savedText.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = savedText.readAll().split('\n');
    EXPECT_EQ(lines.value(0).trimmed(),
              "Row\tFileID\tFilePath\tFileTokens\tFreq\tNormFreq\tDispersion\tPlot");
    // Data rows are numbered from 1, right after the header row.
    EXPECT_TRUE(lines.value(1).startsWith("1\t"));

    // Tool Settings, the Plot page: "Graphic view", Apply.
    ASSERT_NO_FATAL_FAILURE(applyPlotViewStyle(window, "radioButtonViewStyleGraphic"));
    // Applying the graphic style swaps the tab's view for a graphic viewer with an empty scene;
    // the old table result is not carried over.
    auto *graphic = qobject_cast<plot_viewer_classic::Viewer *>(plotTab->plotView());
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->graphicsScene->items().isEmpty());

    // A new search, overlay off: one scene with both files.
    bar->checkBoxOverlayPlots->click();
    bar->comboBoxSearchTerm->setEditText("cat");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*plotTab));
    graphic = qobject_cast<plot_viewer_classic::Viewer *>(plotTab->plotView());
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->labelTotalHits->text(), "11");
    QMap<qint64, QVector<plot::QGraphicsLineItemWithID *>> byDoc;
    for (auto *line : plot_test::hitLines(graphic->graphicsScene))
        byDoc[line->doc_id()] << line;
    // One group of lines per document, keyed by the line's doc id.
    ASSERT_EQ(byDoc.size(), 2);

    // A click on the third hit of story.txt lands in File View on that hit.
    qint64 storyId = -1;
    // story.txt is told apart by its 10 "cat" lines; other.txt has one.
    for (auto it = byDoc.begin(); it != byDoc.end(); ++it)
        if (it.value().size() == 10)
            storyId = it.key();
    ASSERT_GE(storyId, 0);
    QVector<plot::QGraphicsLineItemWithID *> storyLines = byDoc.value(storyId);
    // Sorting by the left x end gives the lines in left-to-right order, so index 2 is the third
    // hit.
    std::sort(storyLines.begin(), storyLines.end(),
              [](auto *a, auto *b) { return a->line().x1() < b->line().x1(); });
    plot::QGraphicsLineItemWithID *target = storyLines.at(2);
    QGraphicsView *view = graphic->graphicsView;
    const QPoint at = view->mapFromScene(target->line().center()) + QPoint(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window.tabWidgetTools->currentWidget(), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isSearchRunning() && file->results; }, 30000));
    // The click makes the line's document the active one in File View.
    EXPECT_EQ(Global::General().get("activeCorpusFileID").toLongLong(), target->doc_id());
    // File View lists all 10 hits of story.txt, not only the clicked one.
    ASSERT_EQ(file->results->hit_ids.size(), 10);
    const int current = file->fileController()->spinBoxFileHitLocation->value();
    ASSERT_GE(current, 1);
    // The hit spin box counts from 1 while hit_ids counts from 0, so the shown hit must carry the
    // clicked line's token ids.
    EXPECT_EQ(file->results->hit_ids.value(current - 1), target->doc_hits());

    // The picture and the data tables.
    window.tabWidgetTools->setCurrentWidget(plotTab);
    const QString png = dir.filePath("plot.png");
    saveThrough(window, "actionSave_Results", png);
    QImage picture(png);
    // A .png path saves the scene as a picture, of the same size as the image built from the
    // scene.
    EXPECT_EQ(picture.size(), graphic->create_image_from_scene().size());
    EXPECT_GT(picture.height(), 105 + 50);
    // The picture save may leave an info box open; it is closed so it cannot stand in the way of
    // the next save.
    if (window.lastInfoBox())
        window.lastInfoBox()->close();
    const QString zip = dir.filePath("plot.zip");
    saveThrough(window, "actionSave_DataTables", zip);
    // The data tables are written in the background: first wait for the archive to appear, then
    // for the tab to finish saving before reading it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(zip); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plotTab->isSavingDataTables(); }, 30000));
    // The archive holds just these three CSV tables, in this order.
    EXPECT_EQ(zipEntryNames(zip), (QStringList{"corpus_info.csv", "plots_info.csv", "plots.csv"}));

    // The close flag is set before the window is destroyed at the end of the scope.
    window.clean_close = true;
    plot_settings::module().resetToDefaults();
    kwic_settings::module().resetToDefaults();
    file_settings::module().resetToDefaults();
}
