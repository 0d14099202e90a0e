// The "Plot" tab: where a term's hits fall in each file. It holds the result
// view (the table view or the graphic view, as the settings choose; a new one
// after every set-up and for every result) above the Plot search bar, builds
// the records of a search, runs SearcherPlot one run at a time in a thread
// of its own, and turns a click on a hit line into a jump to File View
// through the jump reader. Copy, Save Results and the headers act on the
// view shown. Closing the tab interrupts a running statement and waits for
// the thread. Interface thread only.
#pragma once

#include "tools/common/search_tool_widget.h"
#include "tools/plot/engine/plot_params.h"

namespace lexmera {

class SearchWorkerRunner;

namespace plot {
class Controller;
class PlotView;
} // namespace plot

class Plot : public SearchToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Plot(QWidget *mainWindow, const QString &corpusPath = QString());
    ~Plot() override;

    plot::Controller *plotController() const { return m_controller; }
    plot::PlotView *plotView() const { return m_view; }

    SettingsModule &getSettings() override;
    void setCorpusPath(const QString &path) override;
    void set_format_and_list_types() override;
    void clear_tool() override;
    void copy_contents() override;
    void select_all_contents() override;
    std::optional<SavedContents> save_contents() override;
    Status save_datatables(const QString &zipPath) override;
    // The table view's headers; the same eight texts while the graphic view
    // is shown.
    QStringList get_headers() const override;
    void setupInterface() override;
    using ToolWidget::setFocus;
    void setFocus() override;

    // A new, empty view of the chosen style in place of the old one.
    void setViewStyle();
    void findHits() override;
    bool runEndPending() const override;
    void show_results(const PlotSearchResult &result);
    void get_jump_values(qint64 docId, const QVector<qint64> &positions);
    void threadFinished();
    void update_full_regex_capability();

    struct Records
    {
        PlotParams params;
        ContextParams context;
        SQLParams sql;
        OrderParams order;
    };
    // The records findHits builds now.
    Records buildRecords() const;

    // "All hits" -1; a text with "random hits" its first run of digits;
    // anything else unchanged.
    static QString swap_label(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Replaces the view with a new one of the chosen style, wired to the zoom.
    plot::PlotView *makeView();
    void layOut();

    plot::Controller *m_controller;
    plot::PlotView *m_view = nullptr;
    SearchWorkerRunner *m_runner;
};

} // namespace lexmera
