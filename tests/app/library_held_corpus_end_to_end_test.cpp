// The corpus library of the real main window beside another running program
// that holds a corpus. A Delete of a corpus that the other program holds as
// its target corpus or through a connection is refused in the Save's words,
// naming the corpus, also when the other program takes its hold while the
// question is open; the corpus and its media stay. The library listing does
// not wait for a replacement that another program keeps from finishing, nor
// for another program's write (a long transaction that keeps SQLite's
// exclusive lock): the corpus is listed at once as busy, with what the
// listing knew before, while the other program still holds it, and it is
// read once it is free; so is a corpus that another program begins to write
// as the user's indexing of it ends. No listing, and no look of the tree at
// its busy rows, begins a wait of any kind: the program's own count of the
// waits it began says so, whatever the machine's speed. Info waits out a
// writer's short holds and says that a corpus is busy, with no dialog after
// its box, only once its own short wait is over; for a lock on the file
// that another program keeps it says so at once, in the words of the
// listing, which a pick uses too.
#include "app/main_window.h"

#include "../corpus/commit_loop_writer.h"
#include "../manager/killed_replacement.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "library_window_fixture.h"
#include "manager/corpus_details.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_viewer.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_toggle_push_button.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {
namespace {

class LibraryHeldCorpusTest : public LibraryWindowTest
{
protected:
    // The user lists the library again: the check box rebuilds the tree.
    void listAgain() const
    {
        auto *showOnline = page->findChild<QCheckBox *>("checkbox_show_online");
        ASSERT_NE(showOnline, nullptr);
        QTest::mouseClick(showOnline, Qt::LeftButton);
    }

    // What the user sees of the row of FILE_NAME listed as busy: its name,
    // its tooltip and whether its Index button shows.
    void expectBusyRow(const QString &fileName, const QString &why) const
    {
        SCOPED_TRACE(fileName.toStdString());
        ASSERT_NE(row(fileName), nullptr);
        EXPECT_EQ(shownName(fileName).toStdString(), (fileName + " (busy)").toStdString());
        EXPECT_EQ(row(fileName)->toolTip(0).toStdString(),
                  (why + " The library shows it as it was last read, and reads it again once the "
                         "corpus is free.")
                      .toStdString());
        EXPECT_FALSE(tree()->indexControl(row(fileName))->isVisible()) << "no Index button";
    }

    void closeWarning() const
    {
        if (QMessageBox *box = window->lastWarningBox())
            box->close();
    }

    WidgetTogglePushButton *roleButton(const QString &fileName, const QString &role) const
    {
        QTreeWidgetItem *item = row(fileName);
        EXPECT_NE(item, nullptr) << fileName.toStdString();
        return item ? tree()->actionCell(item)->control<WidgetTogglePushButton>(role) : nullptr;
    }

    // What the user meets on a click of Info in the row of FILE_NAME: the
    // boxes ("title: text"), and the rows of the details dialog (-1 when
    // none was shown).
    struct InfoAnswer
    {
        QStringList boxes;
        int detailRows = -1;
    };
    InfoAnswer clickInfo(const QString &fileName) const
    {
        InfoAnswer answer;
        UserAnswers info;
        // Only the details dialog is closed: once a busy box has gone, the
        // corpus manager is the active modal window again, and stays open.
        info.onDialog = [&](QDialog *dialog) {
            auto *viewer = qobject_cast<WidgetCorpusViewer *>(dialog);
            if (!viewer)
                return;
            answer.detailRows = viewer->table()->rowCount();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        };
        QTest::mouseClick(tree()->actionCell(row(fileName))->control("Info"), Qt::LeftButton);
        answer.boxes = info.seen;
        return answer;
    }

