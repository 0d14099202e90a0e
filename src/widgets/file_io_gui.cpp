// File dialogs through QFileDialog's static functions. The folder walk behind
// openDir and the natural order are engine code (walk_file_paths,
// natural_sort); this file only asks the user and remembers folders.
#include "widgets/file_io_gui.h"

#include "base/natural_sort.h"
#include "base/walk_file_paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>

namespace lexmera {
namespace {

// Only extensions listed in this table get a filter entry of their own; any other wanted extension
// is reachable only through "All Files".
struct KnownType
{
    const char *extension;
    const char *label;
    const char *group; // nullptr: no group
};

const KnownType kKnownTypes[] = {
    {".txt", "Text Documents", "Documents"},
    {".doc", "Word Documents", "Documents"},
    {".docx", "Word Documents", "Documents"},
    {".pdf", "PDF Documents", "Documents"},
    {".html", "HTML Files", "Documents"},
    {".xml", "XML Files", "Documents"},
    {".xhtml", "XHTML Files", "Documents"},
    {".epub", "EPUB Files", "Documents"},
    {".srt", "SRT Files", "Sub-Titles"},
    {".sub", "SUB Files", "Sub-Titles"},
    {".csv", "CSV Table Files", "Table Files"},
    {".tsv", "TSV Table Files", "Table Files"},
    {".png", "PNG Files", "Image Files"},
    {".svg", "SVG Files", "Image Files"},
    {".gguf", "AI Model (GGUF) Files", "AI Models"},
    {".bin", "Binary Model Files", "AI Models"},
    {".ini", "Config Files", nullptr},
    {".db", "Database Files", nullptr},
    {".zip", "ZIP Files", nullptr},
};

// The order in which group filters head the list. A group appears only when at least one wanted
// extension belongs to it.
const char *const kGroupOrder[] = {"AI Models", "Documents", "Sub-Titles", "Table Files",
                                   "Image Files"};

// The remembered folder changes only when the path's parent directory exists.
void rememberFolderOf(const QString &path, QString &folder)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).isDir())
        folder = dir;
}

} // namespace

// Both the open and the save dialogs start in the home folder until the user picks a file or
// folder.
FileIOGUI::FileIOGUI(const QStringList &extensions, QWidget *parent)
    : m_loadFolder(QDir::homePath()), m_saveFolder(QDir::homePath())
{
    Q_UNUSED(parent)
    setValidExtensions(extensions);
}

void FileIOGUI::setValidExtensions(const QStringList &extensions)
{
    // An empty list falls back to ".txt", so the filters always hold at least one known type.
    m_extensions = extensions.isEmpty() ? QStringList{QStringLiteral(".txt")} : extensions;
    m_filters = buildFilters(m_extensions);
}

// For example, {".docx", ".pdf", ".ini"} gives "Documents (*.docx *.DOCX *.pdf *.PDF)", then "Word
// Documents (*.docx *.DOCX)", "PDF Documents (*.pdf *.PDF)", "Config Files (*.ini *.INI)" and "All
// Files (*.*)". Matching is case-sensitive, so ".TXT" gets no entry of its own.
QStringList FileIOGUI::buildFilters(const QStringList &extensions)
{
    QMap<QString, QStringList> groupPatterns;
    QStringList own;
    for (const QString &ext : extensions) {
        for (const KnownType &type : kKnownTypes) {
            if (ext != QLatin1String(type.extension))
                continue;
            const QString lower = QLatin1Char('*') + ext;
            const QString upper = QLatin1Char('*') + ext.toUpper();
            own << QStringLiteral("%1 (%2 %3)").arg(QLatin1String(type.label), lower, upper);
            if (type.group)
                groupPatterns[QLatin1String(type.group)] << lower << upper;
        }
    }
    QStringList filters;
    for (const char *group : kGroupOrder) {
        const QStringList patterns = groupPatterns.value(QLatin1String(group));
        if (!patterns.isEmpty())
            filters << QStringLiteral("%1 (%2)").arg(QLatin1String(group), patterns.join(' '));
    }
    filters << own << QStringLiteral("All Files (*.*)");
    return filters;
}

QString FileIOGUI::openFile(QWidget *parent, const QString &caption)
{
    // The first filter is preselected: the first group when there is one, else the first type,
    // else "All Files".
    QString selected = m_filters.value(0);
    const QString path = QFileDialog::getOpenFileName(
        parent, caption, m_loadFolder, m_filters.join(QLatin1String(";;")), &selected);
    if (!path.isEmpty())
        rememberFolderOf(path, m_loadFolder);
    return path;
}

QStringList FileIOGUI::openFiles(QWidget *parent, const QString &caption)
{
    QString selected = m_filters.value(0);
    QStringList paths = QFileDialog::getOpenFileNames(
        parent, caption, m_loadFolder, m_filters.join(QLatin1String(";;")), &selected);
    for (QString &p : paths)
        p = QDir::toNativeSeparators(p);
    // Paths are turned native before sorting. The folder is remembered from the first path in the
    // sorted order, turned back to Qt's separators.
    paths = naturalSort(paths);
    if (!paths.isEmpty())
        rememberFolderOf(QDir::fromNativeSeparators(paths.first()), m_loadFolder);
    return paths;
}

QString FileIOGUI::getDirectoryName(QWidget *parent, const QString &caption)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, caption, m_loadFolder);
    // The chosen folder itself is remembered here, not its parent.
    if (!folder.isEmpty())
        m_loadFolder = folder;
    return folder;
}

QStringList FileIOGUI::openDir(QWidget *parent, const QString &caption)
{
    // This dialog opens in its own default folder, not in m_loadFolder. A cancel or a path that is
    // no directory yields an empty list.
    const QString folder = QFileDialog::getExistingDirectory(parent, caption);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    m_loadFolder = folder;
    // The folder's files are gathered with the current extension list.
    return filesWithExtensions(folder, m_extensions);
}

QString FileIOGUI::saveFile(QWidget *parent, const QString &caption, const QString &proposedName)
{
    QString selected = m_filters.value(0);
    // A proposed name is joined onto the last save folder, so the dialog opens there with the name
    // filled in.
    const QString start =
        proposedName.isEmpty() ? m_saveFolder : QDir(m_saveFolder).filePath(proposedName);
    const QString path = QFileDialog::getSaveFileName(
        parent, caption, start, m_filters.join(QLatin1String(";;")), &selected);
    if (!path.isEmpty())
        rememberFolderOf(path, m_saveFolder);
    return path;
}

} // namespace lexmera
