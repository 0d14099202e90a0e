// The warning queue: messages that arrive together are shown one box at a
// time, in order; white space alone shows nothing.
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
