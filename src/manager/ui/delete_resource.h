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

#include "manager/ui/corpus_in_use.h"

#include <QString>
#include <QStringList>

class QObject;

namespace lexmera {

// "A", "A, and B", "A, B, and C".
QString joinToolUsages(const QStringList &usages);

// The warning of a Delete after which the media folder MEDIA_LEFT still
// stands, a part of it or all (ERROR: the system's text): naming
// DELETED_FILE, the corpus file that this Delete removed, and saying that
// the library lists the rest; without DELETED_FILE, the Delete of that rest
// (a leftover media folder) resisted again.
QString partialDeletionMessage(const QString &deletedFile, const QString &mediaLeft,
                               const QString &error);

// The tool registry of the main window found from FROM: its ancestors first,
// then FROM's window, then the application's top-level windows; nullptr.
const ToolRegistry *findToolRegistry(const QObject *from);

} // namespace lexmera
