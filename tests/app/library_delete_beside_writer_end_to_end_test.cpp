// A Delete in the corpus library of the real main window of a corpus that
// another program (plain SQLite, no Lexmera) is writing in a transaction
// (BEGIN EXCLUSIVE with a row written) or reading in one: refused in words,
// without a wait, before the question or, when the other program begins
// while the user is asked, under the Delete's lock; nothing is removed, and
// the other program's COMMIT (or its write after its read) then succeeds.
// Once the other program is done, the Delete goes through.
#include "app/main_window.h"

#include "../corpus/commit_loop_writer.h"
#include "../manager/library_test_corpus.h"
#include "../test_files.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "corpus/store/sqlite_db.h"
#include "library_window_fixture.h"
#include "manager/library_files.h"

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {
namespace {

class LibraryDeleteBesideWriterTest : public LibraryWindowTest
{
protected:
    // The rows the other programs wrote into the corpus.
    static QString notes(const QString &corpus)
    {
        auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
        if (!db)
            return db.error().text();
        QStringList found;
        for (const char *table : {"writer_note", "reader_note"}) {
            const auto n = db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table));
            found << QStringLiteral("%1 %2").arg(table, n ? n->toString() : "none");
        }
        return found.join(", ");
    }
};

TEST_F(LibraryDeleteBesideWriterTest, ADeleteBesideAnotherProgramsTransactionIsRefusedAndItCommits)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString media = writeTestFile(userFolder + "/story_iav/picture.png", "an image");
    openLibrary();
    const QString refusal = corpusLockedByAnotherProgramRefusal("story.db");
    EXPECT_EQ(refusal.toStdString(),
              "The corpus \"story.db\" cannot be deleted because another program is writing it "
              "or reading it.\n\nPlease wait for that program to finish, or close it, and try "
              "again.");
    const QString question = "Confirm Deletion: Are you sure you want to delete the corpus: "
                             "story.db?\n\nThis will remove both the corpus data and its library "
                             "entry.\n\nThe media folder beside it goes too, with all it holds (1 "
                             "file (8.0 B)): " +
                             userFolder + "/story_iav";

    {
        SCOPED_TRACE("a writer's transaction before the click");
        CommitLoopWriter writer(story, 3600000, 0);
        ASSERT_TRUE(writer.start());
        EXPECT_EQ(clickDelete("story.db").join('|').toStdString(), "")
            << "refused before the question";
        EXPECT_EQ(takeWarning().toStdString(), refusal.toStdString());
        ASSERT_TRUE(writer.stop()) << "the writer's COMMIT succeeds";
        EXPECT_EQ(writer.committed(), 1);
    }
    {
        SCOPED_TRACE("a writer's transaction begun while the user is asked");
        CommitLoopWriter writer(story, 3600000, 0);
        EXPECT_EQ(
            clickDelete("story.db", [&] { ASSERT_TRUE(writer.start()); }).join('|').toStdString(),
            question.toStdString());
        EXPECT_EQ(takeWarning().toStdString(), refusal.toStdString());
        ASSERT_TRUE(writer.stop());
        EXPECT_EQ(writer.committed(), 1);
    }
    {
        SCOPED_TRACE("a reader's transaction");
        CorpusLockHolder reader(story, CorpusLockHolder::Reader);
        ASSERT_TRUE(reader.start());
        EXPECT_EQ(clickDelete("story.db").join('|').toStdString(), "");
        EXPECT_EQ(takeWarning().toStdString(), refusal.toStdString());
        ASSERT_TRUE(reader.release()) << "the reader's write afterwards succeeds";
    }
    EXPECT_EQ(notes(story).toStdString(), "writer_note 2, reader_note 1");
    EXPECT_EQ(readTestFile(media), "an image");
    EXPECT_NE(tree()->rowForTreePath("user/story.db"), nullptr);

    // The other programs are done: the Delete goes through.
    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(), question.toStdString());
    EXPECT_EQ(takeWarning().toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(story));
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/story_iav"));
    EXPECT_EQ(window->statusWidget->text().toStdString(), ("Deleted: " + story).toStdString());
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
