// The Keyword tab's result view (Viewer): a keyword result record as a paged
// table of fourteen columns (entry, rank, raw and normalised frequencies and
// ranges of target and reference, keyness and effect), columns shown by list
// type and display options, rows hidden by the display filters on their
// type, and a double-click on a Type cell sent on as a jump: the row's jump
// record (item data role 32) or the type text. Interface thread only.
#pragma once

#include "tools/keyword/engine/searcher_keyword_list.h"
#include "widgets/result_list_viewer.h"

#include <optional>

class QLabel;

namespace lexmera {

namespace keyword {

// The record the viewer shows: the worker's result with the display values
// that the tab adds when it arrives.
struct ShownKeywords
{
    KeywordSearchResult result;
    int float_precision = 3;
    int norm_freq_scaler = 1000000;
};

class Viewer : public ResultListViewer
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    // Item data role of the jump record on a Type cell.
    static constexpr int kJumpRole = 32;

    QLabel *labelKeywordTypes = nullptr;  // shown / target types
    QLabel *labelKeywordTokens = nullptr; // shown freq_tar / target tokens

    void setupInterface();
    void set_column_view(const QString &listType = QStringLiteral("type"));
    // Columns for LISTTYPE; "No hits found!" for a record without rows, else
    // the filtered first page.
    void show_results(const ShownKeywords &shown, const QString &listType);
    void updateResultsWindow() override;
    void add_rows() override;
    // Column 0 emits doubleClickAction with the row's jump record or TEXT.
    void getRowData(int row, int column, const QString &text) override;

signals:
    // The type text, or the jump record of a row built from collocates.
    void doubleClickAction(const QVariant &value);

private:
    std::optional<ShownKeywords> m_shownRecord;
};

} // namespace keyword
} // namespace lexmera
