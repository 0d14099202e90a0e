// The corpus pane on corpora built by the real creators: loading, the
// metadata columns and their hiding rule, listing under the stored filter
// (and what happens when the filter cannot be read), the badge, the current
// row, clearing, and the metadata dialog's debounced filter.
#include "search/ui/corpus_list_viewer.h"

#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "pane_test_corpora.h"
#include "search/doc_filter_manager.h"
#include "search/ui/choice_widgets.h"
#include "search/ui/corpus_metadata_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {
namespace {

// Answers every modal message box that opens while it lives, keeping texts.
class BoxAnswerer
{
public:
    // Polls every 5 ms, so a box shown while the code under test is blocked still gets answered.
    // Each hit is stored as title, a bar, then the body, which is the form the tests match with
    // startsWith. The box is then accepted so the blocked call returns.
    BoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // qobject_cast gives null when no modal widget is open or it is some other dialog, and
            // those are left untouched.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->windowTitle() + "|" + box->text();
                box->accept();
            }
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Returns each result row of SQL on DB as its cells joined by '|', so a row (genre, Kind, 0)
// becomes "genre|Kind|0". It uses EXPECT rather than ASSERT because a gtest ASSERT cannot return
// from a function with a value. On a failed prepare the st test stops the loop and an empty list
// comes back.
QStringList rows(const QString &db, const QString &sql)
{
    Result<SqliteDb> con = SqliteDb::open(db);
    EXPECT_TRUE(con.ok());
    Result<Statement> st = con->prepare(sql);
    EXPECT_TRUE(st.ok()) << con->errorMessage().toStdString();
    QStringList out;
    while (st && st->step() == Statement::Step::Row) {
        QStringList cells;
        for (int i = 0; i < st->columnCount(); ++i)
            cells << st->text(i);
        out << cells.join('|');
    }
    return out;
}

// An ASSERT failure here returns only from this helper and not from the calling test, though the
// test is still marked failed.
void exec(const QString &db, const QString &sql)
{
    Result<SqliteDb> con = SqliteDb::open(db);
    ASSERT_TRUE(con.ok());
    ASSERT_TRUE(con->exec(sql).ok()) << sql.toStdString();
}

// The display text of every row in the pane's model, in model order; this is what the user sees
// and not the document ids.
QStringList listed(const CorpusListViewer &pane)
{
    QStringList out;
    for (int i = 0; i < pane.listModelCorpus->rowCount(); ++i)
        out << pane.listModelCorpus->index(i).data().toString();
    return out;
}

class PaneTest : public ::testing::Test
{
protected:
    // Settings and the filter store are shared by every pane and test. Each test therefore starts
    // from default settings and an empty store. TearDown empties the store again, so a filter
    // keyed by this test's temporary path cannot reach later tests.
    void SetUp() override
    {
        Global::resetToDefaults();
        doc_filter_manager().write([](DocFilterStore &s) { s = DocFilterStore(); });
    }
    void TearDown() override
    {
        doc_filter_manager().write([](DocFilterStore &s) { s = DocFilterStore(); });
    }

    // Four documents; genre and region for three of them.
    QString metaCorpus()
    {
        // d.txt has no metadata row, and " fiction " carries blanks that the pane trims. The four
        // texts hold 2 + 1 + 3 + 1 = 7 tokens, which is the count the first test expects.
        return buildTextCorpus(dir.path(), "meta",
                               {{"a.txt", "one two"},
                                {"b.txt", "three"},
                                {"c.txt", "four five six"},
                                {"d.txt", "seven"}},
                               "filename,genre,region\n"
                               "a.txt,news,north\n"
                               "b.txt, fiction ,south\n"
                               "c.txt,news,south\n");
    }

    // The three steps every test uses to open a corpus in a pane, always in this order; listing
    // comes last so it runs under the columns and filter read before it.
    void load(CorpusListViewer &pane, const QString &path)
    {
        pane.connect_to_db(path);
        pane.addMetaData();
        pane.addFiles();
    }

