// The shared result view frame of the list tabs.
#include "widgets/result_table_frame.h"

#include "widgets/bold_label.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace lexmera {

ResultTableFrame buildResultTableFrame(QWidget *view, const QString &firstTitle,
                                       const QString &secondTitle, SettingsClass *prefs,
                                       const QStringList &headers)
{
    ResultTableFrame frame;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(boldLabel(firstTitle));
    frame.firstCount = new QLabel(QStringLiteral("0"));
    top->addWidget(frame.firstCount);
    top->addSpacing(12);
    top->addWidget(boldLabel(secondTitle));
    frame.secondCount = new QLabel(QStringLiteral("0"));
    top->addWidget(frame.secondCount);
    top->addSpacing(12);
    frame.pages = new PaginationController(prefs, view);
    top->addWidget(frame.pages);
    top->addStretch();
    layout->addLayout(top);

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
