// The shared result view frame of the list tabs.
#include "widgets/result_table_frame.h"

#include "widgets/bold_label.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// The top row: the counts and the page controls side by side while the view
// is wide enough for both whole, else the page controls on a line of their
// own under the counts, so that neither is cut.
class CountsAndPagesRow : public QWidget
{
public:
    CountsAndPagesRow(QWidget *counts, QWidget *pages, QWidget *parent)
        : QWidget(parent), m_counts(counts), m_pages(pages),
          m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(counts, 0, Qt::AlignLeft);
        m_layout->addWidget(pages, 0, Qt::AlignLeft);
        m_layout->addStretch();
    }

protected:
    // The choice is made anew when the row's width changes and when the
    // counts or the page label change theirs.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fitDirection();
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            fitDirection();
        return QWidget::event(event);
    }

private:
    void fitDirection()
    {
        const int oneLine = m_counts->minimumSizeHint().width() + m_layout->spacing() +
                            m_pages->minimumSizeHint().width();
        const auto direction =
            width() >= oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
    }

    QWidget *m_counts;
    QWidget *m_pages;
    QBoxLayout *m_layout;
};

} // namespace

ResultTableFrame buildResultTableFrame(QWidget *view, const QString &firstTitle,
                                       const QString &secondTitle, SettingsClass *prefs,
                                       const QStringList &headers)
{
    ResultTableFrame frame;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *counts = new QWidget;
    auto *top = new QHBoxLayout(counts);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(boldLabel(firstTitle));
    frame.firstCount = new QLabel(QStringLiteral("0"));
    top->addWidget(frame.firstCount);
    top->addSpacing(12);
    top->addWidget(boldLabel(secondTitle));
    frame.secondCount = new QLabel(QStringLiteral("0"));
    top->addWidget(frame.secondCount);
    top->addSpacing(12);
    frame.pages = new PaginationController(prefs, view);
    layout->addWidget(new CountsAndPagesRow(counts, frame.pages, view));

    TableWidgetCopyContents *table = new TableWidgetCopyContents(view);
    table->setSortingEnabled(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(25);
    layout->addWidget(table, 1);
    frame.table = table;
    return frame;
}

} // namespace lexmera
