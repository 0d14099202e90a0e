// A list of user-checkable rows (ListWidgetCheckable): the Files page lists
// the file extensions in it, ticks the allowed ones and reads the ticked rows.
#pragma once

#include <QListWidget>

namespace lexmera {

class ListWidgetCheckable : public QListWidget
{
    Q_OBJECT
public:
    explicit ListWidgetCheckable(QWidget *parent = nullptr);

    // Rows are made user-checkable and unchecked before they are appended, so
    // adding emits no checkedSignal.
    void addItems(const QStringList &labels);
    void addItem(const QString &label);
    void addItem(QListWidgetItem *item); // takes ownership
    // Checks the first row with exactly each text; unknown texts are skipped.
    void checkItems(const QStringList &texts);
    void uncheckAllItems();
    QList<int> getCheckedRows() const;

signals:
    // After any change of a row in the list (its check state included).
    void checkedSignal(int row, Qt::CheckState state);
};

} // namespace lexmera
