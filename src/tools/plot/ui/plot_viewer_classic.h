// The Plot tab's graphic view: every file of a result in one scene, one
// block per file (two text lines, then the plot with a line per hit). The
// scene can be copied or saved as an image at full size whatever the zoom.
// Interface thread only.
#pragma once

#include "tools/plot/ui/plot_graphics.h"

#include <QImage>

class QGraphicsView;

namespace lexmera {
namespace plot_viewer_classic {

class TopLeftView;

class Viewer : public plot::PlotView
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    plot::GraphicsSceneClickable *graphicsScene = nullptr;
    QGraphicsView *graphicsView = nullptr;
    double plotMarginLeft = 5;

    void setupInterface() override;
    void clear_view() override;
    // Draws every row as blocks 0, 1, ..., writes the totals, shows the top
    // left and keeps it there (when the view is shown or zoomed) until the
    // user scrolls.
    void add_plots(const QVector<PlotRow> &rows);
    // Block ROWID for ROW.
    void add_plot(int rowId, const PlotRow &row);
    // The view scaled by ZOOM on both axes.
    void zoomPlots(double zoom) override;
    // The whole scene on white, ARGB32 premultiplied, at scale 1; a null
    // image when nothing is drawn or the scene is too large for an image.
    QImage create_image_from_scene() const;

    // The number form of the second text line: the shortest decimal that
    // reads back as VALUE, with at least one decimal.
    static QString shortestDecimal(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TopLeftView *m_view = nullptr; // graphicsView
};

} // namespace plot_viewer_classic
} // namespace lexmera
