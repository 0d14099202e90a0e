// The "KWIC" tab: the concordancer. It holds the concordance viewer (Viewer)
// above the KWIC search bar (Controller), builds the records of a
// search from the KWIC settings, the advanced-search record and the document
// filters, and runs SearcherKwic through its KwicRunner for every search,
// page fetch and collocate view, one at a time. It renders the worker's rows
// into display rows with coloured sort columns and relays a double-clicked
// line to File View.
//
// A run belongs to the corpus it was started on: a target change or
// clear_tool stops it and drops whatever it still reports, and forgets the
// stored result's paging record, so no line of the former corpus shows under
// the new one. Closing the tab stops and waits for the run (KwicRunner).
// A search shows its number of hits as soon as the worker knows it, and its
// first page before it has finished storing the rest; a page asked for while
// it stores is fetched when it is done, and "Save Current Tab Database
// Tables..." then waits behind a busy box until the hits are stored, so that
// it writes that search's tables. Each search has a run id that names its
// stored result; a page is only shown, and the tables are only saved, from
// the result stored under the id of the search shown, so a store that
// failed, or a search of another tab or window that replaced it, is told in
// words, each cause as it is. A run's step statuses are cleared when it
// ends. Interface thread only.
#pragma once

#include "tools/common/search_tool_widget.h"
#include "tools/kwic/engine/kwic_params.h"

#include <QPointer>

#include <optional>

class QProgressDialog;

namespace lexmera {

class KwicMedia;
class KwicRunner;
class SearcherKwic;

namespace kwic {
class Controller;
class Viewer;
} // namespace kwic

class Kwic : public SearchToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Kwic(QWidget *mainWindow, const QString &corpusPath = QString());
    ~Kwic() override;

    kwic::Controller *kwicController() const { return m_controller; }
    kwic::Viewer *kwicViewer() const { return m_viewer; }
    // The media of a hit and the media windows (kwic_media.h).
    KwicMedia *media() const { return m_media; }

    // The last result record shown; empty before the first and after a
    // target change.
    std::optional<KwicSearchResult> results;
    // Read from the target corpus: "", "iav" or "youtube"; media_enabled
    // switches the viewer's "Media" column and gates every media request.
    QString media_support;
    bool media_enabled = false;
    bool iav_supports_images = false;

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
    void setCorpusPath(const QString &path) override;
    void set_format_and_list_types() override;
    void clear_tool() override;
    void copy_contents() override;
    void select_all_contents() override;
    std::optional<SavedContents> save_contents() override;
    QStringList get_headers() const override;
    void setupInterface() override;
    using ToolWidget::setFocus;
    void setFocus() override;
    void toggle_file_view_setting() override;
    // The data-table export (kwic_datatables.cpp): corpus_info, kwic_info and
    // the rebuilt concordance, written in a thread of its own; its end comes
    // through dataTablesSaved. While a shown search still stores its hits (or
    // a page is read), the export waits for that run's end behind a busy box;
    // refused while a search has not yet shown its first page. Only the
    // tables of the result shown are written: when the corpus holds another
    // (the store failed, another search replaced it), the export ends with a
    // sentence that says which, and writes nothing.
    Status save_datatables(const QString &zipPath) override;
    bool isSavingDataTables() const override;

    void findHits() override;
    void findAIHits() { findHitsAI(); }
    void findHitsForCollocateTool(const QString &collocate, const QString &ids) override;
    // The AI service's "The request could not be completed. Please try
    // again.".
    QString aiGenericFailure() const override;
    void fetchPage(int pageStart, int pageSize);
    void threadFinished();
    void showResults(const KwicSearchResult &result);
    void refresh_results();
    void get_jump_values(qint64 docId, const QVector<qint64> &positions);
    void handleControllerValueChanged(QWidget *control);
    void updateInterface();
    void update_full_regex_capability();

    // The record later page fetches read; empty before the first search.
    const std::optional<KwicParams> &pagingRecord() const { return m_pagingRecord; }

protected:
    void beforeAiRequest() override;
    // Each show relays out the concordance's columns a turn later.
    void showEvent(QShowEvent *event) override;
    void after_show();

private:
    enum class RunKind { Search, Page, CollocateView };

    // Connects WORKER to this tab for run number GENERATION and starts it.
    // A page whose stored result is not the shown search's (by run id) is not
    // shown.
    void startWorker(std::unique_ptr<SearcherKwic> worker, void (SearcherKwic::*entry)(),
                     RunKind kind);
    // The end of the run that an export waits for: the export starts.
    void startWaitingExport();
    // The request of an export into ZIPPATH of CORPUS, checked against
    // SHOWN when the tab shows a result of its own.
    Status startExport(const QString &corpus, const QString &zipPath, std::optional<int64_t> shown);
    // What a page turn of the shown search says when the corpus holds
    // another result.
    QString shownHitsGoneText() const;
    // Stops a running run; whatever it still reports is dropped.
    void stopRun();
    bool isCurrentRun(quint64 generation) const { return generation == m_generation; }

    kwic::Controller *m_controller;
    kwic::Viewer *m_viewer;
    KwicRunner *m_runner;
    KwicMedia *m_media;
    std::optional<KwicParams> m_pagingRecord;
    // The run id of the result this tab shows (its last search's; 0 for a
    // collocate view), empty when it shows none of its own (before its
    // first search, after a target change); and whether its run said that
    // it stored it.
    std::optional<int64_t> m_shownRunId;
    bool m_shownStored = false;
    quint64 m_generation = 0;
    bool m_dropFinishedRun = false;
    // The current run has shown its result; its writing may still go on.
    bool m_runDelivered = false;
    // A page of that result asked for meanwhile (first row, page size),
    // fetched when the run ends.
    std::optional<std::pair<int, int>> m_pendingPage;
    RunKind m_runKind = RunKind::Search;
    // The current run has put a status of its own in the status bar.
    bool m_runStatusShown = false;
    // The archive path of an export that waits for the current run's end, and
    // its busy box.
    std::optional<QString> m_exportAfterRun;
    QString m_exportCorpus;
    std::optional<int64_t> m_exportRunId;
    QPointer<QProgressDialog> m_exportWait;
};

} // namespace lexmera
