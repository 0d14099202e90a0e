// The "Open Slot Viewer": for one n-gram, the types that filled each of its
// open slots with their counts, two columns per slot ("S1", "S1 freq", ...),
// each slot's fillers ordered by count, highest first. Opened by Shift and
// double-click on an n-gram of a search with open slots. Interface thread.
#pragma once

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace lexmera {

class TableWidgetCopyContents;

namespace ngram {

// The fillers of one slot's type list ("washed(1); treated(21)"): each entry
// split into its type and the count in the parentheses that end it (a type
// may itself end in digits in parentheses; only the last pair counts), then
// ordered by count, highest first, equal counts in the text's order. An
// entry without a trailing count is kept whole with the count 0.
QVector<QPair<QString, qint64>> openSlotFillers(const QString &types);

} // namespace ngram

class OpenSlotViewerDialog : public QDialog
{
    Q_OBJECT
public:
    // ENTRY: the n-gram as shown; SLOTS: slot number -> that slot's type
    // list, null where the slot is closed.
    OpenSlotViewerDialog(QWidget *parent, const QString &entry,
                         const QMap<int, QVariant> &slotTypes);

    TableWidgetCopyContents *tableWidget = nullptr;
};

} // namespace lexmera
