// The file-path field (LineEditFilePathDragDrop): a read-only line that shows
// a file's name and keeps its full path apart, filled by a dropped file of an
// allowed type or by its page's file dialog (set_full_path).
#pragma once

#include <QLineEdit>
#include <QStringList>

namespace lexmera {

class LineEditFilePathDragDrop : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditFilePathDragDrop(QWidget *parent = nullptr,
                                      const QStringList &extensions = {QStringLiteral(".txt")});

    // Each extension plus its upper-case form, sorted, unique.
    void setValidExtensions(const QStringList &extensions);
    QStringList validExtensions() const { return m_extensions; }

    // Empty text: clears name and path; otherwise shows the file name and
    // keeps the path in the platform's normal form.
    void set_full_path(const QString &path);
    QString get_full_path() const { return m_fullPath; }
    void clear_contents();

signals:
    // A dropped file of a type not allowed; the text is the user message.
    void signalWarning(const QString &message);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QStringList m_extensions;
    QString m_fullPath;
};

} // namespace lexmera
