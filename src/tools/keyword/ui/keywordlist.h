// The "Keyword" tab: words, clusters, n-grams or collocates that are unusually
// frequent in the target corpus compared with the reference corpus. It holds
// both corpus paths; its search bar, worker and view are added by its own
// subsystem.
#pragma once

#include "widgets/tool_widget.h"

namespace lexmera {

class Keywordlist : public ToolWidget
{
    Q_OBJECT
public:
    explicit Keywordlist(QWidget *mainWindow, const QString &tarCorpusPath = QString(),
                         const QString &refCorpusPath = QString());

    QString tarcorpus_path; // empty = none
    QString refcorpus_path; // empty = none

    void setTarCorpusPath(const QString &path);
    void setRefCorpusPath(const QString &path);

    // Same as setTarCorpusPath: the target is this tab's corpus.
    void setCorpusPath(const QString &path) override;
    QStringList corpusPaths() const override;
    bool hasListType() const override { return true; }
    // Empties the list types while either corpus is missing.
    void set_format_and_list_types() override;
    SettingsModule &getSettings() override;
};

} // namespace lexmera
