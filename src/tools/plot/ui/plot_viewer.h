// The Plot tab's table view: one row per file of a result with its numbers
// and, in the "Plot" column, the file's plot: a white bar for the whole file
// with one clickable line per hit (each row its own scene and view). The
// Plot tab makes a new one for every result and adds the rows one by one.
// Interface thread only.
#pragma once

#include "tools/plot/ui/plot_graphics.h"

class QGraphicsView;

namespace lexmera {

class TableWidgetCopyContents;

namespace plot_viewer {

class Viewer : public plot::PlotView
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    TableWidgetCopyContents *tableWidget = nullptr;

    // setColumnViews, then clear_view.
    void setupInterface() override;
    // The "Plot" column follows checkBoxShowPlots.
    void setColumnViews();
    // No rows, totals "0".
    void clear_view() override;
    // Inserts ROW at ROWID (texts, and the plot when shown and freq > 0).
    void add_plot(int rowId, const PlotRow &row);
    // Every row's plot scaled by ZOOM on x only; the columns fit again.
    void zoomPlots(double zoom) override;

    // The view of row ROW's plot; nullptr for a row without one.
    QGraphicsView *plotView(int row) const;

private:
    QVector<QGraphicsView *> m_views;
};

} // namespace plot_viewer
} // namespace lexmera
