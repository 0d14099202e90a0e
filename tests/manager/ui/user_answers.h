// Test helper: answers the modal boxes that the code under test opens, as a
// user would, by button text (so custom buttons such as "Use as target
// corpus" can be pressed). While it lives it looks at the active modal widget
// on every turn of the event loop: a message box is recorded ("title: text")
// and answered with the next scripted button text (its default, escape or OK
// button when the script is used up or says ""); a scrolling warning box is
// recorded with its details and closed; another modal dialog goes to
// `onDialog`, or is rejected.
#pragma once

#include "widgets/message_box_scroll.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace lexmera {

class UserAnswers : public QObject
{
public:
    explicit UserAnswers(QStringList answers = {}) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }

    QStringList seen;
    std::function<void(QDialog *)> onDialog;

    // How many recorded boxes contain PART.
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &s : seen)
            n += s.contains(part) ? 1 : 0;
        return n;
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_last = box;
            seen << box->windowTitle() + QStringLiteral(": ") + box->text();
            const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            QAbstractButton *press = box->defaultButton();
            if (!press)
                press = box->escapeButton();
            for (QAbstractButton *b : box->buttons()) {
                const QString text = b->text().remove(QLatin1Char('&'));
                if ((!answer.isEmpty() && text == answer) ||
                    (answer.isEmpty() && !press && text == QLatin1String("OK")))
                    press = b;
            }
            if (press)
                QTimer::singleShot(0, press, &QAbstractButton::click);
            else
                QTimer::singleShot(0, box, &QWidget::close);
        } else if (auto *scroll = qobject_cast<MessageBoxScroll *>(modal)) {
            m_last = scroll;
            seen << scroll->windowTitle() + QStringLiteral(": ") + scroll->messageLabel()->text() +
                        QStringLiteral("\n") + scroll->scrollText()->toPlainText();
            QTimer::singleShot(0, scroll, &QDialog::accept);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            m_last = dialog;
            if (onDialog)
                onDialog(dialog);
            else
                QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    }

    QStringList m_answers;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace lexmera
