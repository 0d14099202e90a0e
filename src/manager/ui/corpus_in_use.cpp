// The corpus in-use check.
#include "manager/ui/corpus_in_use.h"

#include "corpus/store/corpus_use_lock.h"
#include "widgets/tool_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>

namespace lexmera {

namespace {

// canonicalFilePath() resolves links but returns an empty string for a file that does not exist,
// so the absolute path is the fallback. A path to be created can still be compared. cleanPath then
// removes "." and ".." segments and repeated separators.
QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

// The worker property names checked by both workerUses and addWorkerPaths; QObject::property gives
// an invalid QVariant for any name the worker lacks.
const char *const kWorkerPathProperties[] = {"corpus_path", "tarcorpus_path", "refcorpus_path",
                                             "local_path"};

bool workerUses(const QObject *worker, const QString &path)
{
    if (!worker)
        return false;
    for (const char *name : kWorkerPathProperties) {
        const QVariant value = worker->property(name);
        if (value.isValid() && sameCorpusFile(path, value.toString()))
            return true;
    }
    return false;
}

// Unlike workerUses, this adds empty values too; corpusPathsInUse removes them afterwards.
void addWorkerPaths(const QObject *worker, QStringList *paths)
{
    if (!worker)
        return;
    for (const char *name : kWorkerPathProperties) {
        const QVariant value = worker->property(name);
        if (value.isValid())
            *paths << value.toString();
    }
}

bool toolUses(const ToolWidget *tool, const QString &path)
{
    const QStringList paths = tool->corpusPaths();
    return std::any_of(paths.begin(), paths.end(),
                       [&](const QString &used) { return sameCorpusFile(path, used); });
}

// Compares whole code points instead of UTF-16 units. For example, U+1F600 starts with the
// surrogate 0xD83D, so by units it sorts before U+FF01, but by code point it sorts after it.
bool codePointLess(const QString &a, const QString &b)
{
    const QVector<uint> ua = a.toUcs4(), ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

} // namespace

// Paths made only of whitespace count as empty too. This keeps the empty role entries, which mean
// "no corpus", from ever matching.
bool sameCorpusFile(const QString &a, const QString &b)
{
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    return comparablePath(a) == comparablePath(b);
}

// Roles are checked first, so a corpus that is both a role and under a running search reports
// Role.
CorpusUse corpusUse(const QString &path, const ToolRegistry *tools, const QStringList &rolePaths)
{
    for (const QString &role : rolePaths) {
        if (sameCorpusFile(path, role))
            return CorpusUse::Role;
    }
    return corpusToolUsages(path, tools).isEmpty() ? CorpusUse::Free : CorpusUse::RunningSearch;
}

// One tab can give two entries, "{label}" and "{label} AI", when both its search and its AI
// request use the file.
QStringList corpusToolUsages(const QString &path, const ToolRegistry *tools)
{
    QStringList usages;
    if (!tools)
        return usages;
    for (const auto &entry : *tools) {
        const ToolWidget *tool = entry.second;
        if (!tool)
            continue;
        // The tab's own corpusPaths() counts for either task, but the worker checked differs: obj
        // for a search, aiWorker for an AI request.
        if (tool->isSearchRunning() && (toolUses(tool, path) || workerUses(tool->obj, path)))
            usages << entry.first;
        if (tool->isAiRunning() && (toolUses(tool, path) || workerUses(tool->aiWorker, path)))
            usages << entry.first + QStringLiteral(" AI");
    }
    usages.removeDuplicates();
    std::sort(usages.begin(), usages.end(), codePointLess);
    return usages;
}

// Starting from the role paths makes the roles count even when tools is null.
QStringList corpusPathsInUse(const ToolRegistry *tools, const QStringList &rolePaths)
{
    QStringList paths = rolePaths;
    if (tools) {
        for (const auto &entry : *tools) {
            const ToolWidget *tool = entry.second;
            if (!tool)
                continue;
            if (tool->isSearchRunning() || tool->isAiRunning())
                paths << tool->corpusPaths();
            if (tool->isSearchRunning())
                addWorkerPaths(tool->obj, &paths);
            if (tool->isAiRunning())
                addWorkerPaths(tool->aiWorker, &paths);
        }
    }
    // Drops empty and whitespace-only entries, which come from empty role entries and empty worker
    // properties.
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const QString &p) { return p.trimmed().isEmpty(); }),
                paths.end());
    // Duplicates are removed by exact text, so two spellings of one file can both stay.
    // containsCorpusFile still matches them through sameCorpusFile.
    paths.removeDuplicates();
    return paths;
}

QStringList corpusPathsInUse(const QObject *from)
{
    const CorpusUseSource *source = findCorpusUseSource(from);
    if (!source)
        return {};
    return corpusPathsInUse(source->corpusUseTools(), source->corpusRolePaths());
}

bool containsCorpusFile(const QStringList &paths, const QString &path)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&](const QString &used) { return sameCorpusFile(path, used); });
}

// CorpusUseSource is not a QObject, so dynamic_cast is used instead of qobject_cast. The first
// match up the parent chain wins.
const CorpusUseSource *findCorpusUseSource(const QObject *from)
{
    for (const QObject *o = from; o; o = o->parent()) {
        if (const auto *source = dynamic_cast<const CorpusUseSource *>(o))
            return source;
    }
    return nullptr;
}

CorpusUse corpusUse(const QString &path, const QObject *from)
{
    const CorpusUseSource *source = findCorpusUseSource(from);
    if (!source)
        return CorpusUse::Free;
    return corpusUse(path, source->corpusUseTools(), source->corpusRolePaths());
}

// Role and RunningSearch map to the Role and Work refusal kinds; Free gives an empty string, which
// callers can read as "nothing to refuse".
QString corpusInUseMessage(CorpusUse use, const QString &name, const QString &action)
{
    switch (use) {
    case CorpusUse::Role:
        return corpusUseRefusal(CorpusUseKind::Role, false, name, action);
    case CorpusUse::RunningSearch:
        return corpusUseRefusal(CorpusUseKind::Work, false, name, action);
    case CorpusUse::Free:
        break;
    }
    return QString();
}

} // namespace lexmera
