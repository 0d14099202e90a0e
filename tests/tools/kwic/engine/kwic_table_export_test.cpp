// The KWIC result in the data-table export: the rebuilt kwic.csv (columns by
// sort style, slots in corpus rows with the document's leading blank row,
// display form by list type, lines in the concordance's order), a result
// without parameters, a hostile kwic_info that is never run as SQL, and the
// save of a shown result: checked by run id in the read that writes it.
#include "corpus/store/connection.h"
#include "tools/kwic/engine/kwic_run.h"
#include "tools/kwic/engine/kwic_table_export.h"

#include "../../../corpus/zip_entries.h"
#include "../../../search/ui/pane_test_corpora.h"
#include "kwic_test_corpus.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::kwic_test;

namespace {

class KwicTableExportTest : public ::testing::Test
{
protected:
    // Runs P, exports the KWIC tables and returns kwic.csv as records of
    // fields (CSV quoting is checked on the raw text where it matters).
    QByteArray searchAndExport(const KwicParams &p,
                               std::optional<KwicSearchResult> *result = nullptr)
    {
        Recorder rec;
        auto r = runKwicSearch(p, {}, {}, rec.sinks());
        EXPECT_TRUE(r) << rec.warnings.join('\n').toStdString();
        if (result)
            *result = r;
        return exportKwic(p.corpus_path);
    }

    QByteArray exportKwic(const QString &corpus)
    {
        zip = dir.filePath("KWIC_results.zip");
        auto report = exportDataTables(kwic::kwicDataTableRequest(corpus, zip));
        EXPECT_TRUE(report.ok()) << report.error().text().toStdString();
        if (report.ok()) {
            EXPECT_TRUE(report->leftOut.isEmpty()) << report->leftOut.join('\n').toStdString();
        }
        return zipEntry(zip, "kwic.csv");
    }

    static QList<QByteArray> lines(const QByteArray &csv)
    {
        QList<QByteArray> out = csv.split('\n');
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        for (QByteArray &l : out)
            l.chop(1); // the CR of CR LF
        return out;
    }

    void exec(const QString &path, const QString &sql, const QVariantList &binds = {})
    {
        auto db = connect_with_busy_timeout(path);
        ASSERT_TRUE(db.ok());
        auto s = db->prepare(sql);
        ASSERT_TRUE(s.ok()) << s.error().text().toStdString();
        s->bindAll(binds);
        ASSERT_TRUE(s->run()) << db->errorMessage().toStdString();
    }

    QTemporaryDir dir;
    QString zip;
};

TEST_F(KwicTableExportTest, FrequencySortOfTypePosGivesKpfAndSlotsInTheViewersOrder)
{
    const QString path = makeCorpus(
        dir, {{"a.txt", "the_DT dog_NN ran_VB the_DT cat_NN sat_VB the_DT cat_NN ran_VB"}});
    KwicParams p = paramsFor(path, "the", 3);
    p.sort_option = "Custom";
    p.sort_style = "freq";
    p.sort_1 = "R1";
    p.list_type = "type+pos";
    std::optional<KwicSearchResult> result;
    const QList<QByteArray> csv = lines(searchAndExport(p, &result));
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0], "doc_id,doc_token_id,doc_file_name,hit_size,KPF,L3,L2,L1,R0,R1,R2");
    // The two "cat" hits first (KPF 2 + 1 + 1), by their level-2 key; "dog"
    // last (1 + 1 + 1).
    EXPECT_EQ(csv[1], "0,7,a.txt,1,4,the_DT ,cat_NN ,sat_VB ,the_DT ,cat_NN ,ran_VB");
    EXPECT_EQ(csv[2], "0,4,a.txt,1,4,the_DT ,dog_NN ,ran_VB ,the_DT ,cat_NN ,sat_VB ");
    // The first hit: L1 is the document's (empty) leading blank row, L2 and
    // L3 lie before the document.
    EXPECT_EQ(csv[3], "0,1,a.txt,1,3,,,,the_DT ,dog_NN ,ran_VB ");
    QStringList viewerOrder, exportOrder;
    for (int i = 0; i < result->rows.size(); ++i)
        viewerOrder << result->rows.value(i, "doc_token_id").toString();
    for (int i = 1; i < csv.size(); ++i)
        exportOrder << QString(csv[i]).section(',', 1, 1);
    EXPECT_EQ(exportOrder, viewerOrder);
    EXPECT_EQ(zipEntryNames(zip), (QStringList{"corpus_info.csv", "kwic_info.csv", "kwic.csv"}));

    // Exporting again to the same path replaces the archive.
    exec(path, "DELETE FROM kwic WHERE doc_token_id = 7");
    EXPECT_EQ(lines(exportKwic(path)).size(), 3);
}

