// TreeWidgetCorpusLibrary: the library tree configured for corpora: columns
// "Available Corpora (.db)", "Size", "Actions"; row actions Tar, Ref, Info,
// Save, Delete; ".db" resources; listing through GetEntries below the
// per-user "corpora" folder, after the leftovers of killed builds, imports
// and saves in it and its sub-folders that are not hidden are removed; Info
// opens the corpus details dialog. A corpus known to be damaged shows
// kDamagedMark after its name, in red, with the sentence that says so as the
// tooltip of its row; one that every open refuses (a named pipe beside it)
// shows kRefusedMark the same way. A corpus that a running program was
// replacing, or another connection writing, when the library was listed, and
// that was therefore not read, shows kBusyMark and what the tree knew of it
// from the listing before. While the tree is on screen it looks every
// kBusyPollMs, without waiting, whether such corpora can be read, at most
// kBusyRowsPerLook of them at a time (in turn), so that many busy corpora
// cost no more than a few; a corpus read free changes its row in place
// (name, tooltip, Index button, size), without a rebuild. A row turns busy
// only at a listing, so a corpus that another program writes many times a
// second changes its row once. A media folder left
// without its corpus is a row of that corpus, marked kLeftoverMark, with the
// folder's path in its tooltip; its Delete removes the folder, and its other
// actions are off. Interface thread only.
#pragma once

#include "manager/library_preferences.h"
#include "manager/ui/tree_widget_library.h"

#include <QTimer>

#include <functional>

namespace lexmera {

// What the name of a damaged corpus's row ends with.
inline const QString kDamagedMark = QStringLiteral(" (damaged)");
// What the name of a corpus that cannot be opened ends with.
inline const QString kRefusedMark = QStringLiteral(" (cannot be opened)");
// What the name of a corpus that is being replaced or written ends with.
inline const QString kBusyMark = QStringLiteral(" (busy)");
// What the name of a row of a media folder left without its corpus ends with.
inline const QString kLeftoverMark = QStringLiteral(" (leftover media folder)");
// How often the tree looks whether a busy corpus is free, on average (each
// wait is drawn between three quarters and five quarters of it).
inline constexpr int kBusyPollMs = 500;
// How many busy corpora one look reads at most.
inline constexpr int kBusyRowsPerLook = 4;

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

    // The rows of corpora known to be damaged, top to bottom.
    QList<QTreeWidgetItem *> rowsOfDamagedCorpora();

    // How many times the tree has read a busy corpus again so far.
    quint64 busyCorpusReads() const { return m_busyReads; }

public slots:
    // Opens the "Corpus Details" dialog on the entry's file, modally.
    void show_corpus_info(const LibraryEntry &entry);

protected:
    QVector<LibraryEntry> listEntries() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void markUnreadableRows();
    void markUnreadableRow(QTreeWidgetItem *row);
    void markLeftoverRows();
    // Reads busy corpora again; a corpus read free changes its row in place.
    void pollBusyCorpora();
    // Looks at busy rows while the tree is on screen and there is any (or a
    // download waits to go on); not otherwise.
    void updateBusyPoll();
    // The rows whose entries pass TEST, top to bottom.
    QList<QTreeWidgetItem *> rowsWhere(const std::function<bool(const LibraryEntry &)> &test);

    PreBuiltCorpusBuilderPreferences m_prefs;
    QTimer m_busyPoll;
    int m_busyTurn = 0; // where the next look begins among the busy rows
    quint64 m_busyReads = 0;
};

} // namespace lexmera
