// The corpus library of the real main window beside another running program
// that holds a corpus. A Delete of a corpus that the other program holds as
// its target corpus or through a connection is refused in the Save's words,
// naming the corpus, also when the other program takes its hold while the
// question is open; the corpus and its media stay. The library listing does
// not wait for a replacement that another program keeps from finishing: the
// corpus is listed at once as busy, with what the listing knew before, while
// the other program still holds it, and it is read once it is free.
#include "app/main_window.h"

#include "../manager/killed_replacement.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_indexer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {
namespace {

class LibraryHeldCorpusTest : public LibraryWindowTest
{
protected:
    TreeWidgetLibrary *tree() const { return page->tree_widget; }

    QTreeWidgetItem *row(const QString &fileName) const
    {
        return tree()->rowForTreePath("user/" + fileName);
    }

    // The name the row of FILE_NAME shows.
    QString shownName(const QString &fileName) const
    {
        QTreeWidgetItem *item = row(fileName);
        CellButtonGroup *group = item ? tree()->primaryGroup(item) : nullptr;
        QLabel *label = group ? group->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QStringLiteral("(no row)");
    }

    // Clicks Delete in the row of FILE_NAME. The question, if one comes, is
    // answered Yes, after ON_QUESTION has run while it is open. Gives the
    // boxes the user had to answer ("title: text").
    QStringList clickDelete(const QString &fileName, const std::function<void()> &onQuestion = {})
    {
        QStringList asked;
        QTimer answerer;
        QPointer<QMessageBox> answered;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answered)
                return;
            answered = box;
            asked << box->windowTitle() + ": " + box->text();
            if (onQuestion)
                onQuestion();
            QTimer::singleShot(0, box->button(QMessageBox::Yes), &QAbstractButton::click);
        });
        answerer.start(5);
        QTreeWidgetItem *item = row(fileName);
        if (!item) {
            ADD_FAILURE() << fileName.toStdString() << " has no row to click Delete in";
            return asked;
        }
        QTest::mouseClick(tree()->actionCell(item)->control("Delete"), Qt::LeftButton);
        return asked;
    }

    QString lastWarning() const
    {
        QMessageBox *box = window->lastWarningBox();
        return box && box->isVisible() ? box->text() : QString();
    }

    void closeWarning() const
    {
        if (QMessageBox *box = window->lastWarningBox())
            box->close();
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
                             "entry.";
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
        EXPECT_EQ(lastWarning().toStdString(), c.refusal.toStdString());
        closeWarning();
        EXPECT_TRUE(QFileInfo(story).isFile());
        EXPECT_EQ(readTestFile(media).toStdString(), "an image");
        ASSERT_NE(row("story.db"), nullptr) << "the corpus keeps its row";
        ASSERT_TRUE(other.closeInputAndWait());
    }

    // Once the other program has let it go, the corpus is deleted with its
    // media.
    EXPECT_EQ(clickDelete("story.db").join("|").toStdString(), question.toStdString());
    EXPECT_EQ(lastWarning().toStdString(), "");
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

    // The user lists the library again: the check box rebuilds the tree.
    auto *showOnline = page->findChild<QCheckBox *>("checkbox_show_online");
    ASSERT_NE(showOnline, nullptr);
    QTest::mouseClick(showOnline, Qt::LeftButton);
    for (const auto &holder : holders) {
        EXPECT_TRUE(holder->running());
        EXPECT_EQ(holder->output().toStdString(), "ready\n")
            << "the listing returned while it holds the corpus";
    }
    const QString busy = "The corpus database is busy. Another running Lexmera is replacing this "
                         "corpus. The library shows it as it was last read, and reads it again "
                         "once the replacement has ended.";
    for (const QString name : {"story.db", "other.db"}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(row(name), nullptr);
        EXPECT_EQ(shownName(name).toStdString(), (name + " (busy)").toStdString());
        EXPECT_EQ(row(name)->toolTip(0).toStdString(), busy.toStdString());
        EXPECT_FALSE(tree()->indexControl(row(name))->isVisible()) << "no Index button";
    }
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
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
