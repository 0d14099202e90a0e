// Corpus library tree; see tree_widget_corpus_library.h.
#include "manager/ui/tree_widget_corpus_library.h"

#include "corpus/store/corpus_files.h"
#include "corpus/store/held_temporary_file.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/widget_corpus_viewer.h"
#include "manager/ui/widget_indexer.h"
#include "widgets/dialog_geometry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHideEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace lexmera {

TreeWidgetCorpusLibrary::TreeWidgetCorpusLibrary(QWidget *parent, const QString &perUserRoot)
    : TreeWidgetLibrary(parent), m_prefs(perUserRoot.isEmpty() ? perUserLibraryRoot() : perUserRoot)
{
    create_cols({QStringLiteral("Available Corpora (.db)"), QStringLiteral("Size"),
                 QStringLiteral("Actions")});
    set_actions({QStringLiteral("Tar"), QStringLiteral("Ref"), QStringLiteral("Info"),
                 QStringLiteral("Save"), QStringLiteral("Delete")});
    set_valid_types({QStringLiteral(".db")});
    set_role(QStringLiteral("corpus"));
    const LibraryViewPreferences &view = libraryViewPreferences(QStringLiteral("corpus"));
    set_show_online_resources(view.showOnline);
    set_auto_post_download_action(m_prefs.resource_config().auto_post_download_action);
    set_save_file_dialog({QStringLiteral(".db")});
    set_expand_setting(view.comboBoxExpand);
    setPerUserRoot(perUserRoot.isEmpty() ? perUserLibraryRoot() : perUserRoot);
    connect(this, &TreeWidgetLibrary::signalInfo, this, &TreeWidgetCorpusLibrary::show_corpus_info);
    connect(this, &TreeWidgetLibrary::signalPopulated, this,
            &TreeWidgetCorpusLibrary::markUnreadableRows);
    connect(this, &TreeWidgetLibrary::signalPopulated, this,
            &TreeWidgetCorpusLibrary::markLeftoverRows);
    m_busyPoll.setInterval(kBusyPollMs);
    connect(&m_busyPoll, &QTimer::timeout, this, &TreeWidgetCorpusLibrary::pollBusyCorpora);
}

void TreeWidgetCorpusLibrary::setPerUserRoot(const QString &perUserRoot)
{
    m_prefs = PreBuiltCorpusBuilderPreferences(perUserRoot);
    path_to_library = m_prefs.libraryFolder();
    path_to_default_library = m_prefs.defaultFolder();
    path_to_user_library = m_prefs.userFolder();
    QDir().mkpath(path_to_library);
}

QVector<LibraryEntry> TreeWidgetCorpusLibrary::listEntries()
{
    // Leftovers of builds, imports, saves and downloads that were killed, in
    // the library's folders: only files of the program's own names that no
    // running program holds. Any other file stays, whatever its name.
    removeStaleTemporaryFiles(path_to_library, true);
    QString warning;
    QVector<LibraryEntry> entries = GetEntries(m_prefs).get_entries_or_disk(&warning);
    if (!warning.isEmpty())
        emit signalWarning(
            QStringLiteral("The corpus catalogue could not be read; only the corpora "
                           "on disk are listed.\n\n") +
            warning);
    // A corpus that could not be read for a replacement or a write keeps what
    // the listing before knew of it.
    for (LibraryEntry &entry : entries) {
        if (entry.busy.isEmpty())
            continue;
        for (const LibraryEntry &before : this->entries()) {
            if (before.local_path == entry.local_path && before.in_local) {
                entry.indexed = before.indexed;
                break;
            }
        }
    }
    return entries;
}

QList<QTreeWidgetItem *>
TreeWidgetCorpusLibrary::rowsWhere(const std::function<bool(const LibraryEntry &)> &test)
{
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (test(entryOf(*it)))
            rows << *it;
    }
    return rows;
}

void TreeWidgetCorpusLibrary::updateBusyPoll()
{
    const bool onScreen = isVisible() && !window()->isMinimized();
    bool due = false;
    if (onScreen) {
        for (const LibraryEntry &entry : entries())
            due = due || !entry.busy.isEmpty() || awaitsDownloadFollowUp(entry.local_path);
    }
    if (!due)
        m_busyPoll.stop();
    else if (!m_busyPoll.isActive())
        m_busyPoll.start();
}

void TreeWidgetCorpusLibrary::showEvent(QShowEvent *event)
{
    TreeWidgetLibrary::showEvent(event);
    updateBusyPoll();
}

void TreeWidgetCorpusLibrary::hideEvent(QHideEvent *event)
{
    TreeWidgetLibrary::hideEvent(event);
    m_busyPoll.stop();
}

