// MessageBoxScroll: a warning box with a short message and a scrolling,
// read-only detail text (long lists of files that failed, problems met while
// building a corpus). Interface thread only.
#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

namespace lexmera {

class MessageBoxScroll : public QDialog
{
    Q_OBJECT
public:
    // Builds the box without running it, sized (0.4 x 0.4) and centred on
    // the screen of `parent`. It belongs to the window the user is in
    // (messageBoxParent), so that a window manager keeps it above that window.
    MessageBoxScroll(QWidget *parent, const QString &title, const QString &message,
                     const QString &scrollMessage);

    // Builds the box and runs it modally; returns when the user closes it.
    static void run(QWidget *parent, const QString &title, const QString &message,
                    const QString &scrollMessage);

    QLabel *messageLabel() const { return m_message; }
    QTextEdit *scrollText() const { return m_scroll; }

private:
    QLabel *m_message;
    QTextEdit *m_scroll;
};

} // namespace lexmera
