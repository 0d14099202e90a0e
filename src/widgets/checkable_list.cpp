// Checkable list: a change of a row's data (its check state) is reported as
// checkedSignal; Qt's item stores nothing and reports nothing when a state is
// set to the value it already has.
#include "widgets/checkable_list.h"

namespace lexmera {

ListWidgetCheckable::ListWidgetCheckable(QWidget *parent) : QListWidget(parent)
{
    qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int r = row(item);
        if (r >= 0)
            emit checkedSignal(r, item->checkState());
    });
}

void ListWidgetCheckable::addItems(const QStringList &labels)
{
    for (const QString &label : labels)
        addItem(label);
}

void ListWidgetCheckable::addItem(const QString &label)
{
    addItem(new QListWidgetItem(label));
}

void ListWidgetCheckable::addItem(QListWidgetItem *item)
{
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    QListWidget::addItem(item);
}

void ListWidgetCheckable::checkItems(const QStringList &texts)
{
    for (const QString &text : texts) {
        for (int i = 0; i < count(); ++i) {
            if (item(i)->text() == text) {
                item(i)->setCheckState(Qt::Checked);
                break;
            }
        }
    }
}

void ListWidgetCheckable::uncheckAllItems()
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
}

QList<int> ListWidgetCheckable::getCheckedRows() const
{
    QList<int> rows;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->checkState() == Qt::Checked)
            rows << i;
    }
    return rows;
}

} // namespace lexmera
