// Connection layer: sharing of search-bar changes between the tabs, the jumps
// between tabs, the target pane's active document, status and focus.
#include "app/connections.h"

#include "base/global.h"
#include "search/ui/corpus_list_viewer.h"
#include "search_bar_fakes.h"
#include "widgets/tool_registry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The order matters: kSearchTabs takes the first eight labels, so Wordcloud and ChatAI must stay
// at the end.
const QStringList kLabels = {"KWIC",      "Plot", "File View", "Cluster",   "N-Gram",
                             "Collocate", "Word", "Keyword",   "Wordcloud", "ChatAI"};
// These are the eight tabs with a shared search bar, KWIC through Keyword; the tests check the
// sharing against this list.
const QStringList kSearchTabs = kLabels.mid(0, 8);

class ConnectionsTest : public ::testing::Test
{
protected:
    // Each test starts from default global settings and from no active document, so shared state
    // from an earlier test cannot decide its result.
    void SetUp() override
    {
        Global::resetToDefaults();
        Global::General().set("activeCorpusFileID", QVariant());
        for (const QString &label : kLabels) {
            // Wordcloud and ChatAI get a bar without search controls, which is what the no-sharing
            // tests rely on.
            const bool plain = label == "Wordcloud" || label == "ChatAI";
            auto *tool =
                new FakeTool(label, &host, plain ? FakeTool::Bar::Plain : FakeTool::Bar::Search);
            tools.insert(label, tool);
            tabs->addTab(tool, label);
        }
        pane = new CorpusListViewer("Target", &host);
        // The ids 5, 6 and 9 differ from their row positions 0, 1 and 2, so a test can tell a
        // document id from a row index.
        pane->listModelCorpus->set_rows({{5, "five.txt"}, {6, "six.txt"}, {9, "nine.txt"}});
        // Connections is built last, once the tools, tabs and pane it wires together exist; its
        // status sink appends each line to statusLines.
        connections = std::make_unique<Connections>(tools, tabs, pane,
                                                    [this](const QString &t) { statusLines << t; });
    }

    // The static_cast holds because SetUp inserts only FakeTool objects.
    FakeTool *tool(const QString &label) { return static_cast<FakeTool *>(tools.value(label)); }
    void makeCurrent(const QString &label) { tabs->setCurrentWidget(tools.value(label)); }

    QWidget host;
    // It is declared after host, so host is already constructed when it becomes the tab widget's
    // parent.
    QTabWidget *tabs = new QTabWidget(&host);
    ToolRegistry tools;
    CorpusListViewer *pane = nullptr;
    QStringList statusLines;
    // As the last member, connections is destroyed first, before host deletes the tabs, tools and
    // pane it was connected to.
    std::unique_ptr<Connections> connections;
};

TEST_F(ConnectionsTest, TypedTermReachesEverySearchTabAndGlobalButNotWordcloudOrChatAI)
{
    // KWIC is made current so that the typed text counts as a change made in that tab.
    makeCurrent("KWIC");
    QTest::keyClicks(tool("KWIC")->bar->box->lineEdit(), "cat");

    for (const QString &label : kSearchTabs) {
        EXPECT_EQ(tool(label)->bar->box->currentText(), "cat") << label.toStdString();
        EXPECT_EQ(tool(label)->field("comboBoxSearchTerm").toString(), "cat")
            << label.toStdString();
    }
    EXPECT_EQ(Global::Controllers().toString("comboBoxSearchTerm"), "cat");
    // The two plain tabs keep an empty search term even though every search tab received "cat".
    for (const QString &label : {QString("Wordcloud"), QString("ChatAI")})
        EXPECT_EQ(tool(label)->field("comboBoxSearchTerm").toString(), "") << label.toStdString();
}

