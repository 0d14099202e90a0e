// Whether a corpus file is in use in this program, so that neither a build's
// overwrite nor the library's deletion touches it: it holds the target or
// reference role, or a tool's running search or "AI Search" request works on
// it. The uses of other running programs are refused by the replacement
// itself (corpus/store/corpus_use_lock.h). The main
// window answers through CorpusUseSource; the builder pages and the library
// find it among their ancestors. Interface thread only, but for
// containsCorpusFile and sameCorpusFile.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace lexmera {

class ToolRegistry;

// What the main window offers the check.
class CorpusUseSource
{
public:
    virtual ~CorpusUseSource() = default;
    // The tool tabs; nullptr when there are none yet.
    virtual const ToolRegistry *corpusUseTools() const = 0;
    // The target and reference corpus paths (empty entries: no corpus).
    virtual QStringList corpusRolePaths() const = 0;
};

enum class CorpusUse {
    Free,
    Role,          // the target or reference corpus
    RunningSearch, // a running search or AI request of a tool uses it
};

// True when A and B name the same file (absolute, cleaned, links resolved
// where the file exists). Empty paths never match.
bool sameCorpusFile(const QString &a, const QString &b);

// The tool tasks that use the corpus file at PATH now: "{tab label}" for a
// running search, "{tab label} AI" for a running "AI Search" request, when
// the tab's corpusPaths() or its running worker's corpus path properties
// ("corpus_path", "tarcorpus_path", "refcorpus_path", "local_path") name the
// file. Without duplicates, sorted in code-point order.
QStringList corpusToolUsages(const QString &path, const ToolRegistry *tools);

// The corpus files in use now: the role paths and, for each tool with a
// running search or "AI Search" request, the tab's corpusPaths() and its
// worker's corpus path properties (those of corpusToolUsages). Empty paths
// are left out. For work on another thread that must not replace them: the
// list is taken here and handed over, and CONTAINS_CORPUS_FILE asks it there.
QStringList corpusPathsInUse(const ToolRegistry *tools, const QStringList &rolePaths);
// corpusPathsInUse through the source found from FROM; empty without one.
QStringList corpusPathsInUse(const QObject *from);
// True when one of PATHS names the same file as PATH (sameCorpusFile). Any
// thread.
bool containsCorpusFile(const QStringList &paths, const QString &path);

// How the corpus file at PATH is used. A role counts before a search; a
// search counts when corpusToolUsages names a task.
CorpusUse corpusUse(const QString &path, const ToolRegistry *tools, const QStringList &rolePaths);

// The nearest of FROM and its ancestors that is a CorpusUseSource; nullptr.
const CorpusUseSource *findCorpusUseSource(const QObject *from);

// corpusUse through the source found from FROM; Free without one.
CorpusUse corpusUse(const QString &path, const QObject *from);

// The refusal to show for a use other than Free (corpusUseRefusal's sentence
// for this program); ACTION is what was refused ("overwritten", "deleted"),
// NAME the corpus file name.
QString corpusInUseMessage(CorpusUse use, const QString &name, const QString &action);

} // namespace lexmera
