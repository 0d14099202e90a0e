// The corpus library of the real main window beside other programs that
// write to its corpora. A library of 100 corpora, one of them written by a
// program that commits in a loop and listed busy: once the tree reads it
// free, its row changes in place, once, without a rebuild; the scroll
// position, the selection, the expansion and the row controls stay. The
// tree reads busy corpora again only while the library is on screen: not
// with the corpus manager closed, nor with another of its tabs in front. An
// indexing run that does not build every index (another program holds the
// corpus past the run's wait, or the corpus has nothing to index) says why
// in words and is not followed by "Corpus Ready".
#include "app/main_window.h"

#include "../corpus/commit_loop_writer.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "corpus/store/sqlite_db.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_indexer.h"

#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class LibraryBesideWriterTest : public LibraryWindowTest
{
protected:
    // The library lists FILE_NAME as busy: listed again until it is (each
    // listing meets the loop writer's lock three times in four).
    void listUntilBusy(const QString &fileName) const
    {
        for (int i = 0; i < 200 && shownName(fileName) != fileName + " (busy)"; ++i)
            tree()->update_tree();
        ASSERT_EQ(shownName(fileName).toStdString(), (fileName + " (busy)").toStdString());
    }
};

// 100 corpora, c095.db written in a loop (15 ms held, 5 ms free) and listed
// busy, the view scrolled to the end with c095.db selected: the tree reads
// it free within a few looks, and only its row changes, once.
TEST_F(LibraryBesideWriterTest, ACorpusWrittenInALoopChangesOnlyItsRowOnce)
{
    const QString first = buildLibraryTestCorpus(userFolder + "/c000.db", true);
    for (int i = 1; i < 100; ++i)
        ASSERT_TRUE(QFile::copy(
            first, QStringLiteral("%1/c%2.db").arg(userFolder).arg(i, 3, 10, QLatin1Char('0'))));
    CommitLoopWriter writer(userFolder + "/c095.db", 15, 5);
    ASSERT_TRUE(writer.start());
    openLibrary();
    ASSERT_NO_FATAL_FAILURE(listUntilBusy("c095.db"));
    EXPECT_FALSE(tree()->indexControl(row("c095.db"))->isVisible());

    tree()->expandAll();
    QTreeWidgetItem *selected = row("c095.db");
    tree()->setCurrentItem(selected);
    tree()->scrollToBottom();
    QCoreApplication::processEvents();
    const int scroll = tree()->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0) << "the view can scroll";
    const QSet<QString> expanded = tree()->get_expanded_state();
    const QPointer<CellButtonGroup> actions = tree()->actionCell(selected);
    const QPointer<WidgetIndexer> otherIndexer = tree()->indexControl(row("c001.db"));
    const QString before = waitsBegun();

    // What the row shows on every turn of the event loop.
    QStringList shown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (shown.isEmpty() || shown.last() != shownName("c095.db"))
            shown << shownName("c095.db");
    });
    sampler.start(0);
    QSignalSpy rebuilt(tree(), &TreeWidgetLibrary::signalPopulated);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownName("c095.db") == "c095.db"; }, 60000));
    // Written on all the while, the corpus is not shown busy again.
    QTest::qWait(4 * kBusyPollMs);
    sampler.stop();

    EXPECT_EQ(shown.join('|').toStdString(), "c095.db (busy)|c095.db") << "changed once";
    EXPECT_EQ(rebuilt.size(), 0) << "the tree was rebuilt";
    EXPECT_EQ(tree()->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(tree()->get_expanded_state(), expanded);
    ASSERT_EQ(row("c095.db"), selected) << "its row was replaced";
    EXPECT_EQ(tree()->currentItem(), selected);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_EQ(tree()->actionCell(selected), actions.data()) << "its controls were replaced";
    EXPECT_EQ(tree()->indexControl(row("c001.db")), otherIndexer.data());
    EXPECT_EQ(selected->toolTip(0).toStdString(), "");
    EXPECT_TRUE(tree()->entryOf(selected).busy.isEmpty());
    EXPECT_TRUE(tree()->entryOf(selected).indexed.value_or(false)) << "read as it is";
    EXPECT_FALSE(tree()->indexControl(selected)->isVisible());
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString()) << "a look waited";

    // The row's actions act on the entry as it is now: Tar gives it the
    // target role, and the main window takes it.
    QTest::mouseClick(actions->control("Tar"), Qt::LeftButton);
    ASSERT_TRUE(tree()->current_tar_entry.has_value());
    EXPECT_TRUE(*tree()->current_tar_entry == tree()->entryOf(selected))
        << "the role holds the entry as listed: " << tree()->current_tar_entry->busy.toStdString();
    EXPECT_EQ(window->tar_corpus_path, userFolder + "/c095.db");
    ASSERT_TRUE(writer.stop());
    window->corpusManager->accept();
}

