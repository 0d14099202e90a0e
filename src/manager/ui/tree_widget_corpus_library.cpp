// Corpus library tree; see tree_widget_corpus_library.h.
#include "manager/ui/tree_widget_corpus_library.h"

#include "corpus/store/corpus_files.h"
#include "corpus/store/held_temporary_file.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/widget_corpus_viewer.h"
#include "manager/ui/widget_indexer.h"
#include "manager/url_downloader.h"
#include "widgets/dialog_geometry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidgetItemIterator>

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
    // Leftovers of builds, imports and saves that were killed, in the
    // library's folders; files still written by a running program stay.
    removeStaleTemporaryFiles(path_to_library, true);
    // And the ".part" files of killed downloads, which write only corpora and
    // the catalogue, into the "default" folder.
    const QString catalogue = QFileInfo(m_prefs.manifestPath()).fileName();
    URLDownloader::removeStalePartFiles(path_to_default_library, [&](const QString &name) {
        return isCorpusFileName(name) || name == catalogue;
    });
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

void TreeWidgetCorpusLibrary::pollBusyCorpora()
{
    bool anyBusy = false;
    bool anyFree = false;
    for (const LibraryEntry &entry : entries()) {
        if (entry.busy.isEmpty())
            continue;
        anyBusy = true;
        if (readCorpusForListing(entry.local_path).busy.isEmpty())
            anyFree = true;
    }
    if (!anyBusy) {
        m_busyPoll.stop();
        return;
    }
    // A new listing rebuilds every row: not under a running download or
    // indexing run (a rebuild stops them), nor under a box that is open on
    // the tree (a question whose answer acts on a row).
    const QWidget *modal = QApplication::activeModalWidget();
    if (anyFree && !hasRunningRowJob() && (!modal || modal == window()))
        update_tree();
}

void TreeWidgetCorpusLibrary::show_corpus_info(const LibraryEntry &entry)
{
    WidgetCorpusViewer viewer(entry.local_path, this);
    apply_dialog_geometry(this, &viewer);
    viewer.add_corpus_info();
    viewer.exec();
}

void TreeWidgetCorpusLibrary::markUnreadableRows()
{
    bool anyBusy = false;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *row = *it;
        const LibraryEntry entry = entryOf(row);
        const bool damaged = !entry.damage.isEmpty();
        const bool busy = !damaged && entry.refusal.isEmpty() && !entry.busy.isEmpty();
        anyBusy = anyBusy || !entry.busy.isEmpty();
        const QString why =
            damaged ? entry.damage
            : busy  ? entry.busy + QStringLiteral(" The library shows it as it was last "
                                                   "read, and reads it again once the "
                                                   "corpus is free.")
                    : entry.refusal;
        if (why.isEmpty())
            continue;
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
    if (anyBusy)
        m_busyPoll.start();
    else
        m_busyPoll.stop();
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
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (!entryOf(*it).damage.isEmpty())
            rows << *it;
    }
    return rows;
}

} // namespace lexmera
