// The N-Gram tab's result view (Viewer): the n-grams of a result record as a
// paged table (n-gram with "+" for an open slot, rank, raw and normalised
// frequency and range, and with open values the type-token ratio and entropy
// of every inner slot). A row is hidden when one of its slot values fails
// the display filters (open values take no part); the filter and the cells
// of a page come from the engine (ngram_view.h). A double-click on an n-gram
// is sent on as a KWIC search for its text; Shift and double-click opens the
// open-slot dialog of that row instead.
// Rows are always read with the size of the search that produced them; the
// bar's current size and open values decide only the columns. Interface
// thread only.
#pragma once

#include "tools/ngram/engine/ngram_view.h"
#include "widgets/result_list_viewer.h"

#include <QStringList>

#include <optional>

class QLabel;

namespace lexmera {

class OpenSlotViewerDialog;

namespace ngram {

// The headers for SIZE and OPENSLOTS: the six fixed columns, then with open
// values "S{x}_TT" and "S{x}_Ent" for every inner slot x.
QStringList columnHeaders(int size, int openSlots);

class Viewer : public ResultListViewer
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelTypes = nullptr;  // shown / corpus n-gram types
    QLabel *labelTokens = nullptr; // shown freq sum / corpus n-gram tokens

    void setupInterface();
    // Columns from the bar's current N-Gram Size and Open Slots; no rows.
    void setupTable();
    // setupTable, labels "0", page bar reset; the held rows are forgotten.
    void clear_view() override;
    // Keeps RESULT with PRECISION decimals and the normalisation base
    // SCALER; "No hits found!" (and nothing held) without rows, else the
    // filtered first page.
    void show_results(const NgramResult &result, int precision, int scaler);
    // Filters every held row anew, sets the counts and shows the first page.
    void updateResultsWindow() override;
    // The current page of the kept rows.
    void add_rows() override;
    // "Freq"/"Range" by "Show raw values", the normalised pair by "Show
    // normalized values".
    void set_column_view();

    // The open-slot dialog of table row ROW of the page (not shown, owned by
    // the caller), or null when the row or the search has no open slots.
    OpenSlotViewerDialog *openSlotDialog(int row);

signals:
    void doubleClickAction(const QString &text);

private:
    void getRowData(int row, int column, const QString &text) override;

    std::optional<NgramResult> m_result;
    int m_precision = 3;
    int m_scaler = 1000000;
};

} // namespace ngram
} // namespace lexmera