    // The seconds that BOX, Info's box on a corpus another program writes
    // to, says were waited; -1 when it is not that box.
    static double statedWait(const QString &box)
    {
        static const QRegularExpression busy(
            "^Warning: The corpus database is busy\\. Another tool is currently writing to this "
            "corpus\\. SQLite waited for up to ([0-9]+\\.[0-9]) seconds before giving up\\. "
            "Please wait and try again\\.$");
        const QRegularExpressionMatch match = busy.match(box);
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    }
};

// The other program holds the corpus before the click (as its target corpus,
// or through an open connection: a search), or takes it as its target corpus
// while the user is asked: either way nothing is deleted, and the warning is
// the Save's sentence for a deletion.
TEST_F(LibraryHeldCorpusTest, ADeleteOfACorpusThatAnotherProgramHoldsIsRefused)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString media = writeTestFile(userFolder + "/story_iav/picture.png", "an image");
    openLibrary();
    const QString role =
        "The corpus \"story.db\" is the target or reference corpus of another running Lexmera "
        "and cannot be deleted. Choose another corpus for that role in that program first.";
    const QString work = "The corpus \"story.db\" is used by a running search or write of another "
                         "running Lexmera and cannot be deleted. Wait for it to finish.";
    const QString question = "Confirm Deletion: Are you sure you want to delete the corpus: "
                             "story.db?\n\nThis will remove both the corpus data and its library "
                             "entry.\n\nThe media folder beside it goes too, with all it holds "
                             "(1 file (8.0 B)): " +
                             userFolder + "/story_iav";
    const struct
    {
        const char *use;
        bool whileAsked;
        QString refusal;
    } cases[] = {{"role", false, role}, {"work", false, work}, {"role", true, role}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.use) + (c.whileAsked ? " taken while asked" : ""));
        ReplacementChild other({c.use, story});
        QStringList asked;
        if (c.whileAsked) {
            asked = clickDelete("story.db", [&] { ASSERT_TRUE(other.startUntilReady()); });
            EXPECT_EQ(asked.join("|").toStdString(), question.toStdString());
        } else {
            ASSERT_TRUE(other.startUntilReady());
            asked = clickDelete("story.db");
            EXPECT_EQ(asked.join("|").toStdString(), "") << "refused before the user is asked";
        }
        EXPECT_EQ(shownWarning().toStdString(), c.refusal.toStdString());
        closeWarning();
        EXPECT_TRUE(QFileInfo(story).isFile());
        EXPECT_EQ(readTestFile(media).toStdString(), "an image");
        ASSERT_NE(row("story.db"), nullptr) << "the corpus keeps its row";
        ASSERT_TRUE(other.closeInputAndWait());
    }

    // Once the other program has let it go, the corpus is deleted with its
    // media.
    EXPECT_EQ(clickDelete("story.db").join("|").toStdString(), question.toStdString());
    EXPECT_EQ(shownWarning().toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(story));
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/story_iav"));
    EXPECT_EQ(row("story.db"), nullptr);
    window->corpusManager->accept();
}

// Two corpora whose replacement in another program cannot finish (the other
// program stands still in the middle of it, as one stopped with Ctrl+Z): a
// new listing of the library returns while both are still held, lists them
// as busy, one with what the listing before knew of it; each is read once
// the other program lets it go.
TEST_F(LibraryHeldCorpusTest, TheListingDoesNotWaitForAReplacementInAnotherProgram)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    openLibrary();
    ASSERT_EQ(shownName("story.db").toStdString(), "story.db");
    ASSERT_TRUE(tree()->entryOf(row("story.db")).indexed.value_or(false));
    // Listed for the first time while it is held.
    const QString other = buildLibraryTestCorpus(userFolder + "/other.db", true);
    const QString source = buildLibraryTestCorpus(dir.filePath("source/new.db"), false);

    // Each holder stands still just before its rename until it is killed.
    std::unique_ptr<ReplacementChild> holders[2];
    const QString held[2] = {story, other};
    for (int i = 0; i < 2; ++i) {
        const QString copy = dir.filePath(QStringLiteral("source/new%1.db").arg(i));
        ASSERT_TRUE(QFile::copy(source, copy));
        holders[i] = std::make_unique<ReplacementChild>(
            QStringList{"replace", copy, held[i], QString::number(3600000)});
        ASSERT_TRUE(holders[i]->startUntilReady());
    }

    const QString before = waitsBegun();
    ASSERT_NO_FATAL_FAILURE(listAgain());
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString()) << "the listing waited";
    for (const auto &holder : holders) {
        EXPECT_TRUE(holder->running());
        EXPECT_EQ(holder->output().toStdString(), "ready\n")
            << "the listing returned while it holds the corpus";
    }
    // A lock on the replacement's byte may be any program's.
    const QString busy = "The corpus database is busy. Another running Lexmera is replacing this "
                         "corpus, or another program holds a lock on its file.";
    for (const QString name : {"story.db", "other.db"})
        expectBusyRow(name, busy);
    EXPECT_TRUE(tree()->entryOf(row("story.db")).indexed.value_or(false)) << "as last known";
    EXPECT_FALSE(tree()->entryOf(row("other.db")).indexed.value_or(true)) << "never read yet";

    // Let go, one after the other: each is read without the user's doing.
    ASSERT_TRUE(holders[1]->kill());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shownName("other.db") == "other.db"; }, kChildWaitMsecs));
    EXPECT_TRUE(tree()->entryOf(row("other.db")).indexed.value_or(false)) << "read now";
    EXPECT_EQ(row("other.db")->toolTip(0).toStdString(), "");
    EXPECT_EQ(shownName("story.db").toStdString(), "story.db (busy)");
    ASSERT_TRUE(holders[0]->kill());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shownName("story.db") == "story.db"; }, kChildWaitMsecs));
    EXPECT_TRUE(tree()->entryOf(row("story.db")).indexed.value_or(false));
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString())
        << "the tree's looks at its busy rows, or its listings, waited";
    window->corpusManager->accept();
}

