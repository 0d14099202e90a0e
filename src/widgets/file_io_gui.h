// FileIOGUI: the program's file and folder dialogs (open one file, open
// several, choose a folder, collect the suitable files under a folder, save)
// with filters built from the accepted extensions, remembering the folder of
// the last file opened and of the last file saved. Interface thread only;
// every dialog is modal. An empty result means the user cancelled.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace lexmera {

class FileIOGUI
{
public:
    // `parent` has no effect; it is accepted so that callers can pass their window.
    explicit FileIOGUI(const QStringList &extensions = {QStringLiteral(".txt")},
                       QWidget *parent = nullptr);

    void setValidExtensions(const QStringList &extensions);
    QStringList validExtensions() const { return m_extensions; }
    // Group filters ("Documents (...)" ...) first, then one per known
    // extension, then "All Files (*.*)"; the dialogs select the first.
    QStringList filters() const { return m_filters; }
    static QStringList buildFilters(const QStringList &extensions);

    QString loadFolder() const { return m_loadFolder; }
    QString saveFolder() const { return m_saveFolder; }

    QString openFile(QWidget *parent, const QString &caption = QStringLiteral("Open file"));
    // Native-separator paths in natural order.
    QStringList openFiles(QWidget *parent, const QString &caption = QStringLiteral("Open file(s)"));
    QString getDirectoryName(QWidget *parent,
                             const QString &caption = QStringLiteral("Open File Directory"));
    // Every file under the chosen folder with an accepted extension (exact
    // case), absolute paths in natural order.
    QStringList openDir(QWidget *parent,
                        const QString &caption = QStringLiteral("Open File Directory"));
    QString saveFile(QWidget *parent, const QString &caption = QStringLiteral("Save file"),
                     const QString &proposedName = QString());

private:
    QStringList m_extensions;
    QStringList m_filters;
    QString m_loadFolder;
    QString m_saveFolder;
};

} // namespace lexmera
