// The Plot tab's table view: one row per file of a result with its numbers
// and, in the "Plot" column, the file's plot: a white bar for the whole file
// with one clickable line per hit (each row its own scene and view). The
// Plot tab makes a new one for every result and adds the rows one by one;
// a row's plot is drawn once the row comes into sight (or is asked for).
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

    // The view of row ROW's plot, made now if the row has not been in sight
    // yet; nullptr for a row without a plot.
    QGraphicsView *plotView(int row);
    // Makes the views of the plotted rows in sight.
    void showVisiblePlots();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The drawing settings, read when the view is set up, so that rows drawn
    // later look like those drawn first.
    struct Style
    {
        bool showPlots = true;
        int height = 40;
        bool normalized = true;
        double normWidth = 300;
        double relScalar = 1;
        plot::HitLineLayout lines;
    };

    plot::GraphicsSceneClickable *drawScene(const PlotRow &row);

    Style m_style;
    // Per row: whether it has a plot, its row until drawn, its scene and its
    // view (nullptr until the row has been in sight).
    QVector<bool> m_plotted;
    QVector<PlotRow> m_rows;
    QVector<plot::GraphicsSceneClickable *> m_scenes;
    QVector<QGraphicsView *> m_views;
    double m_zoom = 1.0;
};

} // namespace plot_viewer
} // namespace lexmera