// A corpus that another program holds stays busy: the tree reads it again
// while the library is on screen, not while another tab of the corpus
// manager is in front or the window is closed; shown again, it reads it
// again, and once the program lets it go the row changes in place.
TEST_F(LibraryBesideWriterTest, BusyCorporaAreReadAgainOnlyWhileTheLibraryIsOnScreen)
{
    const QString held = buildLibraryTestCorpus(userFolder + "/held.db", true);
    CorpusLockHolder holder(held);
    ASSERT_TRUE(holder.start());
    openLibrary();
    ASSERT_EQ(shownName("held.db").toStdString(), "held.db (busy)");
    QSignalSpy rebuilt(tree(), &TreeWidgetLibrary::signalPopulated);
    const auto readsGrow = [&] {
        const quint64 reads = tree()->busyCorpusReads();
        return QTest::qWaitFor([&] { return tree()->busyCorpusReads() >= reads + 2; },
                               kChildWaitMsecs);
    };
    const auto readsStandStill = [&] {
        const quint64 reads = tree()->busyCorpusReads();
        QTest::qWait(4 * kBusyPollMs);
        return tree()->busyCorpusReads() == reads;
    };
    EXPECT_TRUE(readsGrow()) << "on screen";

    QTabWidget *tabs = window->corpusManager->tabs;
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(readsStandStill()) << "the builder's tab in front";
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(readsGrow()) << "the library in front again";

    window->corpusManager->accept();
    ASSERT_FALSE(window->corpusManager->isVisible());
    EXPECT_TRUE(readsStandStill()) << "the corpus manager closed";
    window->actionOpen_CorpusManager->trigger();
    EXPECT_TRUE(readsGrow()) << "opened again";

    ASSERT_TRUE(holder.release());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownName("held.db") == "held.db"; }, 60000));
    EXPECT_TRUE(tree()->entryOf(row("held.db")).indexed.value_or(false));
    EXPECT_TRUE(readsStandStill()) << "nothing busy is left";
    EXPECT_EQ(rebuilt.size(), 0);
    window->corpusManager->accept();
}

// An indexing run that another program keeps from the corpus past its wait,
// and one on a corpus with nothing to index: each says why, in words, and no
// "Corpus Ready" follows. Once the other program has let go, the Index
// button builds the indexes and the corpus is ready.
TEST_F(LibraryBesideWriterTest, AnIndexingRunThatDoesNotBuildEveryIndexSaysWhyAndNotReady)
{
    const QString plain = buildLibraryTestCorpus(userFolder + "/plain.db", false);
    const QString odd = buildLibraryTestCorpus(userFolder + "/odd.db", false);
    {
        auto db = SqliteDb::open(odd, SqliteDb::Mode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->exec("UPDATE corpus_info SET format = 'notes'").ok());
    }
    openLibrary();
    const struct
    {
        const char *file;
        bool held;
        const char *warning;
    } cases[] = {
        {"plain.db", true,
         "Corpus indexing failed.\n\nThe corpus was busy: another program, or a search of "
         "Lexmera, was writing to it, and the indexing could not wait any longer. The indexes "
         "built so far are kept. Once that write has finished, click the corpus's Index button "
         "to build the rest."},
        {"odd.db", false,
         "Corpus indexes could not be fully created.\n\nThis corpus has nothing to index: it is "
         "not a corpus built from texts or word lists whose indexes Lexmera knows."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Held after the listing, so that the row shows its Index button.
        CorpusLockHolder holder(userFolder + "/" + c.file);
        if (c.held) {
            ASSERT_TRUE(holder.start());
        }
        WidgetIndexer *indexer = tree()->indexControl(row(c.file));
        ASSERT_TRUE(indexer && indexer->isVisible());
        QSignalSpy finished(indexer, &WidgetIndexer::signalFinished);
        UserAnswers answers;
        answers.onDialog = [](QDialog *) {}; // the corpus manager stays open
        QTest::mouseClick(indexer->startButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 60000));
        EXPECT_EQ(shownWarning().toStdString(), c.warning);
        EXPECT_EQ(answers.count("Corpus Ready"), 0) << answers.seen.join('\n').toStdString();
        EXPECT_FALSE(tree()->entryOf(row(c.file)).indexed.value_or(true));
        if (c.held) {
            ASSERT_TRUE(holder.release());
        }
        window->lastWarningBox()->close();
    }

    // Free again, the corpus is indexed from its Index button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownName("plain.db") == "plain.db"; }, 60000));
    WidgetIndexer *indexer = tree()->indexControl(row("plain.db"));
    ASSERT_TRUE(indexer->isVisible());
    UserAnswers answers;
    answers.onDialog = [](QDialog *) {};
    QTest::mouseClick(indexer->startButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000));
    EXPECT_TRUE(answers.seen.contains("Corpus Ready: The corpus \"plain.db\" is ready for use."));
    EXPECT_TRUE(tree()->entryOf(row("plain.db")).indexed.value_or(false));
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
