// The KWIC tab's data tables: nothing to save before a search, the export in
// the background with progress and its end reported once, refusals while a
// search or an export runs, and an unwritable archive reported as an error.
#include "kwic_ui_corpora.h"

#include "../../../corpus/zip_entries.h"
#include "base/global.h"
#include "corpus/tables/data_table_export.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lexmera;
using namespace lexmera::kwic_ui_test;

namespace {

class KwicDataTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kwic_settings::module().resetToDefaults();
        Global::resetToDefaults();
        CorpusTexts content;
        content.texts = {{"a.txt", "the cat sat on the mat . the cat ran .\n"}};
        corpus = buildCorpus(dir.path(), "cats", content);
        tab = std::make_unique<Kwic>(nullptr);
        tab->setCorpusPath(corpus);
        tab->set_format_and_list_types();
        tab->kwicController()->comboBoxSearchTerm->setEditText("cat");
    }
    void TearDown() override { kwic_settings::module().resetToDefaults(); }

    QTemporaryDir dir;
    QString corpus;
    std::unique_ptr<Kwic> tab;
};

} // namespace

TEST_F(KwicDataTablesTest, ExportRunsInTheBackgroundAndReportsItsEndOnce)
{
    tab->findHits();
    // The search rewrites the tables: no export meanwhile.
    EXPECT_FALSE(tab->save_datatables(dir.filePath("early.zip")).ok());
    ASSERT_TRUE(waitForIdle(*tab));

    QSignalSpy progress(tab.get(), &ToolWidget::signalProgress);
    QSignalSpy saved(tab.get(), &ToolWidget::dataTablesSaved);
    const QString zip = dir.filePath("KWIC_results.zip");
    ASSERT_TRUE(tab->save_datatables(zip).ok());
    EXPECT_TRUE(tab->isSavingDataTables());
    EXPECT_FALSE(tab->save_datatables(zip).ok()) << "one export at a time";
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), "");
    EXPECT_EQ(saved.at(0).at(1).toString(), "");
    EXPECT_FALSE(tab->isSavingDataTables());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    EXPECT_EQ(zipEntryNames(zip), (QStringList{"corpus_info.csv", "kwic_info.csv", "kwic.csv"}));
    // Records end in CR LF; the line break after the text's last word sits
    // inside a quoted cell and ends no record.
    const QByteArray csv = zipEntry(zip, "kwic.csv");
    EXPECT_EQ(csv.count("\r\n"), 3) << "header and two hits";
    EXPECT_TRUE(csv.contains(",\"ran .\n\",")) << csv.constData();

    // A folder that cannot hold the archive: an error, never "saved".
    saved.clear();
    ASSERT_TRUE(tab->save_datatables(corpus + "/inside/KWIC_results.zip").ok());
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(saved.at(0).at(0).toString().startsWith(kDataTablesNotSaved));
}

TEST_F(KwicDataTablesTest, ASearchWaitsForARunningExport)
{
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    QSignalSpy saved(tab.get(), &ToolWidget::dataTablesSaved);
    ASSERT_TRUE(tab->save_datatables(dir.filePath("a.zip")).ok());
    EXPECT_EQ(tab->startRefusal("cat"), "Wait for the previous action to finish.");
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_EQ(tab->startRefusal("cat"), "");
}
