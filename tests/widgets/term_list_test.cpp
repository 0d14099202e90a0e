// Term list and checkable list: paste, ordering of equal keys, removal of
// selected rows, text drops, and the check signals.
#include "widgets/checkable_list.h"
#include "widgets/term_list.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Reads back the text of every visible row, so a test can check that the rows shown match
// getTerms() and not only the stored terms.
QStringList rowTexts(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

} // namespace

TEST(TermList, PasteSplitsSortsAndKeepsFirstOfEqualKeys)
{
    ListWidgetDragDropTerms list;
    QSignalSpy changed(&list, &ListWidgetDragDropTerms::signalFileListChanged);
    // The clipboard mixes \n and \r\n line ends, blank lines, lines of only spaces and padded
    // text; the expected result shows that lines are trimmed, empty ones are dropped, and both "b"
    // and "B" are kept.
    QApplication::clipboard()->setText("b\na10\n\n a9 \r\n   \n\r\nB");
    list.pasteItems();
    // a9 comes before a10, so numbers inside terms are compared by value, not character by
    // character.
    EXPECT_EQ(list.getTerms(), (QStringList{"a9", "a10", "b", "B"}));
    EXPECT_EQ(rowTexts(list), list.getTerms());
    // Pasting the same text a second time leaves the terms as they were, so a term already in the
    // list is not added again.
    list.pasteItems();
    EXPECT_EQ(list.getTerms(), (QStringList{"a9", "a10", "b", "B"}));
    // Each paste emits the change signal once, even the second paste that changed nothing, and the
    // signal carries the whole term list.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toStringList(), list.getTerms());
    // Pasted rows can be edited in place, which TextDropAndInPlaceEdit relies on.
    EXPECT_TRUE(list.item(0)->flags() & Qt::ItemIsEditable);
}

TEST(TermList, RemoveSelectedRowsWhateverTheSelectionOrder)
{
    // Each selection order is run once: copying follows the order the rows were selected in, but
    // removal must give the same rows either way.
    for (const QList<int> &order : {QList<int>{1, 3}, QList<int>{3, 1}}) {
        ListWidgetDragDropTerms list;
        list.addTerms({"t0", "t1", "t2", "t3", "t4"});
        for (int r : order)
            list.item(r)->setSelected(true);
        list.copyItems();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  order.first() == 1 ? QString("t1\nt3") : QString("t3\nt1"));
        list.removeTerms();
        EXPECT_EQ(list.getTerms(), (QStringList{"t0", "t2", "t4"}));
        EXPECT_EQ(rowTexts(list), list.getTerms());
    }

    // Delete without a selection empties the list.
    ListWidgetDragDropTerms list;
    list.addTerms({"x", "y"});
    QSignalSpy changed(&list, &ListWidgetDragDropTerms::signalFileListChanged);
    // Delete with no selection clears every term and emits the change signal only once.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_TRUE(list.getTerms().isEmpty());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(TermList, TextDropAndInPlaceEdit)
{
    ListWidgetDragDropTerms list;
    QMimeData data;
    data.setText("zeta\nalpha2\nalpha10");
    // The enter event goes first, as in a real drag, before the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
    // Dropped lines are sorted the same way as pasted ones, so alpha2 comes before alpha10.
    EXPECT_EQ(list.getTerms(), (QStringList{"alpha2", "alpha10", "zeta"}));

    QSignalSpy changed(&list, &ListWidgetDragDropTerms::signalFileListChanged);
    // Editing a row's text in place updates getTerms() and emits one change.
    list.item(2)->setText("omega");
    EXPECT_EQ(list.getTerms(), (QStringList{"alpha2", "alpha10", "omega"}));
    EXPECT_EQ(changed.count(), 1);
}

TEST(CheckableList, ChecksEmitOnlyOnChange)
{
    ListWidgetCheckable list;
    QSignalSpy checked(&list, &ListWidgetCheckable::checkedSignal);
    // Adding items emits no check signal, because only changes of check state do.
    list.addItems({".txt", ".pdf", ".doc"});
    EXPECT_EQ(checked.count(), 0);
    EXPECT_TRUE(list.item(0)->flags() & Qt::ItemIsUserCheckable);

    // ".TXT" does not check ".txt" and ".missing" is skipped, so matching is exact; only rows 1
    // and 2 change, which gives two signals, and the first carries row 1 and Qt::Checked.
    list.checkItems({".pdf", ".TXT", ".missing", ".doc"});
    EXPECT_EQ(list.getCheckedRows(), (QList<int>{1, 2}));
    ASSERT_EQ(checked.count(), 2);
    EXPECT_EQ(checked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(checked.at(0).at(1).value<Qt::CheckState>(), Qt::Checked);

    list.checkItems({".pdf"}); // already checked: no signal
    EXPECT_EQ(checked.count(), 2);
    // Unchecking the two checked rows emits two more signals, so the count goes from 2 to 4.
    list.uncheckAllItems();
    EXPECT_TRUE(list.getCheckedRows().isEmpty());
    EXPECT_EQ(checked.count(), 4);
}
