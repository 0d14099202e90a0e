// The ChatAI transcript view.
#include "tools/chatai/ui/chatai_viewer.h"

#include "base/get_base_names.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QTextTableCell>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {
namespace chatai {

namespace {

// The name by which a header's image refers to the icon. It is never added to the document;
// TranscriptDocument::loadResource serves it on request.
const QUrl kIconName(QStringLiteral("lexmera-chat-icon"));

// The transcript's document. QTextDocument::clear() drops every resource
// added with addResource, and the transcript is cleared at every new
// conversation; the icon is served here instead, where a clear cannot reach
// it: the document asks loadResource for any name it does not hold.
class TranscriptDocument : public QTextDocument
{
public:
    // The icon is read from the application's resource path once, when the document is built, and
    // it is held for the document's lifetime.
    explicit TranscriptDocument(QObject *parent)
        : QTextDocument(parent),
          m_icon(GetBaseNames().get_resource_path(QStringLiteral("icons/Lexmera.png")))
    {
    }

protected:
    // Only an image request for kIconName is answered here; every other request goes to the base
    // class.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::ImageResource && name == kIconName)
            return m_icon;
        return QTextDocument::loadResource(type, name);
    }

private:
    const QImage m_icon;
};

} // namespace

// Builds a row of the three token labels above the transcript, which takes all the spare height.
Viewer::Viewer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *labels = new QHBoxLayout;
    labelPromptTokens = new QLabel;
    labelCompletionTokens = new QLabel;
    labelTotalTokens = new QLabel;
    labels->addWidget(labelPromptTokens);
    labels->addWidget(labelCompletionTokens);
    labels->addWidget(labelTotalTokens);
    labels->addStretch();
    layout->addLayout(labels);
    textEditChatUI = new QTextEdit;
    textEditChatUI->setObjectName(QStringLiteral("textEditChatUI"));
    // The document is parented to textEditChatUI, so it lives exactly as long as the view. It is
    // set before anything is inserted, so every header can find the icon.
    textEditChatUI->setDocument(new TranscriptDocument(textEditChatUI));
    textEditChatUI->setReadOnly(true);
    // The scroll bar is always shown, so the text width does not change when the transcript first
    // grows past the view.
    textEditChatUI->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(textEditChatUI, 1);
    // Fills the labels with zeros, so they read "0 (Tot=0)" before the first count arrives.
    setupInterface();
}

void Viewer::setupInterface()
{
    m_promptTotal = 0;
    m_completionTotal = 0;
    m_total = 0;
    refreshLabels(0, 0);
}

void Viewer::clear_view()
{
    // The icon still shows in later headers after this clear, because TranscriptDocument serves it
    // rather than holding it as a resource.
    textEditChatUI->clear();
    setupInterface();
}

void Viewer::show_header(const QString &role, const QString &model)
{
    QTextCursor cursor(textEditChatUI->document());
    cursor.movePosition(QTextCursor::End);
    QTextTableFormat table;
    table.setBorder(0);
    table.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    table.setCellSpacing(0);
    table.setCellPadding(5);
    table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // A borderless 1x1 table, 100 % wide, whose light-grey cell forms the header bar. The role
    // text and the icon go inside the cell.
    QTextTable *header = cursor.insertTable(1, 1, table);
    QTextTableCell cell = header->cellAt(0, 0);
    QTextCharFormat background = cell.format();
    background.setBackground(QColor(QStringLiteral("lightgrey")));
    cell.setFormat(background);
    QTextCursor inside = cell.firstCursorPosition();
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    inside.setBlockFormat(left);
    QTextCharFormat text;
    text.setFontWeight(QFont::Bold);
    if (role == QLatin1String("agent")) {
        QTextImageFormat image;
        // The image is given by name only; the document resolves that name through
        // TranscriptDocument::loadResource.
        image.setName(kIconName.toString());
        image.setWidth(30);
        image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        inside.insertImage(image);
        text.setForeground(QColor(QStringLiteral("green")));
        inside.insertText(QStringLiteral(" AI"), text);
        QTextCharFormat name;
        name.setForeground(QColor(QStringLiteral("black")));
        name.setFontPointSize(8);
        // Two non-breaking spaces keep the model name on the same line as "AI". For model "m" the
        // cell reads the icon, " AI" in bold green, then "  (m)" in 8-point black.
        inside.insertText(
            QString(2, QChar(0x00A0)) + QStringLiteral("(") + model + QStringLiteral(")"), name);
    } else {
        text.setForeground(QColor(QStringLiteral("blue")));
        inside.insertText(QStringLiteral("You"), text);
    }
    // End now lies after the table, so the body that follows goes below the header rather than
    // into the cell.
    cursor.movePosition(QTextCursor::End);
    textEditChatUI->setTextCursor(cursor);
    // Lets the header paint at once, before any answer arrives.
    QCoreApplication::processEvents();
}

void Viewer::show_response_body(const QString &message, bool streaming)
{
    QTextCursor cursor(textEditChatUI->document());
    cursor.movePosition(QTextCursor::End);
    // An empty format, so the body does not take on the format at the end of the document.
    cursor.insertText(message, QTextCharFormat());
    // A streamed answer arrives in several calls, and each chunk must continue the same paragraph.
    // add_space_after_response inserts the same two empty paragraphs once for the whole answer.
    if (!streaming) {
        cursor.insertBlock();
        cursor.insertBlock();
    }
    move_cursor();
    QCoreApplication::processEvents();
}

void Viewer::update_token_counts(int64_t promptTokens, int64_t completionTokens)
{
    m_promptTotal += promptTokens;
    m_completionTotal += completionTokens;
    m_total += promptTokens + completionTokens;
    // The labels show the latest call's counts and the running totals. For calls (10, 5) and then
    // (20, 7), they read "Prompt Tokens: 20 (Tot=30)", "Completion Tokens: 7 (Tot=12)" and "Total
    // Tokens: 42".
    refreshLabels(promptTokens, completionTokens);
}

void Viewer::refreshLabels(int64_t promptTokens, int64_t completionTokens)
{
    labelPromptTokens->setText(
        QStringLiteral("Prompt Tokens: %1 (Tot=%2) ").arg(promptTokens).arg(m_promptTotal));
    labelCompletionTokens->setText(QStringLiteral("Completion Tokens: %1 (Tot=%2) ")
                                       .arg(completionTokens)
                                       .arg(m_completionTotal));
    labelTotalTokens->setText(QStringLiteral("Total Tokens: %1").arg(m_total));
}

void Viewer::add_space_after_response()
{
    QTextCursor cursor(textEditChatUI->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertBlock();
}

int Viewer::end_position() const
{
    // characterCount includes the document's final paragraph separator, so subtracting 1 gives the
    // position after the last character. An empty transcript gives 0.
    return textEditChatUI->document()->characterCount() - 1;
}

void Viewer::remove_from(int position)
{
    QTextCursor cursor(textEditChatUI->document());
    // The clamp keeps the position inside the document. A position saved before a clear_view, past
    // the current end, selects nothing and removes nothing; for example, with an end of 120, a
    // position of 150 becomes 120.
    cursor.setPosition(std::clamp(position, 0, end_position()));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    move_cursor();
}

void Viewer::move_cursor()
{
    // Moves the view's own cursor, so ensureCursorVisible scrolls to the end.
    QTextCursor cursor = textEditChatUI->textCursor();
    cursor.movePosition(QTextCursor::End);
    textEditChatUI->setTextCursor(cursor);
    textEditChatUI->ensureCursorVisible();
}

void Viewer::showWarning(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

} // namespace chatai
} // namespace lexmera
