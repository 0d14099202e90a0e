// Deletion of a library resource (TreeWidgetLibrary::delete_resource, in
// delete_resource.cpp): the checks that refuse it while the file may be in
// use (in this program: its roles and running tool tasks; in any running
// program: the holds on the corpus file, with the Save's sentences), the
// confirmation, the removal of the file with its media folder, and the
// rebuild. Declared here: how the refusal names the tool tasks
// (corpusToolUsages, from the in-use check), where the tools are found, and
// what a Delete that removed only a part says.
// Interface thread only.
#pragma once

#include "manager/library_files.h"
#include "manager/ui/corpus_in_use.h"

#include <QString>
#include <QStringList>

class QObject;

namespace lexmera {

// "A", "A, and B", "A, B, and C".
QString joinToolUsages(const QStringList &usages);

// The warning of a Delete after which the media folder OUTCOME.mediaLeft
// still stands, a part of it or all, with the reasons and the folders that
// gave them (OUTCOME.error): naming DELETED_FILE, the corpus file that this
// Delete removed, and how many of the folder's files went with it, and
// saying that the library lists the rest; without DELETED_FILE, the Delete
// of that rest (a leftover media folder) resisted again.
QString partialDeletionMessage(const QString &deletedFile, const RemoveOutcome &outcome);

// The tool registry of the main window found from FROM: its ancestors first,
// then FROM's window, then the application's top-level windows; nullptr.
const ToolRegistry *findToolRegistry(const QObject *from);

} // namespace lexmera
