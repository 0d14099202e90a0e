// Choice of a message box's parent window.
#include "widgets/message_box_parent.h"

#include "widgets/message_box_scroll.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace lexmera {

namespace {

bool isMessageBox(const QWidget *window)
{
    return qobject_cast<const QMessageBox *>(window) ||
           qobject_cast<const MessageBoxScroll *>(window);
}

QWidget *pastMessageBoxes(QWidget *window)
{
    while (window && isMessageBox(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

} // namespace

QWidget *messageBoxParent(QWidget *origin)
{
    // A modal window blocks every window but itself and its children, active
    // or not, so it comes first.
    for (QWidget *candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (QWidget *window = pastMessageBoxes(candidate))
            return window;
    }
    return origin ? pastMessageBoxes(origin->window()) : nullptr;
}

} // namespace lexmera