TEST_F(KwicTableExportTest, KpfColumnFollowsTheStoredSortStyle)
{
    const QString path = makeCorpus(dir, {{"a.txt", "b a c a d a"}});
    KwicParams p = paramsFor(path, "a", 1);
    p.sort_option = "Sort to right";
    p.sort_style = "value";
    QList<QByteArray> csv = lines(searchAndExport(p));
    EXPECT_EQ(csv.value(0), "doc_id,doc_token_id,doc_file_name,hit_size,L1,R0");

    // "Order by freq" with "No sort": the column is there and holds 0.
    p.sort_option = "No sort";
    p.sort_style = "freq";
    csv = lines(searchAndExport(p));
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0], "doc_id,doc_token_id,doc_file_name,hit_size,KPF,L1,R0");
    for (int i = 1; i < csv.size(); ++i)
        EXPECT_EQ(QString(csv[i]).section(',', 4, 4), "0") << csv[i].constData();
}

TEST_F(KwicTableExportTest, LeadingQuotationMarkAndQuotedCellsFromARealBuild)
{
    // The simple word indexer keeps the text before a document's first token
    // in a blank row of its own.
    const QString path =
        buildTextCorpus(dir.path(), "quotes", {{"a,b.txt", "\"Hello, \"world\" again"}});
    KwicParams p = paramsFor(path, "Hello", 2);
    p.list_type = "type";
    const QList<QByteArray> csv = lines(searchAndExport(p));
    ASSERT_EQ(csv.size(), 2);
    EXPECT_EQ(csv[0], "doc_id,doc_token_id,doc_file_name,hit_size,L2,L1,R0,R1");
    EXPECT_EQ(csv[1], "0,1,\"a,b.txt\",1,,\"\"\"\",\"Hello, \"\"\",\"world\"\" \"");
}

TEST_F(KwicTableExportTest, NoParameterRowMeansNoKwicEntry)
{
    const QString path = makeCorpus(dir, {{"a.txt", "b a c"}});
    ASSERT_FALSE(searchAndExport(paramsFor(path, "a", 1)).startsWith("<"));
    exec(path, "DELETE FROM kwic_info");
    EXPECT_EQ(exportKwic(path), "<missing>");
    const QByteArray info = zipEntry(zip, "kwic_info.csv");
    EXPECT_TRUE(info.endsWith("\r\n") && info.count('\n') == 1) << "header only";
}

