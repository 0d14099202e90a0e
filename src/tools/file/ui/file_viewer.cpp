// The File View document view.
#include "tools/file/ui/file_viewer.h"

#include "tools/file/engine/file_rendering.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace lexmera {
namespace file_view {

FileViewTextEdit::FileViewTextEdit(QWidget *parent) : QTextEdit(parent) {}

// anchorAt gives the link target under the pointer; a double-click outside any mark gives an empty
// text and emits nothing. The base handler runs in both cases, so the usual word selection still
// happens.
void FileViewTextEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QString target = anchorAt(event->pos());
    if (!target.isEmpty())
        emit doubleClickAction(target);
    QTextEdit::mouseDoubleClickEvent(event);
}

Viewer::Viewer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // Each pair is a bold caption followed by a selectable value label named NAME; only the value
    // label is returned, for the member that show_results and setupInterface update.
    const auto addPair = [header](const QString &caption, const QString &name) {
        auto *title = new QLabel(caption);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto *value = new QLabel;
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        header->addWidget(title);
        header->addWidget(value);
        return value;
    };
    labelFileHits = addPair(QStringLiteral("File Hits"), QStringLiteral("labelFileHits"));
    labelFileTypes = addPair(QStringLiteral("File Types"), QStringLiteral("labelFileTypes"));
    labelFileTokens = addPair(QStringLiteral("File Tokens"), QStringLiteral("labelFileTokens"));
    labelFileName = addPair(QStringLiteral("File Name"), QStringLiteral("labelFileName"));
    header->addStretch();
    layout->addLayout(header);

    textEdit = new FileViewTextEdit;
    textEdit->setObjectName(QStringLiteral("textEdit"));
    layout->addWidget(textEdit, 1);
    // Forwarded, so the tab needs to connect only to the Viewer.
    connect(textEdit, &FileViewTextEdit::doubleClickAction, this, &Viewer::doubleClickAction);
    // Gives the header its "0" values before any result arrives.
    setupInterface();
}

void Viewer::show_results(const FileSearchResult &result)
{
    labelFileHits->setText(QString::number(result.hit_count));
    labelFileTypes->setText(QString::number(result.doc_type_count));
    labelFileTokens->setText(QString::number(result.doc_token_count));
    labelFileName->setText(result.doc_file_name);
    // The whole text is replaced on each call, so a scroll to the current hit has to come after
    // it.
    textEdit->setHtml(renderedDocument(result.file_contents));
}

void Viewer::clear_view()
{
    textEdit->clear();
    setupInterface();
}

void Viewer::setupInterface()
{
    labelFileHits->setText(QStringLiteral("0"));
    labelFileTypes->setText(QStringLiteral("0"));
    labelFileTokens->setText(QStringLiteral("0"));
    labelFileName->clear();
}

// The anchor is looked up by the decimal text of N: hit 12 is the anchor "12".
void Viewer::scrollToHit(int n)
{
    textEdit->scrollToAnchor(QString::number(n));
}

} // namespace file_view
} // namespace lexmera
