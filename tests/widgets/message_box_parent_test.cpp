// The parent of a message box: the modal window the user is in, never a
// message box, else the window of the widget that raises it.
#include "widgets/message_box_parent.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(MessageBoxParentTest, TheModalWindowTheUserIsInAndNeverAMessageBox)
{
    QWidget main;
    auto *button = new QPushButton(&main);
    main.show();
    EXPECT_EQ(messageBoxParent(button), &main) << "no other window: the origin's";

    QDialog manager(&main);
    manager.setWindowModality(Qt::ApplicationModal);
    manager.show();
    EXPECT_EQ(messageBoxParent(button), &manager) << "a box on the main window would be blocked";

    QMessageBox question(QMessageBox::Question, "Q", "Sure?", QMessageBox::Yes, &manager);
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    EXPECT_EQ(messageBoxParent(button), &manager) << "a box would close with the question";

    question.hide();
    manager.hide();
    EXPECT_EQ(messageBoxParent(button), &main) << "the manager closed";
}

} // namespace
} // namespace lexmera
