// File-path field: only the first dropped URL counts; a wrong type leaves the
// field as it was and warns.
#include "widgets/file_path_line_edit.h"

#include "base/walk_file_paths.h"
#include "widgets/file_list.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace lexmera {

LineEditFilePathDragDrop::LineEditFilePathDragDrop(QWidget *parent, const QStringList &extensions)
    : QLineEdit(parent), m_extensions(withUpperCaseExtensions(extensions))
{
    // Read-only, so the text changes only through set_full_path or a drop.
    setReadOnly(true);
    setAcceptDrops(true);
}

void LineEditFilePathDragDrop::setValidExtensions(const QStringList &extensions)
{
    m_extensions = withUpperCaseExtensions(extensions);
}

void LineEditFilePathDragDrop::set_full_path(const QString &path)
{
    if (path.isEmpty()) {
        clear_contents();
        return;
    }
    // The path is cleaned before conversion, so "a//b/../c.txt" is kept as "a/c.txt" with native
    // separators, and the field shows "c.txt".
    m_fullPath = QDir::toNativeSeparators(QDir::cleanPath(path));
    setText(QFileInfo(QDir::cleanPath(path)).fileName());
}

void LineEditFilePathDragDrop::clear_contents()
{
    m_fullPath.clear();
    clear();
}

void LineEditFilePathDragDrop::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL drag is accepted here; its file type is checked only at the drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void LineEditFilePathDragDrop::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void LineEditFilePathDragDrop::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Only the first URL is tried, and a non-local URL gives an empty path and so the warning. The
    // warning lists every accepted form, upper-case ones included. The drop is accepted either
    // way.
    const QString path = urls.first().toLocalFile();
    if (!path.isEmpty() && m_extensions.contains(fileExtension(path))) {
        set_full_path(path);
    } else {
        emit signalWarning(tr("The file type is not valid.<br>Use one of the following: (%1)")
                               .arg(m_extensions.join(QStringLiteral(", "))));
    }
    event->acceptProposedAction();
}

} // namespace lexmera
