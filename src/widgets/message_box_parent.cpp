// Choice of a message box's parent window.
#include "widgets/message_box_parent.h"

#include "widgets/message_box_scroll.h"

#include <QApplication>
#include <QDialog>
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

void returnFocusOnClose(QDialog *box)
{
    QObject::connect(box, &QDialog::finished, box, [box] {
        QWidget *owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        if (!owner || !owner->isVisible())
            return;
        // The box is hidden by now, but the news that it lost the focus has
        // not arrived yet: the active window is still the box when the user
        // answered it. Another one means the user has gone elsewhere.
        QWidget *active = QApplication::activeWindow();
        if (active && active != box)
            return;
        giveKeyboardFocusBack(owner);
    });
}

void giveKeyboardFocusBack(QWidget *window)
{
    window->activateWindow();
    if (QWidget *focus = window->focusWidget())
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace lexmera
