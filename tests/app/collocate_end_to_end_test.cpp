// The Collocate tab as a user meets it in the real main window: a target
// corpus, a term started with Enter, "Effect" chosen in "Sort by" (the search
// runs again), pages, the results saved as text and the data tables as a
// ZIP, and a double-click on a collocate that shows in KWIC exactly the
// tokens whose corpus ids the collocate's row carries.
#include "../corpus/zip_entries.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/collocate/ui/collocate.h"
#include "tools/collocate/ui/collocate_controller.h"
#include "tools/collocate/ui/collocate_viewer.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lexmera;

namespace {

// "doc_id:doc_token_id" of the corpus rows whose ids are listed in IDS
// (comma-separated), in ascending order.
QStringList tokensOfIds(const QString &corpus, const QString &ids)
{
    Result<SqliteDb> db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    if (!db)
        return {};
    const Result<QVariant> listed =
        db->scalar("SELECT group_concat(doc_id || ':' || doc_token_id) FROM corpus "
                   "WHERE ',' || ?1 || ',' LIKE '%,' || id || ',%'",
                   {ids});
    QStringList out = listed ? listed->toString().split(',', Qt::SkipEmptyParts) : QStringList();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(CollocateEndToEnd, CollocatesSortsPagesSavesAndShowsTheTokensInKwic)
{
    const TabSettingsReset settings(collocate_settings::module());
    // Small corpus: no collocate would pass a significance threshold.
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    QTemporaryDir dir;
    // "walk wN" 150 times, and the dog close to walk in another document,
    // twice inside the overlapping windows of two hits.
    const QByteArray story = numberedText("walk w%1 ", 150);
    word_test::TextCorpus content;
    content.texts = {
        {"story.txt", story + "\n"},
        {"other.txt", "p1 p2 p3 p4 p5 dog x walk y dog z walk q dog p6 p7 p8 p9 p10\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "walks", content);

    MainWindow *window = openMainWindow(dir, corpus);
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Collocate>(*window, "Collocate");
    ASSERT_NE(tab, nullptr);
    collocate::Controller *bar = tab->collocateController();
    collocate::Viewer *viewer = tab->collocateViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    QSignalSpy times(tab, &ToolWidget::signalTime);

    bar->comboBoxSearchTerm->setEditText("walk");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(times.count(), 2);
    EXPECT_EQ(times.at(0).value(0).toString(), "Time taken (creating collocate list)");
    EXPECT_TRUE(
        window->statusTimeWidget->text().startsWith("Time taken (creating collocate results): "));
    ASSERT_EQ(table->rowCount(), 100);
    const QString types = viewer->labelTypes->text();
    const int allTypes = types.section('/', 1).toInt();
    EXPECT_GT(allTypes, 150) << types.toStdString();

    // "Effect" runs the search again: ranked by effect, highest first.
    bar->comboBoxCollocateSortBy->setCurrentText("Effect");
    ASSERT_TRUE(QTest::qWaitFor([&] { return times.count() == 4; }, 30000));
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(table->item(0, 1)->text(), "1");
    double previous = table->item(0, 8)->text().toDouble();
    for (int r = 1; r < table->rowCount(); ++r) {
        const double effect = table->item(r, 8)->text().toDouble();
        ASSERT_LE(effect, previous) << "row " << r;
        previous = effect;
    }
    saveTestShot(*window, "collocates");
    viewer->paginationController->nextPageButton->click();
    EXPECT_EQ(table->rowCount(), int(viewer->shownRows().size()) - 100);

    // Saved results: the current page as text with a header line.
    const QString txt = dir.filePath("collocates.txt");
    saveThrough(*window, "actionSave_Results", txt);
    QFile saved(txt);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    EXPECT_EQ(lines.value(0),
              "Collocate\tRank\tFreq(Scaled)\tFreqLR\tFreqL\tFreqR\tRange\tLikelihood\tEffect");
    EXPECT_GE(lines.size(), table->rowCount() + 1);

    // The data tables.
    const QString zip = dir.filePath("collocates.zip");
    saveThrough(*window, "actionSave_DataTables", zip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isSavingDataTables(); }, 30000));
    EXPECT_EQ(zipEntryNames(zip),
              (QStringList{"corpus_info.csv", "collocates_info.csv", "collocates.csv"}));
    EXPECT_TRUE(zipEntry(zip, "collocates_info.csv").contains("walk"));

    // A double-click on "dog" shows in KWIC exactly the tokens of its ids.
    viewer->paginationController->comboBoxPageSize->setCurrentText("All hits");
    int dogRow = -1;
    for (int r = 0; r < table->rowCount() && dogRow < 0; ++r) {
        if (table->item(r, 0)->text() == "dog")
            dogRow = r;
    }
    ASSERT_GE(dogRow, 0);
    EXPECT_EQ(table->item(dogRow, 3)->text(), "4") << "the dog between two hits counts twice";
    const QString ids = table->item(dogRow, 0)->data(Qt::UserRole).toString();
    EXPECT_EQ(ids.split(',').size(), 3) << ids.toStdString();
    const QStringList expected = tokensOfIds(corpus, ids);
    ASSERT_EQ(expected.size(), 3);

    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    emit table->doubleClickAction(dogRow, 0, table->item(dogRow, 0)->text());
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), kwic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->results.has_value(); }, 30000));
    ASSERT_TRUE(waitForIdle(*kwic));
    EXPECT_EQ(kwic->results->hit_count, 3);
    QStringList shown;
    for (int r = 0; r < kwic->results->rows.size(); ++r)
        shown << kwic->results->rows.value(r, "doc_id").toString() + ":" +
                     kwic->results->rows.value(r, "doc_token_id").toString();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
    saveTestShot(*window, "collocate_in_kwic");

    delete window;
}
