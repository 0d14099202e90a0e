// The Collocate tab's result view (Viewer): the collocates of a result record
// as a paged table of nine columns ("Freq(Scaled)" always hidden), a row
// hidden when its collocate text fails the display filters, only the current
// page turned into table rows, and a double-click on a collocate sent on
// with the corpus ids of its tokens. In right-to-left mode the "FreqL" and
// "FreqR" headers change places over unchanged values, matching the mirrored
// spans. Interface thread only.
#pragma once

#include "tools/collocate/engine/collocate_params.h"
#include "widgets/result_list_viewer.h"

#include <QStringList>

#include <optional>

class QLabel;

namespace lexmera {

namespace collocate {

// The nine headers for the text direction (RIGHTTOLEFT exchanges columns 4
// and 5).
QStringList collocateHeaders(bool rightToLeft);

class Viewer : public ResultListViewer
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelTypes = nullptr;  // shown / all collocate types
    QLabel *labelTokens = nullptr; // shown freq_lr sum / all tokens

    // Labels "0", page bar at no rows, column 2 hidden, empty view.
    void setupInterface();
    // Headers for the current direction; keeps RESULT; "No hits found!" when
    // it holds no tokens, else the filtered first page.
    void show_results(const CollocateResult &result);
    void updateResultsWindow() override;
    void add_rows() override;
    // A double-click on a cell: only column 0 emits doubleClickAction.
    void getRowData(int row, int column, const QString &text) override;

signals:
    void doubleClickAction(const QString &collocate, const QString &ids);

private:
    std::optional<CollocateResult> m_result;
};

} // namespace collocate
} // namespace lexmera
