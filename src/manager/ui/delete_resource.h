// Deletion of a library resource (TreeWidgetLibrary::delete_resource, in
// delete_resource.cpp): the checks that refuse it while the file may be in
// use, the confirmation, the removal of the file with its media folder, and
// the rebuild. Declared here: the tool-task part of the check, which the
// deletion shares with nothing else. Interface thread only.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace lexmera {

class ToolRegistry;

// The tool tasks that use the corpus file at PATH now: "{tab label}" for a
// running search, "{tab label} AI" for a running "AI Search" request, when
// the tab's corpusPaths() or its running worker's corpus path properties
// ("corpus_path", "tarcorpus_path", "refcorpus_path", "local_path") name the
// file. Without duplicates, sorted in code-point order.
QStringList corpusToolUsages(const QString &path, const ToolRegistry *tools);

// "A", "A, and B", "A, B, and C".
QString joinToolUsages(const QStringList &usages);

// The tool registry of the main window found from FROM: its ancestors first,
// then FROM's window, then the application's top-level windows; nullptr.
const ToolRegistry *findToolRegistry(const QObject *from);

} // namespace lexmera
