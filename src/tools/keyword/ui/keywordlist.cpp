// The "Keyword" tab widget.
#include "tools/keyword/ui/keywordlist.h"

#include "tools/keyword/engine/keyword_settings.h"

namespace lexmera {

Keywordlist::Keywordlist(QWidget *mainWindow, const QString &tarCorpusPath,
                         const QString &refCorpusPath)
    : ToolWidget(QStringLiteral("Keyword"), mainWindow)
{
    setTarCorpusPath(tarCorpusPath);
    setRefCorpusPath(refCorpusPath);
}

void Keywordlist::setTarCorpusPath(const QString &path)
{
    tarcorpus_path = path;
    corpus_path = path;
}

void Keywordlist::setRefCorpusPath(const QString &path)
{
    refcorpus_path = path;
}

void Keywordlist::setCorpusPath(const QString &path)
{
    setTarCorpusPath(path);
}

QStringList Keywordlist::corpusPaths() const
{
    QStringList paths;
    for (const QString &path : {tarcorpus_path, refcorpus_path}) {
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void Keywordlist::set_format_and_list_types()
{
    if (!tarcorpus_path.isEmpty() && !refcorpus_path.isEmpty())
        return;
    SettingsModule &settings = getSettings();
    settings.set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListTypes"), QStringList());
    settings.set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListType"), QString());
}

SettingsModule &Keywordlist::getSettings()
{
    return keyword_settings::module();
}

} // namespace lexmera