TEST_F(ConnectionsTest, CaseTickedInWordReachesAllEightAndEachRederivesItsOptions)
{
    makeCurrent("Word");
    tool("Word")->bar->caseBox->setChecked(true);

    for (const QString &label : kSearchTabs) {
        EXPECT_TRUE(tool(label)->bar->caseBox->isChecked()) << label.toStdString();
        EXPECT_TRUE(tool(label)->field("checkBoxCase").toBool()) << label.toStdString();
        // Ticking Case is not just copied: each tab must recompute its dependent options at least
        // once.
        EXPECT_GE(tool(label)->bar->toggleRegexCalls, 1) << label.toStdString();
    }
    EXPECT_TRUE(Global::Controllers().toBool("checkBoxCase"));
}

TEST_F(ConnectionsTest, AdvSearchInClusterReachesAllWithoutDialogsAndLeavesGlobalAlone)
{
    makeCurrent("Cluster");
    // The snapshot lets the last check prove that sharing Advanced Search writes nothing into the
    // global controller settings.
    const SettingsSnapshot before = Global::Controllers().snapshot();
    tool("Cluster")->bar->adv->setChecked(true);

    for (const QString &label : kSearchTabs) {
        EXPECT_TRUE(tool(label)->bar->adv->isChecked()) << label.toStdString();
        EXPECT_TRUE(tool(label)->field("checkBoxAdvSearch").toBool()) << label.toStdString();
        // Each tab gets exactly one advanced-search update and opens no dialog, even though the
        // change reached all eight tabs.
        EXPECT_EQ(tool(label)->bar->advancedSearchUpdates, 1) << label.toStdString();
        EXPECT_EQ(tool(label)->bar->dialogsOpened, 0) << label.toStdString();
    }
    EXPECT_EQ(Global::Controllers().snapshot(), before);
}

TEST_F(ConnectionsTest, FullRegexInKwicCascadesToRegexOnWordsAndAdvSearchOffEverywhere)
{
    makeCurrent("KWIC");
    // Words starts ticked everywhere, so the later checks show that Full Regex is what unticks it.
    for (const QString &label : kSearchTabs)
        ASSERT_TRUE(tool(label)->bar->words->isChecked());
    // Advanced Search is switched on first so the test can show that Full Regex turns it off
    // again.
    tool("KWIC")->bar->adv->setChecked(true);
    tool("KWIC")->bar->full->setChecked(true);

    for (const char *label : {"KWIC", "Plot", "File View"}) {
        EXPECT_TRUE(tool(label)->bar->full->isChecked()) << label;
        EXPECT_TRUE(tool(label)->field("checkBoxFullRegex").toBool()) << label;
        EXPECT_GE(tool(label)->bar->fullRegexModeCalls, 1) << label;
    }
    // Cluster gets Regex and loses Words, but the full-regex mode itself only reaches KWIC, Plot
    // and File View.
    EXPECT_EQ(tool("Cluster")->bar->fullRegexModeCalls, 0) << "only the Full Regex tabs apply it";
    for (const QString &label : kSearchTabs) {
        EXPECT_TRUE(tool(label)->bar->regex->isChecked()) << label.toStdString();
        EXPECT_TRUE(tool(label)->field("checkBoxRegex").toBool()) << label.toStdString();
        EXPECT_FALSE(tool(label)->bar->words->isChecked()) << label.toStdString();
        EXPECT_FALSE(tool(label)->field("checkBoxWords").toBool()) << label.toStdString();
        EXPECT_FALSE(tool(label)->bar->adv->isChecked()) << label.toStdString();
    }
    EXPECT_TRUE(Global::Controllers().toBool("checkBoxFullRegex"));
    EXPECT_TRUE(Global::Controllers().toBool("checkBoxRegex"));
    EXPECT_FALSE(Global::Controllers().toBool("checkBoxWords"));
}

TEST_F(ConnectionsTest, WordcloudAndChatAIChangesShareNothing)
{
    makeCurrent("Wordcloud");
    tool("Wordcloud")->bar->other->setChecked(true);
    // Even a control that bears a shared name is not shared from there.
    QCheckBox stray(tool("Wordcloud")->bar);
    stray.setObjectName("checkBoxCase");
    stray.setChecked(true);
    emit tool("Wordcloud")->bar->valueChanged(&stray);
    for (const QString &label : kSearchTabs)
        EXPECT_FALSE(tool(label)->field("checkBoxCase").toBool()) << label.toStdString();
    EXPECT_FALSE(Global::Controllers().toBool("checkBoxCase"));
}

