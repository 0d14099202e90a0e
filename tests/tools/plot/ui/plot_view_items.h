// What the Plot view tests share: settings back to their defaults around each
// test, a result row, the hit lines of a scene in drawing order (left to
// right), and a mouse press at a scene point.
#pragma once

#include "base/global.h"
#include "tools/plot/engine/plot_params.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot_graphics.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace lexmera {
namespace plot_test {

class PlotViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<QVector<qint64>>();
        plot_settings::module().resetToDefaults();
        Global::resetToDefaults();
    }
    void TearDown() override { SetUp(); }
};

inline PlotRow row(int64_t docId, int64_t tokens, int64_t freq, const QString &values,
                   double norm = 0, double disp = 0)
{
    PlotRow r;
    r.doc_id = docId;
    r.path = QStringLiteral("doc%1.txt").arg(docId);
    r.token_count = tokens;
    r.freq = freq;
    r.norm_freq = norm;
    r.dispersion = disp;
    r.plot_values = values;
    return r;
}

// The hit lines of SCENE by x, then by their hits.
inline QVector<plot::QGraphicsLineItemWithID *> hitLines(QGraphicsScene *scene)
{
    QVector<plot::QGraphicsLineItemWithID *> lines;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == plot::QGraphicsLineItemWithID::Type)
            lines << static_cast<plot::QGraphicsLineItemWithID *>(item);
    std::sort(lines.begin(), lines.end(), [](auto *a, auto *b) {
        return a->line().x1() < b->line().x1() ||
               (a->line().x1() == b->line().x1() && a->doc_hits() < b->doc_hits());
    });
    return lines;
}

// A left-button press at scene point AT, sent to SCENE.
inline void pressAt(QGraphicsScene *scene, const QPointF &at)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    press.setScenePos(at);
    QApplication::sendEvent(scene, &press);
}

} // namespace plot_test
} // namespace lexmera
