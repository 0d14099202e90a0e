// Resource deletion from the library tree; see delete_resource.h.
#include "manager/ui/delete_resource.h"

#include "manager/library_files.h"
#include "manager/ui/corpus_in_use.h"
#include "manager/ui/tree_widget_library.h"
#include "widgets/tool_registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QVariant>
#include <QWidget>

namespace lexmera {

QString joinToolUsages(const QStringList &usages)
{
    if (usages.size() <= 1)
        return usages.value(0);
    return usages.mid(0, usages.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") +
           usages.last();
}

QString partialDeletionMessage(const QString &deletedFile, const RemoveOutcome &outcome)
{
    const QString removed = QStringLiteral("%1 of %2")
                                .arg(fileCountText(outcome.mediaFilesRemoved),
                                     QLocale(QLocale::English).toString(outcome.mediaFiles));
    if (deletedFile.isEmpty())
        return QStringLiteral("The leftover media folder could not be deleted completely.\n\n"
                              "Deleted: %1 in it\nStill there: %2\n\n%3")
            .arg(removed, outcome.mediaLeft, outcome.error);
    return QStringLiteral("The corpus file was deleted, but its media folder could not be "
                          "deleted completely.\n\nDeleted: %1, and %2 in its media folder\n"
                          "Still there: %3\n\n%4\n\nThe library lists what is left as a "
                          "leftover media folder; delete it there once the cause is fixed.")
        .arg(deletedFile, removed, outcome.mediaLeft, outcome.error);
}

const ToolRegistry *findToolRegistry(const QObject *from)
{
    if (const CorpusUseSource *source = findCorpusUseSource(from))
        return source->corpusUseTools();
    if (auto *widget = qobject_cast<const QWidget *>(from)) {
        if (const auto *source = dynamic_cast<const CorpusUseSource *>(widget->window()))
            return source->corpusUseTools();
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (const auto *source = dynamic_cast<const CorpusUseSource *>(top))
            return source->corpusUseTools();
    }
    return nullptr;
}

void TreeWidgetLibrary::delete_resource(const LibraryEntry &entry)
{
    const QString role = m_role;
    const QString name = entry.fileName();

    if (hasRunningRowJob()) {
        emit signalWarning(
            QStringLiteral("The %1 cannot be deleted while another download or "
                           "indexing task is running.\n\nPlease wait for the current "
                           "task to finish or stop it first.")
                .arg(role));
        return;
    }

    if (role == QLatin1String("corpus")) {
        QStringList roles;
        if (current_tar_entry && current_tar_entry->local_path == entry.local_path)
            roles << QStringLiteral("target");
        if (current_ref_entry && current_ref_entry->local_path == entry.local_path)
            roles << QStringLiteral("reference");
        if (!roles.isEmpty()) {
            emit signalWarning(QStringLiteral("The %1 \"%2\" cannot be deleted because it is "
                                              "currently in use as the %3 corpus.\n\nPlease clear "
                                              "it from the active corpus selection first.")
                                   .arg(role, name, roles.join(QStringLiteral(" and "))));
            return;
        }
        const QStringList usages = corpusToolUsages(entry.local_path, findToolRegistry(this));
        if (!usages.isEmpty()) {
            emit signalWarning(
                QStringLiteral("The %1 \"%2\" cannot be deleted because it is "
                               "currently being used by the following tool task(s): "
                               "%3.\n\nPlease wait for the current task to finish or "
                               "stop it first.")
                    .arg(role, name, joinToolUsages(usages)));
            return;
        }
        // The holds of every running program, another's included: its roles,
        // searches and writes, and another program's lock on the database.
        if (const Status free = checkCorpusNotHeld(entry.local_path); !free) {
            emit signalWarning(free.error().message);
            return;
        }
    }

    // What goes with the file: its media folder, or the leftover media
    // folder of the row alone. One that holds what must stay is refused.
    const Result<DeletionScope> inspected = inspectDeletion(entry.local_path);
    if (!inspected) {
        emit signalWarning(inspected.error().message);
        return;
    }
    const DeletionScope &scope = *inspected;
    // The row of a media folder left without its corpus is stale once that
    // folder is no leftover any more (a corpus of its name stands there
    // again, another program removed it).
    if (!entry.leftover_media.isEmpty() && !scope.leftover) {
        update_tree();
        return;
    }

    QString question;
    if (scope.leftover)
        question = QStringLiteral("Are you sure you want to delete the leftover media folder: "
                                  "%1?\n\nIt holds %2. The corpus %3, whose media it held, was "
                                  "deleted before.")
                       .arg(scope.mediaFolder, describeFolderContents(scope.contents), name);
    else if (entry.in_cloud)
        question =
            QStringLiteral("Are you sure you want to remove the local copy of the %1: %2?\n\nThe "
                           "%1 will remain available in the library and can be downloaded again.")
                .arg(role, name);
    else
        question = QStringLiteral("Are you sure you want to delete the %1: %2?\n\nThis will "
                                  "remove both the %1 data and its library entry.")
                       .arg(role, name);
    if (!scope.leftover && !scope.mediaFolder.isEmpty())
        question += QStringLiteral("\n\nThe media folder beside it goes too, with all it holds "
                                   "(%1): %2")
                        .arg(describeFolderContents(scope.contents), scope.mediaFolder);
    const auto answer = QMessageBox::question(
        this,
        entry.in_cloud && !scope.leftover ? QStringLiteral("Confirm Local Removal")
                                          : QStringLiteral("Confirm Deletion"),
        question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    // A corpus of the leftover's name may have come while the user was asked:
    // it is not this row's to delete, and the folder is its media folder now.
    if (scope.leftover && QFileInfo::exists(entry.local_path)) {
        update_tree();
        return;
    }
    const RemoveOutcome outcome =
        removeLibraryResource(entry.local_path, {path_to_default_library, path_to_user_library});
    if (!outcome.ok && outcome.mediaLeft.isEmpty()) {
        if (!outcome.refusal.isEmpty())
            emit signalWarning(outcome.refusal);
        else if (outcome.permission)
            emit signalWarning(QStringLiteral("The %1 could not be deleted because the file is "
                                              "currently being used by another process.\n\n%2")
                                   .arg(role, entry.local_path));
        else
            emit signalWarning(QStringLiteral("The %1 could not be deleted.\n\n%2\n\n%3")
                                   .arg(role, entry.local_path, outcome.error));
        return;
    }
    // Said on the status line, where a warning of an earlier part of this
    // Delete would stand otherwise.
    if (outcome.ok)
        emit signalStatus(scope.leftover ? QStringLiteral("Deleted the leftover media folder: ") +
                                               scope.mediaFolder
                                         : QStringLiteral("Deleted: ") + entry.local_path);
    if (!outcome.note.isEmpty())
        emit signalStatus(outcome.note);
    for (LibraryEntry &listed : m_entries) {
        if (listed == entry && listed.in_cloud) {
            listed.in_local = false;
            listed.indexed = false;
        }
    }
    // A part removed is shown as it is: the rest of the media folder is
    // listed as a leftover, which its own Delete removes later.
    update_tree();
    if (!outcome.mediaLeft.isEmpty())
        emit signalWarning(
            partialDeletionMessage(outcome.fileRemoved ? entry.local_path : QString(), outcome));
}

} // namespace lexmera
