// The commands on the KWIC tab in the real main window, as a user meets
// them after a search: "Save Current Tab Database Tables..." writes the
// archive in the background with progress and then says so; "Save Current
// Tab Results..." writes the table's text; Edit's "Select All" and "Copy";
// a new level-1 colour chosen on the KWIC page of "Tool Settings" and
// applied colours the next display; Ctrl+H hides the file names and reruns
// the search; "Clear Tool" empties the tab.
#include "../corpus/zip_entries.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../widgets/file_dialog_answer.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "prefs/dialog_tool_settings.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_settings_viewer.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace lexmera;

namespace {

// Accepts the "Save Results" file dialog with PATH once it shows.
void answerSaveDialog(const QString &path)
{
    answerWindow("Save Results",
                 [path](QWidget *w) { chooseInFileDialog(static_cast<QFileDialog *>(w), path); });
}

QString infoText(const MainWindow &window)
{
    return window.lastInfoBox() ? window.lastInfoBox()->text() : QString();
}

QString warningText(const MainWindow &window)
{
    return window.lastWarningBox() ? window.lastWarningBox()->text() : QString();
}

} // namespace

TEST(KwicSettingsEndToEnd, SavingTheCommandsOfTheTabAndTheKwicPageInTheRealWindow)
{
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("resources");
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "the cat sat on the mat , \"said\" the dog .\n";
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"story.txt", text}, {"other.txt", "one cat and one dog .\n"}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", content);

    MainWindow window(qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(window.showPostViewActions());
    QApplication::setActiveWindow(&window);
    window.update_corpus_roles("tar", corpus, QString());
    auto *kwic = qobject_cast<Kwic *>(window.tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    window.tabWidgetTools->setCurrentWidget(kwic);
    kwic::Controller *bar = kwic->kwicController();
    KwicTableWidget *table = kwic->kwicViewer()->tableWidget;

    QTest::keyClicks(bar->comboBoxSearchTerm, "cat");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    ASSERT_EQ(table->rowCount(), 41);

    // Data tables: progress on the main bar, then the information box once
    // the background export has ended, and the three tables in the archive.
    const QString zip = dir.filePath("tables/KWIC_results.zip");
    QDir(dir.path()).mkpath("tables");
    QSignalSpy progress(window.mainProgress, &QProgressBar::valueChanged);
    answerSaveDialog(zip);
    window.actionSave_DataTables->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return infoText(window) == "The datatables have been saved"; }, 20000))
        << warningText(window).toStdString();
    EXPECT_FALSE(kwic->isSavingDataTables());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(window.mainProgress->value(), 100);
    EXPECT_EQ(zipEntryNames(zip), (QStringList{"corpus_info.csv", "kwic_info.csv", "kwic.csv"}));
    const QByteArray csv = zipEntry(zip, "kwic.csv");
    EXPECT_TRUE(csv.startsWith("doc_id,doc_token_id,doc_file_name,hit_size,KPF,L10,"));
    EXPECT_EQ(csv.count("\r\n"), 42) << "header and one record per hit";
    // A comma, a quote and a line break in a cell: quoted, the quote doubled.
    EXPECT_TRUE(csv.contains(",\"mat , \"\"\",\"said\"\" \",the ,\"dog .\n\",")) << csv.constData();
    window.lastInfoBox()->close();

    // Results: the table's text with its header line.
    const QString results = dir.filePath("tables/KWIC_results.txt");
    answerSaveDialog(results);
    window.actionSave_Results->trigger();
    EXPECT_EQ(infoText(window), "The results have been saved");
    QFile saved(results);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString savedText = QString::fromUtf8(saved.readAll());
    EXPECT_EQ(savedText, kwic->save_contents()->text);
    EXPECT_EQ(savedText.count('\n'), 42) << savedText.left(200).toStdString();
    EXPECT_TRUE(savedText.startsWith("File\tKPF\tLeft Context\tHit\tRight Context"));

    // Edit: "Select All" then "Copy" puts every row under the header.
    QApplication::clipboard()->clear();
    window.actionSelectAll->trigger();
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 41);
    window.actionCopy->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("File\tKPF\tLeft Context\tHit\tRight Context"));
    EXPECT_EQ(copied.trimmed().count('\n'), 41);

    // Tool Settings: the KWIC page, a new level-1 colour, and Apply.
    window.actionSettings_Tools->trigger();
    QPointer<ToolSettings> tools = window.toolSettings;
    ASSERT_TRUE(tools);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools.data()));
    tools->listWidget->setCurrentRow(0);
    auto *page = qobject_cast<KwicSettingsViewer *>(tools->page("KWIC"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(tools->stackedWidget->currentWidget(), page);
    answerWindow("Select Color", [](QWidget *w) {
        auto *colors = static_cast<QColorDialog *>(w);
        colors->setCurrentColor(QColor(0x12, 0x34, 0xab));
        colors->accept();
    });
    page->findChild<QPushButton *>("pushButtonLevel1")->click();
    EXPECT_EQ(kwic_settings::Preferences().toString("labelLevelColor1"), "#1234ab");
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(tools && tools->isVisible());

    bar->pushButtonStart->click();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_TRUE(table->item(0, 4)->text().contains("<span style=\"color:#1234ab\">"))
        << table->item(0, 4)->text().toStdString();

    // Ctrl+H hides the file names and runs the search again.
    EXPECT_FALSE(table->isColumnHidden(0));
    QSignalSpy times(kwic, &ToolWidget::signalTime);
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(kwic_settings::Preferences().toBool("checkBoxHideFileName"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !times.isEmpty(); }, 20000));
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_TRUE(table->isColumnHidden(0));
    EXPECT_EQ(table->rowCount(), 41);

    // "Clear Tool" empties the table and the search box.
    window.actionClear_Tool->trigger();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(bar->comboBoxSearchTerm->currentText().isEmpty());

    kwic_settings::module().resetToDefaults();
    window.clean_close = true;
}
