// Scrolling message box: icon and message on top, the detail text below,
// an OK button; the font follows the interface font of Global.Fonts.
#include "widgets/message_box_scroll.h"

#include "base/global.h"
#include "widgets/dialog_geometry.h"
#include "widgets/message_box_parent.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

namespace lexmera {

// Builds a warning box parented to the window that messageBoxParent picks, with a 64-pixel warning
// icon and the word-wrapped message on the top row, the read-only detail text across both columns
// below, and an OK button that accepts. The font for every child comes from one style sheet built
// from Global::Fonts. run creates the box on the stack, makes it modal and blocks in exec until
// the user closes it.
MessageBoxScroll::MessageBoxScroll(QWidget *parent, const QString &title, const QString &message,
                                   const QString &scrollMessage)
    : QDialog(messageBoxParent(parent))
{
    // An empty title becomes "warning".
    setWindowTitle(title.isEmpty() ? QStringLiteral("warning") : title);
    // Drops the context-help button and adds a maximize button, so the detail area can grow with
    // the window.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                   Qt::WindowMaximizeButtonHint);
    const SettingsClass &fonts = Global::Fonts();
    // The trailing space keeps the font string well formed: "bold 10pt 'X'" when bold, "10pt 'X'"
    // otherwise.
    const QString weight =
        fonts.toBool(QStringLiteral("checkBoxFontBold")) ? QStringLiteral("bold ") : QString();
    setStyleSheet(QStringLiteral("* { font: %1%2pt '%3'; }")
                      .arg(weight)
                      .arg(Global::fontSize())
                      .arg(fonts.toString(QStringLiteral("comboBoxFontType"))));

    auto *grid = new QGridLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    grid->addWidget(icon, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    m_message = new QLabel(message, this);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->setWordWrap(true);
    grid->addWidget(m_message, 0, 1);
    // Column 1 takes all extra width; the icon column keeps the pixmap's width.
    grid->setColumnStretch(1, 1);
    m_scroll = new QTextEdit(this);
    m_scroll->setReadOnly(true);
    // Plain text, so markup characters in the details show as they are.
    m_scroll->setPlainText(scrollMessage);
    grid->addWidget(m_scroll, 1, 0, 1, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, 2, 0, 1, 2, Qt::AlignRight);

    // Sizing uses the caller's parent, not the window that messageBoxParent chose.
    apply_dialog_geometry(parent, this, 0.4, 0.4);
}

void MessageBoxScroll::run(QWidget *parent, const QString &title, const QString &message,
                           const QString &scrollMessage)
{
    // Lives on the stack, so it is destroyed as soon as run returns.
    MessageBoxScroll box(parent, title, message, scrollMessage);
    box.setModal(true);
    box.exec();
}

} // namespace lexmera