TEST_F(KwicTableExportTest, HostileParametersAreNeverRunAndTheSpanIsBounded)
{
    const QString path = makeCorpus(dir, {{"a.txt", "b a c a d"}});
    ASSERT_FALSE(searchAndExport(paramsFor(path, "a", 1)).startsWith("<"));
    exec(path, "UPDATE kwic_info SET sort_values = ?, list_type = ?, span_size = ?",
         {"(SELECT 1 FROM (SELECT load_extension('x'))) DESC; DROP TABLE corpus",
          "type) || (SELECT sql FROM sqlite_master", 1000});
    QList<QByteArray> csv = lines(exportKwic(path));
    ASSERT_EQ(csv.size(), 3);
    // Unknown span: no slots; order by position; list type "type".
    EXPECT_EQ(csv[0], "doc_id,doc_token_id,doc_file_name,hit_size");
    EXPECT_EQ(csv[1], "0,2,a.txt,1");
    EXPECT_EQ(csv[2], "0,4,a.txt,1");

    // A span the check lets through is cut to the widest context a search
    // can have, whose joins SQLite can still read.
    exec(path, "UPDATE kwic_info SET span_size = 40, list_type = 'pos'");
    csv = lines(exportKwic(path));
    const QList<QByteArray> header = csv.value(0).split(',');
    EXPECT_EQ(header.size(), 4 + 2 * kwic::kMaxExportSpan);
    EXPECT_EQ(header.value(4), "L25");
    auto db = connect_with_busy_timeout(path);
    EXPECT_TRUE(db->tableExists("corpus"));
}

// A save of the result a tab shows writes it only while the corpus holds it
// under the shown run id, or refuses with the cause; the check and every read
// are one read transaction, so a search that would replace the result
// meanwhile cannot commit until the archive's rows are read.
TEST_F(KwicTableExportTest, TheShownResultIsCheckedInTheReadThatWritesIt)
{
    const QString path = makeCorpus(dir, {{"a.txt", "b a c a d"}});
    KwicParams p = paramsFor(path, "a", 1);
    p.run_id = 1234;
    ASSERT_FALSE(searchAndExport(p).startsWith("<"));

    const struct
    {
        kwic::KwicShownResult shown;
        const char *refusal; // nullptr: written
    } cases[] = {
        {{1234, true}, nullptr},
        {{1234, false}, nullptr},
        {{99, true}, kwic::kKwicTablesReplaced},
        {{99, false}, kwic::kKwicTablesNotStored},
        {{0, true}, kwic::kKwicTablesReplaced}, // a collocate view, since replaced
    };
    for (const auto &c : cases) {
        zip = dir.filePath("shown.zip");
        QFile::remove(zip);
        auto report = exportDataTables(kwic::kwicDataTableRequest(path, zip, c.shown));
        const std::string name = std::to_string(c.shown.run_id) + (c.shown.stored ? "s" : "");
        if (!c.refusal) {
            EXPECT_TRUE(report.ok()) << name;
            EXPECT_EQ(zipEntryNames(zip),
                      (QStringList{"corpus_info.csv", "kwic_info.csv", "kwic.csv"}))
                << name;
            continue;
        }
        ASSERT_FALSE(report.ok()) << name;
        EXPECT_EQ(report.error().text(), QString::fromLatin1(c.refusal)) << name;
        EXPECT_FALSE(QFile::exists(zip)) << name;
    }

    // Another search that replaces the result while the tables are read.
    DataTableExportControl control;
    Status replaced = Status::success();
    control.tableStarted = [&](const QString &table) {
        if (table != QLatin1String("kwic"))
            return;
        auto other = connect_with_busy_timeout(path, 0);
        ASSERT_TRUE(other.ok());
        replaced = other->exec("BEGIN IMMEDIATE; DROP TABLE kwic; DROP TABLE kwic_info; COMMIT");
        other->exec("ROLLBACK");
    };
    zip = dir.filePath("raced.zip");
    auto report = exportDataTables(
        kwic::kwicDataTableRequest(path, zip, kwic::KwicShownResult{1234, true}), control);
    ASSERT_TRUE(report.ok()) << report.error().text().toStdString();
    EXPECT_FALSE(replaced.ok()) << "the replacing search committed during the read";
    EXPECT_EQ(lines(zipEntry(zip, "kwic.csv")).size(), 3) << "header and the shown two hits";
    auto db = connect_with_busy_timeout(path);
    EXPECT_TRUE(db->tableExists("kwic"));
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), QString("ok"));
}

} // namespace