TEST_F(ConnectionsTest, SetupToolInterfacesPutsGlobalStateIntoTheBars)
{
    // The global values are set before setupToolInterfaces, which must copy them into every bar;
    // with Full Regex on, Regex shows as ticked too.
    Global::Controllers().set("comboBoxSearchTerm", "dog");
    Global::Controllers().set("checkBoxFullRegex", true);
    connections->setupToolInterfaces();

    for (const QString &label : kSearchTabs) {
        EXPECT_EQ(tool(label)->bar->box->currentText(), "dog") << label.toStdString();
        EXPECT_EQ(tool(label)->field("comboBoxSearchTerm").toString(), "dog")
            << label.toStdString();
        EXPECT_TRUE(tool(label)->bar->regex->isChecked()) << label.toStdString();
    }
    for (const char *label : {"KWIC", "Plot", "File View"}) {
        EXPECT_TRUE(tool(label)->bar->full->isChecked()) << label;
        EXPECT_TRUE(tool(label)->field("checkBoxFullRegex").toBool()) << label;
    }
}

TEST_F(ConnectionsTest, HitJumpsFromKwicAndPlotShowTheDocumentInFileView)
{
    struct Case
    {
        const char *source;
        qint64 docId;
        std::optional<qint64> paneDoc; // the pane's current document afterwards
    };
    const Case cases[] = {
        {"KWIC", 6, 6},
        {"Plot", 9, 9},
        // Not listed (a filter set after the search): no row is marked, not
        // the row at position 1 (document 6).
        {"KWIC", 1, std::nullopt},
    };
    for (const Case &c : cases) {
        // Row 0 is selected again before each case, so the pane state checked afterwards comes
        // from the jump and not from the previous case.
        pane->setCurrentRow(0);
        // Word is current, so the jump itself has to switch to File View.
        makeCurrent("Word");
        // The jump carries document id, hit token groups and position 1; File View must receive
        // all three unchanged.
        const JumpValues values{c.docId, {{10, 11}, {20}}, 1};
        if (QString(c.source) == "Plot")
            emit tool("Plot")->clickAction(values);
        else
            emit tool("KWIC")->doubleClickAction(values);

        EXPECT_EQ(tabs->currentWidget(), tools.value("File View")) << c.source;
        EXPECT_EQ(tool("File View")->shownDoc, c.docId);
        EXPECT_EQ(tool("File View")->shownHits, values.hits);
        EXPECT_EQ(tool("File View")->shownPosition, 1);
        EXPECT_EQ(pane->get_selected_doc_id(), c.paneDoc) << c.docId;
        // The active document follows the jump even when the pane does not list it (document 1).
        EXPECT_EQ(Global::General().toOptionalInt("activeCorpusFileID"), int(c.docId));
    }
    // Reconnecting the Plot view must keep exactly one working route: a later click still shows
    // document 5 in File View.
    connections->reConnectPlotView();
    makeCurrent("Word");
    emit tool("Plot")->clickAction(JumpValues{5, {}, -1});
    EXPECT_EQ(tabs->currentWidget(), tools.value("File View"));
    EXPECT_EQ(tool("File View")->shownDoc, 5);
}