void TreeWidgetCorpusLibrary::pollBusyCorpora()
{
    const QList<QTreeWidgetItem *> rows =
        rowsWhere([](const LibraryEntry &entry) { return !entry.busy.isEmpty(); });
    bool gone = false;
    for (int i = 0; i < std::min<int>(rows.size(), kBusyRowsPerLook); ++i) {
        QTreeWidgetItem *row = rows.at((m_busyTurn + i) % rows.size());
        LibraryEntry entry = entryOf(row);
        if (!QFileInfo(entry.local_path).isFile()) {
            gone = true;
            continue;
        }
        ++m_busyReads;
        readListedCorpusFile(entry);
        if (!entry.busy.isEmpty())
            continue; // as it was: the row keeps what was known of it
        replaceRowEntry(row, entry);
        markUnreadableRow(row);
    }
    m_busyTurn = rows.isEmpty() ? 0 : (m_busyTurn + kBusyRowsPerLook) % rows.size();
    // A corpus that is gone takes its row with it: a new listing, not under
    // a running download or indexing run (a rebuild stops them), nor under a
    // box that is open on the tree (a question whose answer acts on a row).
    // The same holds for a waiting download that goes on: it may open a box.
    const QWidget *modal = QApplication::activeModalWidget();
    const bool free = !modal || modal == window();
    if (gone && free && !hasRunningRowJob())
        update_tree();
    else if (free)
        followUpDownloads();
    // Each look at another moment of a writer's cycle: a program that
    // commits at a steady pace (every 20 ms, say) would otherwise meet every
    // look at the same point of it, and hold the corpus at each.
    m_busyPoll.setInterval(kBusyPollMs * 3 / 4 +
                           int(QRandomGenerator::global()->bounded(kBusyPollMs / 2)));
    updateBusyPoll();
}

void TreeWidgetCorpusLibrary::show_corpus_info(const LibraryEntry &entry)
{
    WidgetCorpusViewer viewer(entry.local_path, this);
    apply_dialog_geometry(this, &viewer);
    // A busy corpus is told by its box alone: an empty dialog after it would
    // tell nothing more.
    if (!viewer.add_corpus_info() && viewer.wasBusy())
        return;
    viewer.exec();
}

void TreeWidgetCorpusLibrary::markUnreadableRows()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        markUnreadableRow(*it);
    m_busyTurn = 0;
    updateBusyPoll();
}

void TreeWidgetCorpusLibrary::markUnreadableRow(QTreeWidgetItem *row)
{
    const LibraryEntry entry = entryOf(row);
    const bool damaged = !entry.damage.isEmpty();
    const bool busy = !damaged && entry.refusal.isEmpty() && !entry.busy.isEmpty();
    const QString after =
        awaitsDownloadFollowUp(entry.local_path)
            ? QStringLiteral(" The download has finished: Lexmera indexes the corpus once it is "
                             "free, then tells you when it is ready.")
            : QStringLiteral(" The library shows it as it was last read, and reads it again once "
                             "the corpus is free.");
    const QString why = damaged ? entry.damage : busy ? entry.busy + after : entry.refusal;
    if (why.isEmpty())
        return;
    for (int col = 0; col < columnCount(); ++col)
        row->setToolTip(col, why);
    if (CellButtonGroup *group = primaryGroup(row)) {
        group->setToolTip(why);
        if (auto *label = group->findChild<QLabel *>()) {
            label->setText(label->text() + (damaged ? kDamagedMark
                                            : busy  ? kBusyMark
                                                    : kRefusedMark));
            if (!busy)
                label->setStyleSheet(QStringLiteral("color: #c00000"));
            label->setToolTip(why);
        }
    }
    // Indexing writes to the file; it has nothing sound to work on (or
    // would wait for the replacement or the other write).
    if (WidgetIndexer *indexer = indexControl(row))
        indexer->setVisible(false);
}

void TreeWidgetCorpusLibrary::markLeftoverRows()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *row = *it;
        const QString folder = entryOf(row).leftover_media;
        if (folder.isEmpty())
            continue;
        const QString why =
            QStringLiteral("A media folder that a Delete of its corpus left behind: %1\nDelete "
                           "removes it; building or importing a corpus of this name removes it "
                           "too.")
                .arg(folder);
        for (int col = 0; col < columnCount(); ++col)
            row->setToolTip(col, why);
        // There is no corpus to index, download over it, give a role, show
        // or save: only Delete acts.
        if (CellButtonGroup *group = primaryGroup(row)) {
            group->setToolTip(why);
            if (auto *label = group->findChild<QLabel *>()) {
                label->setText(label->text() + kLeftoverMark);
                label->setToolTip(why);
            }
            if (QWidget *download = group->control(QStringLiteral("Download")))
                download->setEnabled(false);
        }
        if (WidgetIndexer *indexer = indexControl(row))
            indexer->setVisible(false);
        if (CellButtonGroup *actions = actionCell(row)) {
            for (const char *name : {"Tar", "Ref", "Info", "Save"}) {
                if (QWidget *action = actions->control(QLatin1String(name)))
                    action->setEnabled(false);
            }
        }
    }
}

QList<QTreeWidgetItem *> TreeWidgetCorpusLibrary::rowsOfDamagedCorpora()
{
    return rowsWhere([](const LibraryEntry &entry) { return !entry.damage.isEmpty(); });
}

} // namespace lexmera
