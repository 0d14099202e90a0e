// The "N-Gram" tab: all word sequences of a given size, with open slots. It
// holds the result view (Viewer) above the search bar (Controller), builds
// the two records of a run from the N-Gram settings, the advanced-search term
// list and the target's document filter, guards the start (busy, no corpus,
// a query alternative longer than the n-gram size; an empty query lists every
// n-gram) and runs one SearcherNgram at a time in a thread of its own. The
// size and start time of a run are noted only once the guards pass, so a
// refused start never changes which tables the data-table export writes. A
// double-click on an n-gram asks for a KWIC search of its text. Closing the
// tab (or the program) interrupts a running statement and waits for the
// thread, and ends the transfer of a running "AI Search" request and waits
// for its thread. Interface thread only.
#pragma once

#include "tools/common/list_tool_widget.h"
#include "tools/ngram/engine/ngram_params.h"

#include <optional>

namespace lexmera {

class SearchWorkerRunner;

namespace ngram {
class Controller;
class Viewer;
} // namespace ngram

class Ngram : public ListToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Ngram(QWidget *mainWindow, const QString &corpusPath = QString());
    ~Ngram() override;

    ngram::Controller *ngramController() const { return m_controller; }
    ngram::Viewer *ngramViewer() const { return m_viewer; }

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
    void clear_tool() override;
    // corpus_info and the statistics tables of the last started size.
    Status save_datatables(const QString &zipPath) override;
    void setupInterface() override;

    void findHits() override;
    void showResults(const NgramResult &result);

    // The records findHits builds now.
    struct Records
    {
        NgramParams ngram;
        NgramSearchParams search;
    };
    Records buildRecords() const;
    // The first refusal of a start for RECORDS in the tab's order, or empty
    // text.
    QString refusalOf(const Records &records) const;

    // N-gram size of the last started search; unset before the first.
    std::optional<int> current_ngram_size;

private:
    // Stops the search and waits for it; ends a running AI request's
    // transfer and waits for its thread.
    void endRuns();

    ngram::Controller *m_controller;
    ngram::Viewer *m_viewer;
};

} // namespace lexmera