TEST_F(ConnectionsTest, ListEntriesStartKwicSearchesAndCollocatesShowTheirOccurrences)
{
    // Each double-click on a list entry starts a single KWIC search and puts its text into every
    // search bar; the last one, from Keyword, is what stays in the global setting.
    for (const QString label : {"File View", "Cluster", "N-Gram", "Word", "Keyword"}) {
        makeCurrent(label);
        const int before = tool("KWIC")->findHitsCalls;
        emit tool(label)->doubleClickAction(QVariant(QString("big ") + label));
        EXPECT_EQ(tabs->currentWidget(), tools.value("KWIC"));
        EXPECT_EQ(tool("KWIC")->findHitsCalls, before + 1);
        for (const QString &other : kSearchTabs)
            EXPECT_EQ(tool(other)->bar->box->currentText(), QString("big ") + label)
                << other.toStdString();
    }
    EXPECT_EQ(Global::Controllers().toString("comboBoxSearchTerm"), "big Keyword");

    makeCurrent("Keyword");
    // A map with mode "collocate" starts a collocate search with the term and token ids instead of
    // a plain term search, as the Collocate tab's term-and-ids signal does.
    emit tool("Keyword")->doubleClickAction(
        QVariant(QVariantMap{{"mode", "collocate"}, {"term", "tea"}, {"ids", "3,8"}}));
    makeCurrent("Collocate");
    emit tool("Collocate")->doubleClickAction(QString("milk"), QString("4,12"));

    EXPECT_EQ(tabs->currentWidget(), tools.value("KWIC"));
    EXPECT_EQ(tool("KWIC")->collocateSearches,
              (QList<QStringList>{{"tea", "3,8"}, {"milk", "4,12"}}));
    EXPECT_EQ(tool("KWIC")->bar->box->currentText(), "big Keyword") << "the box is unchanged";
    // Five finds come from the five term entries; the two collocate jumps add none and leave the
    // box as it was.
    EXPECT_EQ(tool("KWIC")->findHitsCalls, 5);
}

TEST_F(ConnectionsTest, PaneRowsSetTheActiveDocumentAndDoubleClickShowsIt)
{
    // Row 1 holds document 6; no current row (-1) clears the active document.
    pane->setCurrentRow(1);
    EXPECT_EQ(Global::General().toOptionalInt("activeCorpusFileID"), 6);
    pane->setCurrentRow(-1);
    EXPECT_FALSE(Global::General().toOptionalInt("activeCorpusFileID"));

    pane->setCurrentRow(2);
    makeCurrent("Word");
    // A double-click on row 2 shows document 9 in File View with a single find.
    emit pane->listViewCorpus->doubleClicked(pane->listModelCorpus->index(2));
    EXPECT_EQ(tabs->currentWidget(), tools.value("File View"));
    EXPECT_EQ(Global::General().toOptionalInt("activeCorpusFileID"), 9);
    EXPECT_EQ(tool("File View")->findHitsCalls, 1);

    // The single row of a word-list corpus carries no id.
    pane->listModelCorpus->set_rows({{std::nullopt, "word list"}});
    // A current row whose id is absent clears the active document instead of keeping 9.
    pane->listViewCorpus->selectionModel()->setCurrentIndex(pane->listModelCorpus->index(0),
                                                            QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(Global::General().toOptionalInt("activeCorpusFileID"));
}

TEST_F(ConnectionsTest, DoubleClickOnAWordListCorpusWarnsAndKeepsTheTab)
{
    // The format label "word_list" is what makes the pane treat its corpus as a word list.
    pane->labelFormat->setText("word_list");
    makeCurrent("Word");
    QString shown;
    // The box is modal and blocks inside the emit below, so a zero-delay timer, run from the box's
    // own event loop, reads its text and accepts it.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->accept();
    });
    emit pane->listViewCorpus->doubleClicked(pane->listModelCorpus->index(0));
    EXPECT_EQ(shown, "Word list corpora do not contain source files to show in File View.");
    EXPECT_EQ(tabs->currentWidget(), tools.value("Word"));
    EXPECT_EQ(tool("File View")->findHitsCalls, 0);
}

TEST_F(ConnectionsTest, TabChangeFocusesItsSearchBoxAndStatusReachesTheSink)
{
    // The count is taken first because building the tabs may already have focused Cluster's search
    // box.
    const int before = tool("Cluster")->focusCalls;
    makeCurrent("Cluster");
    EXPECT_EQ(tool("Cluster")->focusCalls, before + 1);

    // Status lines from any tab reach the sink in the order they were sent, plain tabs included.
    emit tool("ChatAI")->signalStatus("thinking");
    emit tool("N-Gram")->signalStatus("done");
    EXPECT_EQ(statusLines, (QStringList{"thinking", "done"}));
}

} // namespace
} // namespace lexmera
