// The warning queue: messages that arrive together are shown one box at a
// time, in order; white space alone shows nothing, a repeat of a waiting or
// shown message neither; a run knows whether it has warned.
#include "widgets/warning_queue.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lexmera;

TEST(WarningQueue, ShowsOneBoxAtATimeInArrivalOrder)
{
    QWidget parent;
    WarningQueue queue(&parent);
    QStringList shown;
    QObject::connect(&queue, &WarningQueue::warningShown, [&](const QString &m) { shown << m; });
    queue.showWarning(" first ");
    queue.showWarning(" \n\t ");
    queue.showWarning("second");
    queue.showWarning("third");
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.currentBox() != nullptr; }, 5000));
    EXPECT_EQ(shown, QStringList{"first"});
    EXPECT_EQ(queue.pending(), (QStringList{"second", "third"}));
    for (const char *next : {"second", "third"}) {
        QMessageBox *box = queue.currentBox();
        EXPECT_EQ(box->windowTitle(), QString("Warning"));
        EXPECT_TRUE(box->isModal());
        box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.last() == next; }, 5000));
    }
    queue.currentBox()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.currentBox() == nullptr; }, 5000));
    EXPECT_EQ(shown.size(), 3);
}

// A message already waiting or on screen is not queued again; a run knows
// whether it has warned, and so does a view inside the tab that holds the
// queue.
TEST(WarningQueue, RepeatsAreOneBoxAndARunKnowsItWarned)
{
    QWidget tab;
    WarningQueue queue(&tab);
    auto *view = new QWidget(new QWidget(&tab));
    QWidget outside;
    queue.beginRun();
    // A refusal of a second start is no warning of the run.
    queue.showWarning("Wait for the previous action to finish.");
    EXPECT_FALSE(searchRunHasWarned(view));
    queue.showRunWarning("failed");
    queue.showRunWarning(" failed ");
    EXPECT_TRUE(searchRunHasWarned(view));
    EXPECT_FALSE(searchRunHasWarned(&outside));
    EXPECT_EQ(queue.pending(), (QStringList{"Wait for the previous action to finish.", "failed"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.currentBox() != nullptr; }, 5000));
    queue.showWarning("Wait for the previous action to finish.");
    queue.showWarning("failed");
    queue.showWarning("other");
    EXPECT_EQ(queue.pending(), (QStringList{"failed", "other"}));

    for (const char *next : {"failed", "other"}) {
        queue.currentBox()->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return queue.currentBox() && queue.currentBox()->text() == next; }, 5000));
    }
    queue.currentBox()->button(QMessageBox::Ok)->click();
    queue.beginRun();
    EXPECT_FALSE(searchRunHasWarned(view));
}
