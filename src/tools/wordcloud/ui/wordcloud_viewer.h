// The Wordcloud's image view: a toolbar with Home, Pan and Zoom over a
// canvas that shows the finished cloud scaled bilinearly at its own aspect
// ratio. Home fits the whole image, Pan drags it, Zoom enlarges the rectangle
// drawn with the mouse, within the image. The toolbar's read-out of the mouse
// position stays empty. Saving and copying the image go through the tab.
// Interface thread only.
#pragma once

#include <QGraphicsView>
#include <QImage>
#include <QWidget>

class QAction;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QLabel;
class QScrollArea;
class QToolBar;

namespace lexmera {
namespace wordcloud {

// The plotting canvas: a graphics view that keeps the image fitted until the
// user zooms, and turns a finished rubber band into a zoom.
class Canvas : public QGraphicsView
{
    Q_OBJECT
public:
    explicit Canvas(QGraphicsScene *scene, QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void clearImage();
    bool hasImage() const { return m_item != nullptr; }
    // Fits the whole image into the view (Home).
    void home();
    void setPanMode(bool on);
    void setZoomMode(bool on);
    // Shows the part of the image inside RECT (view coordinates), kept
    // within the image.
    void zoomTo(const QRect &rect);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QGraphicsPixmapItem *m_item = nullptr;
    bool m_zoomMode = false;
    bool m_zoomed = false;
    QRect m_band;
};

class Viewer : public QWidget
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    // Shows a finished cloud (replacing the one shown).
    void show_wordcloud(const QImage &image);
    // Clears the figure; the canvas shows nothing.
    void clear();
    // Does nothing: the view has no settings of its own.
    void setupInterface() {}

    QGraphicsScene *figure;
    Canvas *figureCanvas;
    QToolBar *toolbar;
    QAction *actionHome;
    QAction *actionPan;
    QAction *actionZoom;
    QLabel *labelReadout; // the mouse read-out, kept empty
    QScrollArea *scrollArea;
};

} // namespace wordcloud
} // namespace lexmera
