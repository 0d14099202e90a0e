// The "File View" tab: one document of the target corpus (the target pane's
// current document, Global.General.activeCorpusFileID) with every hit of the
// search term marked, the hit box and Ctrl+F / Ctrl+Shift+F to step between
// hits, and a double-clicked hit sent to KWIC as a new search. A search runs
// SearcherFile in a thread of its own; a jump from KWIC or Plot (showFile)
// runs it on the interface thread with the sender's hits. Every step between
// hits renders the document again from the rows the search kept.
//
// A search belongs to the corpus it was started on: a target change or
// clear_tool drops whatever it still reports. Interface thread only.
#pragma once

#include "tools/common/search_tool_widget.h"
#include "tools/file/engine/file_params.h"

#include <optional>

class QShortcut;

namespace lexmera {

class SearchWorkerRunner;

namespace file_view {
class Controller;
class Viewer;
} // namespace file_view

class File : public SearchToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit File(QWidget *mainWindow, const QString &corpusPath = QString());
    ~File() override;

    file_view::Controller *fileController() const { return m_controller; }
    file_view::Viewer *fileViewer() const { return m_viewer; }

    // The shown document's last result; file_contents follows every
    // rendering, hit_count and hit_ids a jump's hits.
    std::optional<FileSearchResult> results;
    // `format` of the target's corpus_info once read; none until then.
    std::optional<QString> corpus_format;

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
    bool hasDataTables() const override { return false; }
    void setCorpusPath(const QString &path) override;
    void set_format_and_list_types() override;
    void clear_tool() override;
    void copy_contents() override;
    void select_all_contents() override;
    // ".txt" and the document as shown, without marks.
    std::optional<SavedContents> save_contents() override;
    void setupInterface() override;
    using ToolWidget::setFocus;
    void setFocus() override;

    // A search of the current document for the search bar's term.
    void findHits() override;
    bool runEndPending() const override;
    // The jump: document DOCID with exactly HITS marked and hit POSITION
    // current (-1: hit 1 when there are hits).
    void showFile(qint64 docId, const QVector<QVector<qint64>> &hits = {},
                  int position = -1) override;

    void showResults(const FileSearchResult &result);
    // The hit box changed to VALUE: the document again with hit VALUE current.
    void changeHightlight(int value);
    void search_forward();
    void search_backward();
    // A double-clicked mark: the hit's rows as shown, joined with spaces, to
    // doubleClickAction.
    void get_jump_text(const QString &hitNumber);
    // Whether the target corpus was imported from word lists.
    bool isWordListCorpus();
    void update_full_regex_capability();
    void threadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The fields of a search and of a jump alike.
    FileParams baseParams(qint64 docId) const;
    QString listType() const;
    void setupSpinBox(int hitCount);
    void dropRunningSearch();

    file_view::Controller *m_controller;
    file_view::Viewer *m_viewer;
    SearchWorkerRunner *m_runner;
    QShortcut *m_next;
    QShortcut *m_previous;
    quint64 m_generation = 0;    // bumped by every search and every drop
    quint64 m_runGeneration = 0; // the generation of the last search started
};

} // namespace lexmera
