// The open-slot dialog of the N-Gram tab.
#include "tools/ngram/ui/open_slot_viewer_dialog.h"

#include "base/global.h"
#include "widgets/dialog_geometry.h"
#include "widgets/table_widget_copy_contents.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {

namespace ngram {

// Shows the fillers of every inner slot of one n-gram in a table, two columns per slot.
// openSlotFillers splits a slot's "; "-separated text into (filler, count) pairs, reads a trailing
// "(digits)" as the count, and orders the pairs by count, highest first. The constructor adds one
// column pair per map entry in key order and sizes the table to the longest slot. It fills each
// pair from the top and enables header sorting only after every item is placed.
QVector<QPair<QString, qint64>> openSlotFillers(const QString &types)
{
    // The greedy (.*) takes everything before the last "(digits)" at the very end; for example, "a
    // (b)(12)" gives "a (b)" and 12.
    static const QRegularExpression kCount(QStringLiteral("^(.*)\\((\\d+)\\)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QVector<QPair<QString, qint64>> fillers;
    for (const QString &entry : types.split(QStringLiteral("; "))) {
        const QRegularExpressionMatch m = kCount.match(entry);
        if (m.hasMatch())
            fillers.append({m.captured(1), m.captured(2).toLongLong()});
        else
            fillers.append({entry, 0});
    }
    // A stable sort keeps the text order among equal counts.
    std::stable_sort(fillers.begin(), fillers.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    return fillers;
}

} // namespace ngram

OpenSlotViewerDialog::OpenSlotViewerDialog(QWidget *parent, const QString &entry,
                                           const QMap<int, QVariant> &slotTypes)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open Slot Viewer"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                   Qt::WindowMaximizeButtonHint);
    setStyleSheet(QStringLiteral("font-size: %1pt; font-family: \"%2\";")
                      .arg(Global::fontSize())
                      .arg(Global::Fonts().toString(QStringLiteral("comboBoxFontType"))));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Entry: ")));
    top->addWidget(new QLabel(entry));
    top->addStretch();
    layout->addLayout(top);

    tableWidget = new TableWidgetCopyContents(this);
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableWidget->horizontalHeader()->setStretchLastSection(false);
    QStringList headers;
    QVector<QVector<QPair<QString, qint64>>> columns;
    int rows = 0;
    for (auto it = slotTypes.cbegin(); it != slotTypes.cend(); ++it) {
        headers << QStringLiteral("S%1").arg(it.key()) << QStringLiteral("S%1 freq").arg(it.key());
        // A null value still adds its two headers but gets an empty column pair.
        columns.append(it.value().isNull() ? QVector<QPair<QString, qint64>>()
                                           : ngram::openSlotFillers(it.value().toString()));
        // rows ends as the length of the longest filler list; shorter slots leave empty cells
        // below their end.
        rows = std::max(rows, int(columns.last().size()));
    }
    tableWidget->setColumnCount(headers.size());
    tableWidget->setHorizontalHeaderLabels(headers);
    tableWidget->setRowCount(rows);
    for (int slot = 0; slot < columns.size(); ++slot) {
        for (int r = 0; r < columns.at(slot).size(); ++r) {
            tableWidget->setItem(r, 2 * slot, new QTableWidgetItem(columns.at(slot).at(r).first));
            auto *count = new QTableWidgetItem;
            // The count is stored as a number, not as formatted text.
            count->setData(Qt::DisplayRole, columns.at(slot).at(r).second);
            tableWidget->setItem(r, 2 * slot + 1, count);
        }
    }
    // A header click sorts; the fillers stay in count order until then.
    tableWidget->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting only now keeps the setItem calls above from reordering rows while the table
    // is being filled.
    tableWidget->setSortingEnabled(true);
    layout->addWidget(tableWidget, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    apply_dialog_geometry(nullptr, this);
}

} // namespace lexmera