    // Replaces the stored filter for PATH under ROLE. A pane already loaded only notices on its
    // next update_filter_badge or addFiles, which is why the tests call those after it.
    void setFilter(const QString &path, const QString &role,
                   const QMap<QString, QStringList> &filter)
    {
        doc_filter_manager().write([&](DocFilterStore &s) { s.set_filter(path, filter, role); });
    }
    // Reads back what the store holds, so a test can check what a pane or the dialog wrote.
    DocFilter storedFilter(const QString &path, const QString &role = "target")
    {
        return doc_filter_manager().read(
            [&](const DocFilterStore &s) { return s.get_filter(path, role, false); });
    }

    // Removed with its contents when the fixture is destroyed, so every test builds its corpora
    // afresh.
    QTemporaryDir dir;
};

TEST_F(PaneTest, LoadsACorpusWithItsCountsDocumentsAndFirstRow)
{
    const QString db = metaCorpus();
    CorpusListViewer pane("Target");
    QSignalSpy raw(&pane, &CorpusListViewer::signalRawFiles);
    load(pane, db);

    EXPECT_EQ(pane.labelName->text(), "meta");
    // The document count; labelTokens adds up the tokens of all four texts.
    EXPECT_EQ(pane.labelRange->text(), "4");
    EXPECT_EQ(pane.labelTokens->text(), "7");
    EXPECT_EQ(pane.labelFormat->text(), "raw_files");
    ASSERT_EQ(raw.count(), 1);
    // The signal's first argument is true for a corpus built from raw files and false for a
    // word-list corpus, as the next test shows.
    EXPECT_TRUE(raw.at(0).at(0).toBool());
    EXPECT_EQ(listed(pane), QStringList({"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(pane.getRange(), 4);
    // The first listed row becomes current, and a.txt holds document id 0.
    EXPECT_EQ(pane.get_selected_doc_id(), std::optional<qint64>(0));
    EXPECT_TRUE(pane.pushButtonShowMetadata->isEnabled());
    // Only the metadata columns are listed here; filename, the key of the metadata file, is not
    // among them.
    EXPECT_EQ(pane.metadata_columns, QStringList({"genre", "region"}));
    EXPECT_EQ(pane.filterBadgeText(), "No metadata filter");
    // Options come back trimmed and sorted. Each value appears once, and d.txt, which has no
    // value, adds nothing.
    EXPECT_EQ(pane.metadata_options("genre"), QStringList({"fiction", "news"}));
}

TEST_F(PaneTest, DocumentLabelsAreNamesUnlessFullPathsAreOn)
{
    const QString db = metaCorpus();
    // One POSIX and one Windows path are stored, so both separators are exercised.
    exec(db, "UPDATE docs SET doc_file_name = '/data/texts/' || doc_file_name WHERE doc_id = 0");
    exec(db, "UPDATE docs SET doc_file_name = 'C:\\in\\' || doc_file_name WHERE doc_id = 1");
    CorpusListViewer pane("Target");
    load(pane, db);
    EXPECT_EQ(listed(pane).mid(0, 2), QStringList({"a.txt", "b.txt"}));
    Global::Files().set("radioButtonFullPath", true);
    // A changed setting shows only after the list is built again.
    pane.addFiles();
    EXPECT_EQ(listed(pane).mid(0, 2), QStringList({"/data/texts/a.txt", "C:\\in\\b.txt"}));
}

TEST_F(PaneTest, WordListCorpusListsOneRowWithoutDocument)
{
    const QString db = buildWordListCorpus(dir.path(), "wl");
    CorpusListViewer pane("Target");
    QSignalSpy raw(&pane, &CorpusListViewer::signalRawFiles);
    QSignalSpy current(pane.listViewCorpus->selectionModel(),
                       &QItemSelectionModel::currentRowChanged);
    load(pane, db);

    ASSERT_EQ(raw.count(), 1);
    EXPECT_FALSE(raw.at(0).at(0).toBool());
    EXPECT_EQ(listed(pane), QStringList({"Word list only"}));
    // No documents but 7 tokens, the 5 + 2 counts of the word list.
    EXPECT_EQ(pane.labelRange->text(), "0");
    EXPECT_EQ(pane.labelTokens->text(), "7");
    EXPECT_EQ(pane.getRange(), 0);
    EXPECT_FALSE(pane.get_selected_doc_id().has_value());
    // The placeholder row never becomes current, so listeners are not told of a document that does
    // not exist.
    EXPECT_EQ(current.count(), 0);
    EXPECT_FALSE(pane.pushButtonShowMetadata->isEnabled());
    // The word-list corpus records no metadata columns, so there is no dialog to open.
    EXPECT_EQ(rows(db, "SELECT count(*) FROM doc_metadata_columns"), QStringList({"0"}));
    EXPECT_EQ(pane.make_metadata_dialog(), nullptr);
}

TEST_F(PaneTest, HidingRuleRewritesTheColumnRecords)
{
    const QString db =
        buildTextCorpus(dir.path(), "hide", {{"a.txt", "one"}, {"b.txt", "two"}},
                        "filename,File Name,doc_id_original,filename_original,genre,notes\n"
                        "a.txt,x,7,y,news,n1\n"
                        "b.txt,z,8,w,fiction,n2\n",
                        true);
    // What the builder wrote is replaced: a visible column it hid, a display
    // name with blanks around it, one that reads as an identifier, and a
    // record of a column the table no longer has.
    exec(db, "UPDATE doc_metadata_columns SET hidden = 1 WHERE column_name = 'genre'");
    exec(db,
         "UPDATE doc_metadata_columns SET display_name = '  Kind ' WHERE column_name = 'genre'");
    exec(db, "UPDATE doc_metadata_columns SET display_name = 'File name copy' "
             "WHERE column_name = 'notes'");
    exec(db, "INSERT INTO doc_metadata_columns VALUES ('gone', 'Gone', 9, 0)");
    exec(db, "DELETE FROM doc_metadata_columns WHERE column_name = 'auto_category'");

    CorpusListViewer pane("Target");
    load(pane, db);
    // notes is hidden because of its display name, and gone has no column in the table, so only
    // these two remain visible.
    EXPECT_EQ(pane.metadata_columns, QStringList({"auto_category", "genre"}));
    EXPECT_EQ(pane.metadata_display_names.value("genre"), "Kind");
    // Ordered by ordinal, then name. The fixed identifier columns are forced hidden whatever they
    // held. auto_category's deleted record is written back visible after the others, and the
    // record for gone is kept as written, so the rewrite adds and corrects records but deletes
    // none.
    EXPECT_EQ(
        rows(db, "SELECT column_name, display_name, hidden FROM doc_metadata_columns "
                 "ORDER BY ordinal, column_name"),
        QStringList({"doc_id|doc_id|1", "filename|filename|1", "File Name|File Name|1",
                     "doc_id_original|doc_id_original|1", "filename_original|filename_original|1",
                     "genre|Kind|0", "notes|File name copy|1", "auto_category|auto_category|0",
                     "gone|Gone|0"}));
}

TEST_F(PaneTest, BadgeCountsDistinctValuesAndElidesToItsWidth)
{
    const QString db = metaCorpus();
    // "news" occurs under both columns and " north" has a leading blank. The badge counts distinct
    // trimmed values, so it reports 2. The listing needs genre news and a region of news or north,
    // which only a.txt meets, with 2 tokens.
    setFilter(db, "target", {{"genre", {"news"}}, {"region", {"news", " north"}}});
    CorpusListViewer pane("Target");
    // The pane is shown at a fixed size so the badge has a real width to elide to.
    pane.resize(600, 400);
    pane.show();
    load(pane, db);
    EXPECT_EQ(pane.filterBadgeText(), "Filters (2): news, north");
    EXPECT_EQ(pane.filterBadgeEdit->toolTip(), "Filters (2): news, north");
    EXPECT_EQ(pane.filterBadgeEdit->toPlainText(), "Filters (2): news, north");
    EXPECT_EQ(listed(pane), QStringList({"a.txt"}));
    EXPECT_EQ(pane.labelRange->text(), "1");
    EXPECT_EQ(pane.labelTokens->text(), "2");

    // Now c.txt is the only news text in the south, with 3 tokens.
    setFilter(db, "target", {{"genre", {"news"}}, {"region", {"south"}}});
    pane.update_filter_badge();
    pane.addFiles();
    EXPECT_EQ(listed(pane), QStringList({"c.txt"}));
    EXPECT_EQ(pane.labelRange->text(), "1");
    EXPECT_EQ(pane.labelTokens->text(), "3");

    // A text wider than the badge is elided; the tooltip keeps it whole.
    const QString longValue(200, QChar('x'));
    setFilter(db, "target", {{"region", {"south", longValue}}});
    pane.update_filter_badge();
    const QString full = "Filters (2): south, " + longValue;
    EXPECT_EQ(pane.filterBadgeText(), full);
    EXPECT_EQ(pane.filterBadgeEdit->toolTip(), full);
    QString shown = pane.filterBadgeEdit->toPlainText();
    EXPECT_TRUE(shown.startsWith("Filters (2): south, xxx")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Widening the pane shows more of it.
    pane.resize(1200, 400);
    // QTRY_VERIFY retries, because the badge may be elided again only after the resize event has
    // been handled.
    QTRY_VERIFY(pane.filterBadgeEdit->toPlainText().size() > shown.size());

    // The reference pane of the same corpus has no filter.
    CorpusListViewer reference("Reference");
    load(reference, db);
    EXPECT_EQ(reference.getRange(), 4);
    EXPECT_EQ(reference.filterBadgeText(), "No metadata filter");
}

TEST_F(PaneTest, FilterOnAColumnThatIsGoneIsDroppedAndEverythingListed)
{
    const QString db = metaCorpus();
    // Because colour is not a column, the whole filter is dropped, the genre part included, and no
    // box is shown.
    setFilter(db, "target", {{"genre", {"news"}}, {"colour", {"red"}}});
    CorpusListViewer pane("Target");
    BoxAnswerer boxes;
    load(pane, db);
    EXPECT_EQ(pane.getRange(), 4);
    EXPECT_EQ(pane.filterBadgeText(), "No metadata filter");
    EXPECT_TRUE(storedFilter(db).empty());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

TEST_F(PaneTest, LockedCorpusKeepsTheFilterAndTheListAndWarns)
{
    const QString db = metaCorpus();
    CorpusListViewer pane("Target");
    load(pane, db);
    setFilter(db, "target", {{"genre", {"news"}}});
    pane.update_filter_badge();

    Result<SqliteDb> writer = SqliteDb::open(db);
    ASSERT_TRUE(writer.ok());
    // An exclusive transaction on a second connection makes the pane's reads fail with SQLite's
    // "database is locked".
    ASSERT_TRUE(writer->exec("BEGIN EXCLUSIVE").ok());
    {
        BoxAnswerer boxes;
        pane.addFiles(); // waits for the busy timeout, then fails
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(
            "Warning|The corpus data could not be loaded. Make sure the database has the "
            "correct format. The error is shown below:\ndatabase is locked"))
            << boxes.texts[0].toStdString();
    }
    // A failed read changes neither the stored filter, the rows already listed nor the badge.
    EXPECT_EQ(storedFilter(db).size(), 1u);
    EXPECT_EQ(pane.getRange(), 4) << "the list stays as it was";
    EXPECT_EQ(pane.filterBadgeText(), "Filters (1): news");
    ASSERT_TRUE(writer->exec("ROLLBACK").ok());

    pane.addFiles();
    // Once the lock is released, the next listing applies the kept filter: a.txt and c.txt are the
    // two news texts.
    EXPECT_EQ(listed(pane), QStringList({"a.txt", "c.txt"}));
}

TEST_F(PaneTest, UnreadableCorpusInformationWarnsAndKeepsTheLabels)
{
    // The file exists but is not SQLite, so reading the corpus information fails.
    const QString bad = writeTestFile(dir.filePath("bad.db"), "not a database at all");
    CorpusListViewer pane("Target");
    QSignalSpy raw(&pane, &CorpusListViewer::signalRawFiles);
    BoxAnswerer boxes;
    pane.connect_to_db(bad);
    pane.addMetaData();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(
        "Warning|The corpus information could not be loaded. Make sure the database has the "
        "correct format. The error is shown below:\n"));
    // Because of the failure, no raw-files signal goes out, and the labels and Show button stay as
    // they were before loading.
    EXPECT_EQ(raw.count(), 0);
    EXPECT_EQ(pane.labelRange->text(), "0");
    EXPECT_FALSE(pane.pushButtonShowMetadata->isEnabled());
}

TEST_F(PaneTest, CurrentRowAndDocumentAtTheEdges)
{
    const QString db = metaCorpus();
    setFilter(db, "target", {{"genre", {"news"}}});
    CorpusListViewer pane("Target");
    load(pane, db);
    ASSERT_EQ(listed(pane), QStringList({"a.txt", "c.txt"}));
    // Each pass first sets row 1, so the out-of-range call has a current row to clear. Both -1 and
    // 2, one past the last of two rows, leave no document and no selection.
    for (int outside : {-1, 2}) {
        pane.setCurrentRow(1);
        pane.setCurrentRow(outside);
        EXPECT_FALSE(pane.get_selected_doc_id().has_value()) << outside;
        EXPECT_TRUE(pane.listViewCorpus->selectionModel()->selectedIndexes().isEmpty());
    }
    // Document 2 is c.txt, which the news filter shows.
    EXPECT_TRUE(pane.setCurrentDocId(2));
    EXPECT_EQ(pane.get_selected_doc_id(), std::optional<qint64>(2));
    // Document 1 is b.txt (fiction); the call fails and the current document stays 2.
    EXPECT_FALSE(pane.setCurrentDocId(1)) << "hidden by the filter";
    EXPECT_EQ(pane.get_selected_doc_id(), std::optional<qint64>(2));
}

TEST_F(PaneTest, ClearEmptiesTheLabelsAndDropsTheCurrentDocument)
{
    const QString db = metaCorpus();
    CorpusListViewer pane("Target");
    load(pane, db);
    // The spies are created after loading so they count only what clear() emits.
    QSignalSpy raw(&pane, &CorpusListViewer::signalRawFiles);
    QSignalSpy current(pane.listViewCorpus->selectionModel(),
                       &QItemSelectionModel::currentRowChanged);
    pane.clear();
    for (QLabel *label : {pane.labelName, pane.labelRange, pane.labelTokens, pane.labelFormat})
        EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(pane.getRange(), 0);
    EXPECT_TRUE(pane.corpus_path.isEmpty());
    EXPECT_FALSE(pane.metadata_rows.has_value());
    EXPECT_EQ(pane.filterBadgeText(), "No metadata filter");
    EXPECT_EQ(raw.count(), 0);
    ASSERT_EQ(current.count(), 1) << "listeners learn there is no current document";
    EXPECT_FALSE(current.at(0).at(0).toModelIndex().isValid());
    // "Show" keeps its state but opens nothing.
    EXPECT_TRUE(pane.pushButtonShowMetadata->isEnabled());
    EXPECT_EQ(pane.make_metadata_dialog(), nullptr);
}

TEST_F(PaneTest, DialogTicksTheStoredFilterAndStoresQuickTicksOnce)
{
    const QString db = metaCorpus();
    setFilter(db, "target", {{"genre", {"news", "poetry"}}});
    CorpusListViewer pane("Target");
    load(pane, db);
    std::unique_ptr<CorpusMetadataDialog> dialog(pane.make_metadata_dialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Corpus Metadata");
    ASSERT_EQ(dialog->lists.size(), 2u);
    ChoiceWidget *genre = dialog->lists[0].second;
    ChoiceWidget *region = dialog->lists[1].second;
    EXPECT_EQ(genre->titleLabel->text(), "genre");
    // The stored value poetry is not among the corpus's options, so only news is ticked, and "all"
    // is partly checked with one of two options.
    EXPECT_EQ(genre->selected_options(), QStringList({"news"})) << "poetry is not offered";
    EXPECT_EQ(genre->all_cb->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(dialog->timerApply->isActive()) << "ticking the stored filter stores nothing";
    dialog->show();

    QSignalSpy resets(pane.listModelCorpus, &QAbstractItemModel::modelReset);
    // Three quick clicks within the debounce interval cause only one apply, so the model is reset
    // once.
    region->option_cb("north")->click();
    region->option_cb("south")->click();
    genre->option_cb("fiction")->click();
    EXPECT_TRUE(dialog->timerApply->isActive());
    EXPECT_EQ(dialog->timerApply->interval(), 120);
    EXPECT_EQ(storedFilter(db).at("genre"), QStringList({"news", "poetry"})) << "not yet";
    EXPECT_EQ(resets.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(resets.count(), 1, 3000);
    const DocFilter stored = storedFilter(db);
    // Stored values are sorted. Any region and fiction or news now matches a, b and c but not
    // d.txt, which has no metadata. The tokens are 2 + 1 + 3 = 6.
    EXPECT_EQ(stored.at("genre"), QStringList({"fiction", "news"}));
    EXPECT_EQ(stored.at("region"), QStringList({"north", "south"}));
    EXPECT_EQ(listed(pane), QStringList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(pane.labelTokens->text(), "6");
    EXPECT_EQ(pane.filterBadgeText(), "Filters (4): fiction, news, north, south");

    // "Clear" right after a tick: nothing is stored afterwards.
    genre->option_cb("news")->click();
    dialog->pushButtonClear->click();
    EXPECT_TRUE(storedFilter(db).empty());
    EXPECT_TRUE(genre->selected_options().isEmpty());
    EXPECT_TRUE(region->selected_options().isEmpty());
    EXPECT_EQ(genre->all_cb->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dialog->timerApply->isActive());
    EXPECT_EQ(pane.getRange(), 4);
    EXPECT_EQ(pane.filterBadgeText(), "No metadata filter");

    // "Close" right after a tick still applies it.
    const int before = resets.count();
    region->option_cb("south")->click();
    // Close applies the pending tick at once, without waiting for the timer: one reset and south
    // only, which matches b.txt and c.txt.
    dialog->pushButtonClose->click();
    EXPECT_EQ(resets.count(), before + 1);
    EXPECT_EQ(storedFilter(db).at("region"), QStringList({"south"}));
    EXPECT_EQ(listed(pane), QStringList({"b.txt", "c.txt"}));
}

TEST_F(PaneTest, ShowButtonRunsTheModalDialog)
{
    const QString db = metaCorpus();
    CorpusListViewer pane("Reference");
    load(pane, db);
    QString seen;
    // The click blocks in the modal dialog; a zero-delay timer runs inside that dialog's event
    // loop and answers it.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<CorpusMetadataDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = dialog->windowTitle();
        dialog->lists[0].second->all_cb->click();
        dialog->pushButtonClose->click();
    });
    pane.pushButtonShowMetadata->click();
    EXPECT_EQ(seen, "Corpus Metadata");
    // Ticking "all" for genre stores both options under the reference role. d.txt has no genre, so
    // three documents remain.
    EXPECT_EQ(storedFilter(db, "reference").at("genre"), QStringList({"fiction", "news"}));
    EXPECT_EQ(pane.getRange(), 3);
}

// The way the main window drives both panes on a role change "swap": the
// store moves the filters first, then each pane loads its new corpus.
TEST_F(PaneTest, SwapMovesTheFilterWithItsCorpusToTheOtherPane)
{
    const QString a = metaCorpus();
    const QString b = buildTextCorpus(dir.path(), "other", {{"x.txt", "x"}, {"y.txt", "y"}});
    CorpusListViewer target("Target");
    CorpusListViewer reference("Reference");
    load(target, a);
    load(reference, b);
    // a.txt has fiction as its only...
    setFilter(a, "target", {{"genre", {"fiction"}}});
    target.addFiles();
    ASSERT_EQ(target.getRange(), 1);

    // The filters are moved before either pane loads again; the target's filter on a ends up under
    // a's reference role.
    doc_filter_manager().write([&](DocFilterStore &s) { s.swap_filters(b, a); });
    load(target, b);
    load(reference, a);
    EXPECT_EQ(target.getRange(), 2);
    EXPECT_EQ(target.filterBadgeText(), "No metadata filter");
    // Corpus b was built without metadata, so its Show button is off.
    EXPECT_FALSE(target.pushButtonShowMetadata->isEnabled());
    EXPECT_EQ(listed(reference), QStringList({"b.txt"}));
    EXPECT_EQ(reference.filterBadgeText(), "Filters (1): fiction");
    // b.txt holds the single token "three".
    EXPECT_EQ(reference.labelTokens->text(), "1");
}

} // namespace
} // namespace lexmera
