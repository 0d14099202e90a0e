// The corpus in-use check.
#include "manager/ui/corpus_in_use.h"

#include "widgets/tool_registry.h"

#include <QDir>
#include <QFileInfo>

namespace lexmera {

namespace {

QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

bool sameCorpusFile(const QString &a, const QString &b)
{
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    return comparablePath(a) == comparablePath(b);
}

CorpusUse corpusUse(const QString &path, const ToolRegistry *tools, const QStringList &rolePaths)
{
    for (const QString &role : rolePaths) {
        if (sameCorpusFile(path, role))
            return CorpusUse::Role;
    }
    if (!tools)
        return CorpusUse::Free;
    for (const auto &entry : *tools) {
        const ToolWidget *tool = entry.second;
        if (!tool || !(tool->isSearchRunning() || tool->isAiRunning()))
            continue;
        for (const QString &used : tool->corpusPaths()) {
            if (sameCorpusFile(path, used))
                return CorpusUse::RunningSearch;
        }
    }
    return CorpusUse::Free;
}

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

QString corpusInUseMessage(CorpusUse use, const QString &name, const QString &action)
{
    switch (use) {
    case CorpusUse::Role:
        return QStringLiteral("The corpus \"%1\" is the target or reference corpus and cannot be "
                              "%2. Choose another corpus for that role first.")
            .arg(name, action);
    case CorpusUse::RunningSearch:
        return QStringLiteral("The corpus \"%1\" is used by a running search and cannot be %2. "
                              "Wait for the search to finish.")
            .arg(name, action);
    case CorpusUse::Free:
        break;
    }
    return QString();
}

} // namespace lexmera
