// Test helper: answers the modal boxes a user would see, in order, by
// pressing the given buttons, and records what each box showed. Message
// boxes get the next scripted answer (OK or Yes when the script is used up);
// other dialogs (the scrolling message box, the details dialog) are closed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>

#include <deque>
#include <functional>

namespace lexmera {

class ModalAnswerer
{
public:
    struct Seen
    {
        QString title;
        QString text;
    };

    explicit ModalAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    // Called with each dialog before it is closed (not for message boxes).
    std::function<void(QDialog *)> onDialog;

    const std::vector<Seen> &seen() const { return m_seen; }
    QStringList titles() const
    {
        QStringList out;
        for (const Seen &s : m_seen)
            out << s.title;
        return out;
    }

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_last = box;
            m_seen.push_back({box->windowTitle(), box->text()});
            QMessageBox::StandardButton choice = QMessageBox::NoButton;
            if (!m_answers.empty()) {
                choice = m_answers.front();
                m_answers.pop_front();
            }
            QAbstractButton *button =
                choice != QMessageBox::NoButton ? box->button(choice) : nullptr;
            if (!button)
                button = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)
                                                      : box->button(QMessageBox::Yes);
            if (button)
                button->click();
            else
                box->close();
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            m_last = dialog;
            QString text;
            if (auto *edit = dialog->findChild<QTextEdit *>())
                text = edit->toPlainText();
            m_seen.push_back({dialog->windowTitle(), text});
            if (onDialog)
                onDialog(dialog);
            dialog->reject();
        }
    }

    std::deque<QMessageBox::StandardButton> m_answers;
    std::vector<Seen> m_seen;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

} // namespace lexmera