// Another program writes to a corpus in one long transaction (it keeps
// SQLite's exclusive lock, as another Lexmera indexing the corpus or any
// SQLite program does): a new listing begins no wait, lists the corpus at
// once as busy, with its Index button hidden and what the listing before
// knew of it, and the other corpus as it is; the tree's looks at the busy
// row wait for nothing either, and the corpus is read once the write ends.
TEST_F(LibraryHeldCorpusTest, TheListingDoesNotWaitForAWriteInAnotherProgram)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    buildLibraryTestCorpus(userFolder + "/other.db", false);
    openLibrary();
    ASSERT_TRUE(tree()->entryOf(row("story.db")).indexed.value_or(false));

    CorpusLockHolder writer(story);
    ASSERT_TRUE(writer.start());
    const QString before = waitsBegun();
    ASSERT_NO_FATAL_FAILURE(listAgain());
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString()) << "the listing waited";
    expectBusyRow("story.db", "The corpus database is busy. Another program, or a search or "
                              "indexing run of Lexmera, is writing to this corpus.");
    EXPECT_TRUE(tree()->entryOf(row("story.db")).indexed.value_or(false)) << "as last known";
    EXPECT_EQ(shownName("other.db").toStdString(), "other.db");
    EXPECT_TRUE(tree()->indexControl(row("other.db"))->isVisible()) << "read: not indexed";

    // The tree looks at the busy row a few times meanwhile, and lists the
    // library again only once it can be read.
    QSignalSpy listed(tree(), &TreeWidgetLibrary::signalPopulated);
    QTest::qWait(3 * kBusyPollMs);
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString()) << "a look at the busy row waited";
    EXPECT_EQ(listed.size(), 0) << "listed again while the corpus could not be read";
    EXPECT_EQ(shownName("story.db").toStdString(), "story.db (busy)");

    ASSERT_TRUE(writer.release());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shownName("story.db") == "story.db"; }, kChildWaitMsecs));
    EXPECT_TRUE(tree()->entryOf(row("story.db")).indexed.value_or(false)) << "read now";
    EXPECT_EQ(row("story.db")->toolTip(0).toStdString(), "");
    EXPECT_FALSE(tree()->indexControl(row("story.db"))->isVisible());
    window->corpusManager->accept();
}

// Another program begins a long write to a corpus just as the user's
// indexing of it ends: the tree's follow-up of the indexing begins no wait,
// lists the corpus at once as busy and says it is ready; once the write ends
// the corpus is read again, indexed, with no Index button.
TEST_F(LibraryHeldCorpusTest, AnIndexingThatEndsBesideAWriteInAnotherProgramIsFollowedWithoutAWait)
{
    const QString plain = buildLibraryTestCorpus(userFolder + "/plain.db", false);
    openLibrary();
    WidgetIndexer *indexer = tree()->indexControl(row("plain.db"));
    ASSERT_NE(indexer, nullptr);
    ASSERT_TRUE(indexer->isVisible());

    // The status comes before the indexer's end: the writer holds the corpus
    // before the tree follows the indexing up.
    CorpusLockHolder writer(plain);
    bool writing = false;
    QString before;
    QObject::connect(indexer, &WidgetIndexer::signalStatus, [&](const QString &text) {
        if (text == QLatin1String("Corpus indexing finished.")) {
            writing = bool(writer.start());
            before = waitsBegun();
        }
    });
    {
        UserAnswers ready;
        ready.onDialog = [](QDialog *) {}; // the corpus manager stays open
        QTest::mouseClick(indexer->startButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ready.count("Corpus Ready: ") == 1; }, 60000))
            << ready.seen.join('\n').toStdString();
    }
    ASSERT_TRUE(writing);
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString()) << "the follow-up waited";
    expectBusyRow("plain.db", kCorpusBeingWritten);

    ASSERT_TRUE(writer.release());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shownName("plain.db") == "plain.db"; }, kChildWaitMsecs));
    EXPECT_TRUE(tree()->entryOf(row("plain.db")).indexed.value_or(false));
    EXPECT_FALSE(tree()->indexControl(row("plain.db"))->isVisible());
    window->corpusManager->accept();
}

