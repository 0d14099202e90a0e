// TreeWidgetCorpusLibrary: the library tree configured for corpora: columns
// "Available Corpora (.db)", "Size", "Actions"; row actions Tar, Ref, Info,
// Save, Delete; ".db" resources; listing through GetEntries below the
// per-user "corpora" folder, after the leftovers of killed builds in its
// "user" and "default" folders are removed; Info opens the corpus details
// dialog. Interface thread only.
#pragma once

#include "manager/library_preferences.h"
#include "manager/ui/tree_widget_library.h"

namespace lexmera {

class TreeWidgetCorpusLibrary : public TreeWidgetLibrary
{
    Q_OBJECT
public:
    // PER_USER_ROOT holds "corpora"; empty: the process's per-user folder.
    explicit TreeWidgetCorpusLibrary(QWidget *parent = nullptr,
                                     const QString &perUserRoot = QString());

    // Points the tree at another per-user folder (before its first filling).
    void setPerUserRoot(const QString &perUserRoot);
    const PreBuiltCorpusBuilderPreferences &preferences() const { return m_prefs; }

public slots:
    // Opens the "Corpus Details" dialog on the entry's file, modally.
    void show_corpus_info(const LibraryEntry &entry);

protected:
    QVector<LibraryEntry> listEntries() override;

private:
    PreBuiltCorpusBuilderPreferences m_prefs;
};

} // namespace lexmera
