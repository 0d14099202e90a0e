// A corpus whose data pages are damaged on disk, as the user meets it in each
// search tab of the real main window: the corpus opens and its panes list its
// documents, and the first run meets the damage in the middle of its work and
// records the file as damaged; every later run is refused at the open. Both
// runs end with one box in the name of the tool the user started, which names
// the damaged file, and no tab shows a count of hits it cannot show.
#include "../corpus/damaged_pages.h"
#include "../manager/ui/user_answers.h"
#include "../tools/word/word_test_corpora.h"
#include "saved_results.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "corpus/store/corpus_damage.h"
#include "search/ui/corpus_list_viewer.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/common/search_tool_widget.h"
#include "tools/file/engine/file_settings.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/word/engine/wordlist_settings.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lexmera;

namespace {

struct DamageCase
{
    const char *tab;    // the tab the user starts
    const char *term;   // its search term
    bool onReference;   // the reference corpus is the damaged one (else the target)
    const char *failed; // the tool's own words for what failed
};

const DamageCase kCases[] = {
    {"Word", "", false, "Word List could not build the word list"},
    {"Collocate", "cat", false, "Collocates could not build the collocate list"},
    {"N-Gram", "", false, "N-Gram could not build the n-gram list"},
    {"Keyword", "", false, "Keyword List could not build the keyword list"},
    {"Keyword", "", true, "Keyword List could not build the keyword list"},
    {"KWIC", "the", false, "KWIC could not complete this task"},
    {"Cluster", "the", false, "Cluster could not complete this task"},
    {"Plot", "the", false, "Plot could not create the plot results"},
    {"File View", "the", false, "File View could not show the file"},
};

// The box of a run of a tool that FAILED on the damaged corpus at PATH.
QString damagedBox(const char *failed, const QString &path)
{
    return QStringLiteral("Warning: %1 because the corpus database appears to be corrupted or "
                          "invalid.\n\nSQLite reported that the database disk image is "
                          "malformed. Please rebuild, reimport, or re-download the corpus and "
                          "try again.\n\nThe corpus database \"%2\" is damaged. Restore the "
                          "corpus from a copy or build it again.")
        .arg(QString::fromLatin1(failed), path);
}

// Starts TAB and gives the boxes of its run, each answered.
QStringList boxesOfRun(SearchToolWidget &tab)
{
    UserAnswers answers;
    tab.startButton()->click();
    const bool idle = waitForIdle(tab, 60000);
    EXPECT_TRUE(idle);
    const bool answered = QTest::qWaitFor(
        [&] {
            return !answers.seen.isEmpty() && !QApplication::activeModalWidget() &&
                   tab.warningQueue()->pending().isEmpty() && !tab.warningQueue()->currentBox();
        },
        10000);
    EXPECT_TRUE(answered) << answers.seen.join("\n").toStdString();
    return answers.seen;
}

} // namespace

TEST(DamagedCorpusEndToEnd, EveryTabNamesTheDamagedFileInItsOwnNameAtTheFirstFindAndAfter)
{
    const TabSettingsReset settings(wordlist_settings::module(), collocate_settings::module(),
                                    ngram_settings::module(), keyword_settings::module(),
                                    cluster_settings::module(), plot_settings::module(),
                                    file_settings::module());
    QTemporaryDir dir;
    const QString corpora = dir.filePath("corpora");
    word_test::TextCorpus tarTexts;
    tarTexts.texts = {{"story.txt", numberedText("the cat sat on mat%1 and the dog ran .\n", 400)}};
    const QString tar = word_test::buildTextCorpus(corpora, "target", tarTexts);
    word_test::TextCorpus refTexts;
    refTexts.texts = {{"walks.txt", QByteArray("the dog ran home . ").repeated(100) + "\n"}};
    const QString ref = word_test::buildTextCorpus(corpora, "reference", refTexts);

    std::unique_ptr<MainWindow> window(openMainWindow(dir, tar, ref));
    ASSERT_NE(window, nullptr);
    // A search before the damage, as on a corpus in use: it makes the
    // search indexes, from which KWIC counts its hits before it reads them.
    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic->searchBox()->setEditText("the");
    kwic->startButton()->click();
    ASSERT_TRUE(waitForIdle(*kwic));
    ASSERT_EQ(kwic->kwicViewer()->labelTotalHits->text().toStdString(), "800");

    int n = 0;
    for (const DamageCase &c : kCases) {
        SCOPED_TRACE(std::string(c.tab) + (c.onReference ? " (reference)" : ""));
        // A copy of the corpus of its own, damaged before any run read it.
        const QString damaged = QStringLiteral("%1/damaged%2.db").arg(corpora).arg(++n);
        ASSERT_TRUE(QFile::copy(c.onReference ? ref : tar, damaged));
        ASSERT_NO_FATAL_FAILURE(damageCorpusPages(damaged, DamagedPart::CorpusRows));
        if (c.onReference)
            window->update_corpus_roles("tar", tar, damaged);
        else
            window->update_corpus_roles("tar", damaged, ref);
        ASSERT_EQ(listedFiles(*(c.onReference ? window->refCorpusViewer : window->tarCorpusViewer)),
                  QStringList{c.onReference ? "walks.txt" : "story.txt"});

        auto *tab = showToolTab<SearchToolWidget>(*window, c.tab);
        ASSERT_NE(tab, nullptr);
        if (QString(c.tab) == "File View") {
            // The document the user picks in the target pane.
            QListView *list = window->tarCorpusViewer->listViewCorpus;
            list->setCurrentIndex(list->model()->index(0, 0));
        }
        tab->searchBox()->setEditText(c.term);

        // The first run finds the damage; the second meets the file recorded.
        for (const char *run : {"first find", "recorded"}) {
            SCOPED_TRACE(run);
            const QStringList boxes = boxesOfRun(*tab);
            ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
            EXPECT_EQ(boxes[0].toStdString(), damagedBox(c.failed, damaged).toStdString());
            EXPECT_FALSE(recordedCorpusDamage(damaged).isEmpty());
            if (tab == kwic) {
                // No count of hits that the viewer cannot show.
                EXPECT_EQ(kwic->kwicViewer()->tableWidget->rowCount(), 0);
                EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text().toStdString(), "0");
            }
        }
        // The sound corpora again: a tab that reads the damaged one when
        // the roles change would tell so in a box of its own.
        window->update_corpus_roles("tar", tar, ref);
    }
}
