// The Word tab's result view (Viewer): the frequency list of a result record
// as a table with raw and normalised values, rows hidden by the display
// filters, paged in memory (only the current page becomes table rows), and a
// double-click on a Type cell sent on as a jump to KWIC. Interface thread
// only.
#pragma once

#include "tools/word/engine/wordlist_params.h"
#include "widgets/result_list_viewer.h"

#include <optional>

class QLabel;

namespace lexmera {

namespace wordlist {

class Viewer : public ResultListViewer
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelEntries = nullptr;   // shown / corpus entries
    QLabel *labelTotalFreq = nullptr; // shown / corpus tokens

    void setupInterface();
    // Columns for LISTTYPE and the display options; "No hits found!" for a
    // record without rows, else the filtered first page.
    void show_results(const WordListResult &result, const QString &listType);
    void updateResultsWindow() override;
    void add_rows() override;
    void set_column_view(const QString &listType);
    // Column 0 emits doubleClickAction with the cell's text.
    void getRowData(int row, int column, const QString &text) override;

signals:
    void doubleClickAction(const QString &text);

private:
    std::optional<WordListResult> m_result;
};

// NormFreq and NormRange as shown: FREQ * SCALER / TOKENS and RANGE / FILES
// with PRECISION decimals (taken within the Statistics page's range); 0
// (with the decimals) when the base is 0.
QString normalisedText(double numerator, double base, int precision);

} // namespace wordlist
} // namespace lexmera