// Info on a corpus that another program commits to in a loop (holding its
// lock 15 ms, then 5 ms free), at moments all over the writer's period: the
// short holds are waited out, as a search's read waits them out, and the
// details show. Should the machine keep a try from the free moments, that
// try says the corpus is busy only once it has waited the whole moment
// Info waits, and no dialog follows its box.
TEST_F(LibraryHeldCorpusTest, InfoBesideAProgramThatCommitsInALoopShowsTheDetails)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    openLibrary();
    CommitLoopWriter writer(story, 15, 5);
    ASSERT_TRUE(writer.start());
    constexpr int kTries = 12;
    int shown = 0;
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE(i);
        QTest::qSleep(7); // another moment of the writer's period
        const InfoAnswer answer = clickInfo("story.db");
        if (answer.boxes.isEmpty()) {
            EXPECT_GT(answer.detailRows, 0);
            ++shown;
            continue;
        }
        ASSERT_EQ(answer.boxes.size(), 1) << answer.boxes.join('|').toStdString();
        EXPECT_GE(statedWait(answer.boxes[0]), kCorpusDetailsWaitSeconds)
            << "said busy before its wait was over: " << answer.boxes[0].toStdString();
        EXPECT_EQ(answer.detailRows, -1) << "a dialog after the busy box";
    }
    EXPECT_GE(4 * shown, 3 * kTries) << shown << " of " << kTries << " tries showed the details";
    ASSERT_TRUE(writer.stop());
    EXPECT_GT(writer.committed(), 1);
    window->corpusManager->accept();
}

// Info on a corpus that another program writes to in one long transaction:
// after its short wait the box says that the corpus is busy, not that its
// table is incomplete, and no empty dialog follows; once the write ends
// Info shows the details.
TEST_F(LibraryHeldCorpusTest, InfoBesideALongWriteSaysThatTheCorpusIsBusy)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    openLibrary();
    CorpusLockHolder writer(story);
    ASSERT_TRUE(writer.start());
    const InfoAnswer busy = clickInfo("story.db");
    ASSERT_EQ(busy.boxes.size(), 1) << busy.boxes.join('|').toStdString();
    EXPECT_GE(statedWait(busy.boxes[0]), kCorpusDetailsWaitSeconds) << busy.boxes[0].toStdString();
    EXPECT_EQ(busy.detailRows, -1) << "a dialog after the busy box";

    ASSERT_TRUE(writer.release());
    const InfoAnswer free = clickInfo("story.db");
    EXPECT_EQ(free.boxes.join('|').toStdString(), "");
    EXPECT_GT(free.detailRows, 0);
    window->corpusManager->accept();
}

// Another program (not a Lexmera) keeps a shared lock on the whole of a
// corpus file, which covers the byte that a replacement locks. The listing
// says why the corpus is busy; Info says the same at once, without a wait
// of any kind and without a dialog; a Target pick says it too, once its
// wait for a replacement is over, and the role stays empty. Once the lock
// is gone the pick loads the corpus.
TEST_F(LibraryHeldCorpusTest, ALockOfAnotherProgramOnTheFileIsToldAlikeByTheListingInfoAndAPick)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    openLibrary();
    ReplacementChild locker({"lock", story});
    ASSERT_TRUE(locker.startUntilReady());
    const QString busy = "The corpus database is busy. Another running Lexmera is replacing this "
                         "corpus, or another program holds a lock on its file.";
    ASSERT_NO_FATAL_FAILURE(listAgain());
    expectBusyRow("story.db", busy);

    const QString before = waitsBegun();
    const InfoAnswer info = clickInfo("story.db");
    EXPECT_EQ(waitsBegun().toStdString(), before.toStdString()) << "Info waited";
    EXPECT_EQ(info.boxes.join('|').toStdString(),
              ("Warning: " + busy + " Please wait and try again.").toStdString());
    EXPECT_EQ(info.detailRows, -1) << "a dialog after the busy box";

    QTest::mouseClick(roleButton("story.db", "Tar"), Qt::LeftButton);
    EXPECT_EQ(shownWarning().toStdString(),
              ("The selected target corpus \"story.db\" could not be loaded.\nReason: " + busy +
               " Lexmera waited for 10.0 seconds before giving up. Please wait and try again.")
                  .toStdString());
    closeWarning();
    EXPECT_EQ(window->tar_corpus_path, "");
    EXPECT_FALSE(roleButton("story.db", "Tar")->is_on());

    ASSERT_TRUE(locker.closeInputAndWait());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shownName("story.db") == "story.db"; }, kChildWaitMsecs));
    QTest::mouseClick(roleButton("story.db", "Tar"), Qt::LeftButton);
    EXPECT_EQ(shownWarning().toStdString(), "");
    EXPECT_EQ(window->tar_corpus_path, story);
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
