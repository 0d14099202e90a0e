// The clickable scene, the hit line and the shared drawing; see plot_graphics.h.
#include "tools/plot/ui/plot_graphics.h"

#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/engine/plot_values.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lexmera {
namespace plot {

namespace {

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

void QGraphicsLineItemWithID::set_ids(qint64 docId, qint64 start, qint64 end)
{
    m_docId = docId;
    m_start = start;
    m_end = end;
}

QVector<qint64> QGraphicsLineItemWithID::doc_hits() const
{
    QVector<qint64> hits;
    hits.reserve(int(std::max<qint64>(0, m_end - m_start)));
    for (qint64 p = m_start; p < m_end; ++p)
        hits << p;
    return hits;
}

QGraphicsLineItemWithID *GraphicsSceneClickable::hitLineNear(const QPointF &scenePos) const
{
    const double x = std::round(scenePos.x());
    const double y = std::round(scenePos.y());
    for (const double dx : {0.0, -1.0, 1.0, -2.0, 2.0, -3.0, 3.0}) {
        QGraphicsItem *top = itemAt(QPointF(x + dx, y), QTransform());
        if (top && top->type() == QGraphicsLineItemWithID::Type)
            return static_cast<QGraphicsLineItemWithID *>(top);
    }
    return nullptr;
}

void GraphicsSceneClickable::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mousePressEvent(event);
    if (QGraphicsLineItemWithID *line = hitLineNear(event->scenePos()))
        emit clickAction(line->doc_id(), line->doc_hits());
}

PlotView::PlotView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_header = new QHBoxLayout;
    m_header->addWidget(boldLabel(QStringLiteral("Total Hits:"), this));
    labelTotalHits = new QLabel(QStringLiteral("0"), this);
    m_header->addWidget(labelTotalHits);
    m_header->addWidget(boldLabel(QStringLiteral("Total Files With Hits:"), this));
    labelTotalDocHits = new QLabel(QStringLiteral("0"), this);
    m_header->addWidget(labelTotalDocHits);
    m_header->addStretch();
    box->addLayout(m_header);
    linePen.setWidth(plot_settings::Preferences().toInt(QStringLiteral("spinBoxLineWidth"), 1));
    linePen.setCosmetic(false);
    setLineAndLabelColor(plot_settings::Controllers().toString(QStringLiteral("colorOverlay")), 1);
}

void PlotView::setLineAndLabelColor(const QString &color, int entries)
{
    QColor c(color);
    if (!c.isValid())
        c = QColor(QStringLiteral("#3773ff"));
    c.setAlphaF(entries > 0 ? 1.0 / entries : 1.0);
    linePen.setColor(c);
    labelColor = c;
}

void PlotView::drawHitLines(QGraphicsScene *scene, qint64 docId, const QString &plotValues,
                            const HitLineLayout &layout)
{
    const ParsedPlotValues parsed = parsePlotValues(plotValues);
    const int entries = parsed.entries.size();
    QFont font(layout.fontFamily);
    font.setPointSize(std::max(1, layout.pointSize));
    // Positions count a document's rows from 0, blank rows included, while
    // its token count counts only tokens: a hit on the last word (start
    // equal to the token count), one further on (after more blank rows) and,
    // right to left, one at row 0 would lie on the bar's edge or beyond it,
    // half or wholly outside the bar and the table view's cell. Every line
    // keeps its whole stroke inside the bar (centred in a bar narrower than
    // the pen); lines already inside stay where they are.
    const double inset = std::min(linePen.widthF(), layout.width) / 2;
    for (const PlotEntry &entry : parsed.entries) {
        if (entry.color.isEmpty())
            continue; // an empty entry still counts in the opacity
        setLineAndLabelColor(entry.color, entries);
        for (int i = 0; i < entry.ranges.size(); ++i) {
            const PlotRange &range = entry.ranges.at(i);
            double x = double(range.start) * layout.scale;
            if (layout.rightToLeft)
                x = layout.width - x;
            x = std::clamp(x, inset, layout.width - inset);
            auto *line = new QGraphicsLineItemWithID(layout.left + x, layout.lineTop,
                                                     layout.left + x, layout.lineBottom);
            line->set_ids(docId, range.start, range.end);
            line->setCursor(Qt::PointingHandCursor);
            line->setPen(linePen);
            scene->addItem(line);
            if (layout.showHitIds) {
                auto *label = new QGraphicsSimpleTextItem(QString::number(i + 1));
                label->setFont(font);
                label->setBrush(labelColor);
                label->setPos(layout.left + x - layout.pointSize, layout.labelTop);
                scene->addItem(label);
            }
        }
    }
}

double plotScale(qint64 tokenCount)
{
    const SettingsClass &prefs = plot_settings::Preferences();
    if (prefs.toBool(QStringLiteral("checkBoxNormLength"), true)) {
        const double width = prefs.toInt(QStringLiteral("spinBoxPlotNormWidth"), 300);
        return tokenCount > 0 ? width / double(tokenCount) : 0.0;
    }
    return prefs.toDouble(QStringLiteral("doubleSpinBoxRelScalar"), 1.0);
}

} // namespace plot
} // namespace lexmera
