// Deletion of a library resource (TreeWidgetLibrary::delete_resource, in
// delete_resource.cpp): the checks that refuse it while the file may be in
// use (in this program: its roles and running tool tasks; in any running
// program: the holds on the corpus file, with the Save's sentences), the
// confirmation, the removal of the file with its media folder, and the
// rebuild. Declared here: how the refusal names the tool tasks
// (corpusToolUsages, from the in-use check) and where the tools are found.
// Interface thread only.
#pragma once

#include "manager/ui/corpus_in_use.h"

#include <QString>
#include <QStringList>

class QObject;

namespace lexmera {

// "A", "A, and B", "A, B, and C".
QString joinToolUsages(const QStringList &usages);

// The tool registry of the main window found from FROM: its ancestors first,
// then FROM's window, then the application's top-level windows; nullptr.
const ToolRegistry *findToolRegistry(const QObject *from);

} // namespace lexmera
