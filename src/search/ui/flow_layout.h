// A layout that places its items left to right at their preferred sizes and
// wraps them into further lines when the next item would pass the right edge.
// The metadata choice lists use it for their chips; it owns its items as every
// QLayout does.
#pragma once

#include <QLayout>
#include <QList>

namespace lexmera {

class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int margin = 0, int hspacing = 10,
                        int vspacing = 10);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    // nullptr for an index outside the items.
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    // The height the items take when placed within WIDTH (margins included).
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    // Both: the component-wise largest minimum size of the items plus the
    // margins.
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    int horizontalSpacing() const { return m_hspacing; }
    int verticalSpacing() const { return m_vspacing; }

private:
    // Places the items in RECT (or only measures, for a dry run) and returns
    // the height used.
    int doLayout(const QRect &rect, bool dryRun) const;

    QList<QLayoutItem *> m_items;
    int m_hspacing;
    int m_vspacing;
};

} // namespace lexmera
