// The result table of the table tools: a QTableWidget that copies its
// selection as tab-separated text with a header line, gives the whole table
// as the results text, reports double-clicks on cells and fills from rows of
// values. It knows nothing of pages or filters: viewers put one page in it.
#pragma once

#include <QTableWidget>
#include <QVariantList>

class QMimeData;

namespace lexmera {

class TableWidgetCopyContents : public QTableWidget
{
    Q_OBJECT
public:
    // Sorting is on; a double-click on a cell with an item emits doubleClickAction.
    explicit TableWidgetCopyContents(QWidget *parent = nullptr);

    // Copies the selected cells (bounding block, header line, unselected cells
    // empty) to the clipboard as plain text and returns the data placed there
    // (owned by the clipboard); nullptr and an untouched clipboard without a selection.
    QMimeData *copyTableItems();

    // Header texts of every column, hidden ones included.
    QStringList getHeaders() const;

    // The results text of the whole table as displayed; the caller owns the
    // object. Empty text (no header line) for a table without rows.
    QMimeData *getContents() const;
    QString contentsText() const;

    // Appends one row per entry; value j goes to column j as display data.
    void addListRows(const QList<QVariantList> &rows);

signals:
    void doubleClickAction(int row, int column, const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace lexmera
