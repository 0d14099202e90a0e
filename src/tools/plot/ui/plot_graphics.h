// What the two Plot views share: the clickable scene that reports a hit
// line, the hit line that carries its document and token ids, the base of
// both views (totals, zoom, click signal), and the drawing of one row's hit
// lines from its plot_values. Interface thread only.
#pragma once

#include "tools/plot/engine/plot_params.h"

#include <QColor>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QPen>
#include <QVector>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace lexmera {
namespace plot {

// A hit line: doc_id and the hit's range; doc_hits() gives its token ids
// start .. end - 1.
class QGraphicsLineItemWithID : public QGraphicsLineItem
{
public:
    using QGraphicsLineItem::QGraphicsLineItem;
    enum { Type = UserType + 105 };
    int type() const override { return Type; }

    void set_ids(qint64 docId, qint64 start, qint64 end);
    qint64 doc_id() const { return m_docId; }
    QVector<qint64> doc_hits() const;

private:
    qint64 m_docId = 0;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

// A scene whose mouse press reports the hit line at the press point or up to
// three units left or right of it (nearest first; the topmost item at each
// point counts), once.
class GraphicsSceneClickable : public QGraphicsScene
{
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;

    // The line such a press at SCENEPOS reports, or nullptr.
    QGraphicsLineItemWithID *hitLineNear(const QPointF &scenePos) const;

signals:
    void clickAction(qint64 docId, const QVector<qint64> &hits);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};

// Where one row's hit lines go (scene coordinates).
struct HitLineLayout
{
    double left = 0;       // x of the plot rectangle's left edge
    double width = 0;      // the rectangle's width (right-to-left mirrors in it)
    double scale = 0;      // scene units per token
    double lineTop = 0;    // y where a line starts
    double lineBottom = 0; // y where it ends
    double labelTop = 0;   // y of a hit number's top edge
    bool rightToLeft = false;
    bool showHitIds = false;
    int pointSize = 6;
    QString fontFamily;
};

// The base of the table and the graphic view: the header row with the two
// totals, the click signal and the operations the Plot tab calls.
class PlotView : public QWidget
{
    Q_OBJECT
public:
    explicit PlotView(QWidget *parent = nullptr);

    QLabel *labelTotalHits = nullptr;
    QLabel *labelTotalDocHits = nullptr;

    virtual void setupInterface() = 0;
    virtual void clear_view() = 0;
    virtual void zoomPlots(double zoom) = 0;

    // COLOR at opacity 1 / ENTRIES for the lines and numbers drawn next.
    void setLineAndLabelColor(const QString &color, int entries);
    // Draws the entries of PLOTVALUES for DOCID into SCENE, every line with
    // its whole stroke inside the rectangle of LAYOUT.
    void drawHitLines(QGraphicsScene *scene, qint64 docId, const QString &plotValues,
                      const HitLineLayout &layout);

    QPen linePen;
    QColor labelColor;

signals:
    void clickAction(qint64 docId, const QVector<qint64> &hits);

protected:
    QHBoxLayout *headerRow() const { return m_header; }

private:
    QHBoxLayout *m_header;
};

// Scene units per token: the normalized width shared by all files, or the
// relative scalar; 0 for a file without tokens.
double plotScale(qint64 tokenCount);

} // namespace plot
} // namespace lexmera
