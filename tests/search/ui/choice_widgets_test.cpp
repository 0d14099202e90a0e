// The choice lists of the metadata dialog: the tri-state "All" box and its
// single notification, the search field that hides without unticking, the
// width rule, chips, the row of lists, and the flow layout's wrapping.
#include "search/ui/choice_widgets.h"

#include "search/ui/flow_layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// One case per list: the options ticked first, the All box state and badge count that should
// follow, and the selection after one and two clicks on All.
struct AllCase
{
    const char *name;
    QStringList options;
    QStringList ticked;
    Qt::CheckState before;
    QString badgeBefore;
    QStringList afterClick;
    QStringList afterSecondClick;
};

TEST(ChoiceWidgetTest, AllBoxFollowsTheOptionsAndNotifiesOncePerClick)
{
    const QStringList abc{"a", "b", "c"};
    // Clicking an unchecked or partly checked All ticks every option, and clicking a checked All
    // unticks them all. A second click therefore goes to the other extreme. With no options the
    // selection stays empty and All stays unchecked.
    const AllCase cases[] = {
        {"no options", {}, {}, Qt::Unchecked, "0", {}, {}},
        {"none ticked", abc, {}, Qt::Unchecked, "0", abc, {}},
        {"two of three", abc, {"a", "c"}, Qt::PartiallyChecked, "2", abc, {}},
        {"all ticked", abc, abc, Qt::Checked, "3", {}, abc},
    };
    for (const AllCase &c : cases) {
        SCOPED_TRACE(c.name);
        ChoiceWidget list("genre", c.options);
        for (const QString &t : c.ticked)
            list.option_cb(t)->click();
        EXPECT_EQ(list.all_cb->checkState(), c.before);
        EXPECT_EQ(list.badge->text(), c.badgeBefore);

        // The spies show that one click emits a single stateChanged from All and none from the
        // option boxes, even though every option's state changes.
        QSignalSpy allSpy(list.all_cb, &QCheckBox::stateChanged);
        std::vector<std::unique_ptr<QSignalSpy>> optionSpies;
        for (const auto &o : list.option_cbs())
            optionSpies.push_back(std::make_unique<QSignalSpy>(o.box, &QCheckBox::stateChanged));
        list.all_cb->click();
        EXPECT_EQ(list.selected_options(), c.afterClick);
        EXPECT_EQ(list.badge->text(), QString::number(c.afterClick.size()));
        EXPECT_EQ(list.all_cb->checkState(), c.afterClick.isEmpty() ? Qt::Unchecked : Qt::Checked);
        EXPECT_EQ(allSpy.count(), 1);
        for (const auto &spy : optionSpies)
            EXPECT_EQ(spy->count(), 0);
        list.all_cb->click();
        EXPECT_EQ(list.selected_options(), c.afterSecondClick);
    }
}

TEST(ChoiceWidgetTest, SearchHidesWithoutUntickingAndAllReachesHiddenOptions)
{
    ChoiceWidget list("region", {"Berlin", "bern", "Paris", "Abbey"});
    list.show();
    list.option_cb("Paris")->click();
    // The search text is trimmed and matched case-insensitively anywhere in each option, so "BE"
    // shows Berlin, bern and Abbey and hides Paris.
    list.searchEdit->setText("  BE ");
    QStringList visible;
    for (const auto &o : list.option_cbs())
        if (o.box->isVisibleTo(&list))
            visible << o.text;
    EXPECT_EQ(visible, QStringList({"Berlin", "bern", "Abbey"}));
    EXPECT_EQ(list.selected_options(), QStringList({"Paris"})) << "hidden keeps its tick";
    list.all_cb->click(); // partly checked -> checked: every option, hidden ones too
    EXPECT_EQ(list.selected_options(), QStringList({"Berlin", "bern", "Paris", "Abbey"}));
    list.searchEdit->clear();
    for (const auto &o : list.option_cbs())
        EXPECT_TRUE(o.box->isVisibleTo(&list)) << o.text.toStdString();
}

TEST(ChoiceWidgetTest, WidthIsAtLeast160AndGrowsWithoutLimit)
{
    ChoiceWidget narrow("g", {"x"});
    // The expected width is the search field's hint plus 24, never under 160. Minimum and maximum
    // are equal, so the list has a fixed width.
    const int width = std::max(160, narrow.searchEdit->sizeHint().width() + 24);
    EXPECT_EQ(narrow.minimumWidth(), width);
    EXPECT_EQ(narrow.maximumWidth(), width);
    EXPECT_EQ(narrow.sizeHint(), QSize(width, 300));
    EXPECT_EQ(narrow.minimumSizeHint(), QSize(width, 300));

    const QString longOption(300, QChar('w'));
    ChoiceWidget wide("g", {"x", longOption});
    QCheckBox probe(longOption);
    // A very long option pushes that fixed width past what a plain checkbox with the same text
    // asks for.
    EXPECT_GT(wide.minimumWidth(), probe.sizeHint().width());
    EXPECT_EQ(wide.minimumWidth(), wide.maximumWidth());

    // Lists stand left to right in the order added, and a row wider than
    // the dialog scrolls.
    ChoicesWidget row;
    row.resize(400, 400);
    auto *first = new ChoiceWidget("first", {"x"});
    auto *second = new ChoiceWidget("second", {longOption});
    row.add_choice(first);
    row.add_choice(second);
    row.show();
    // qWait(0) lets pending events run before refresh_layout, and QTRY_VERIFY then waits until the
    // scroll bar gets a range.
    QTest::qWait(0);
    row.refresh_layout();
    EXPECT_LT(first->x(), second->x());
    QTRY_VERIFY(row.scrollArea->horizontalScrollBar()->maximum() > 0);
}

TEST(ChoiceWidgetTest, ChipsFollowTheTicksAndRemoveUnticks)
{
    // The fourth argument turns on the chip footer; the plain list at the end leaves it hidden.
    ChoiceWidget list("genre", {"news", "fiction", "poetry"}, nullptr, true);
    list.resize(200, 400);
    list.show();
    list.option_cb("news")->click();
    list.option_cb("poetry")->click();
    QList<ChoiceChip *> chips;
    // Chips appear only once events are processed, hence QTRY_COMPARE. Their order isn't checked,
    // so the texts are sorted.
    QTRY_COMPARE((chips = list.chipFooter->findChildren<ChoiceChip *>()).size(), 2);
    QStringList texts;
    for (ChoiceChip *chip : chips)
        texts << chip->text();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, QStringList({"news", "poetry"}));

    QSignalSpy untick(list.option_cb("news"), &QCheckBox::stateChanged);
    for (ChoiceChip *chip : chips)
        if (chip->text() == "news")
            chip->removeButton->click();
    // Removing a chip unticks its option through the check box, which emits one stateChanged; the
    // chip then goes away.
    EXPECT_EQ(untick.count(), 1);
    EXPECT_EQ(list.selected_options(), QStringList({"poetry"}));
    QTRY_COMPARE(list.chipFooter->findChildren<ChoiceChip *>().size(), 1);

    ChoiceWidget plain("genre", {"news"});
    EXPECT_TRUE(plain.chipFooter->isHidden());
}

TEST(FlowLayoutTest, WrapsItemsAndKeepsAnOverWideItemOnItsLine)
{
    QWidget host;
    // The geometry below shows the arguments act as a margin of 2, a horizontal gap of 5 and a
    // vertical gap of 3.
    auto *flow = new FlowLayout(&host, 2, 5, 3);
    const auto add = [&](int w, int h) {
        auto *item = new QWidget;
        item->setFixedSize(w, h);
        flow->addWidget(item);
        return item;
    };
    QWidget *a = add(40, 10);
    QWidget *b = add(40, 12);
    QWidget *c = add(200, 10); // wider than the whole rectangle
    QWidget *d = add(30, 10);
    QWidget *hidden = add(30, 30);
    hidden->hide();

    // Inner width 96: a and b share a line (40 + 5 + 40), c starts its own
    // line and overflows, d wraps below it.
    EXPECT_EQ(flow->heightForWidth(100), 2 + 12 + 3 + 10 + 3 + 10 + 2);
    // A line is as tall as its tallest item: b's 12 puts c at 2 + 12 + 3 = 17 and d at 17 + 10 + 3
    // = 30, and b starts at 2 + 40 + 5 = 47.
    flow->setGeometry(QRect(0, 0, 100, 100));
    EXPECT_EQ(a->geometry(), QRect(2, 2, 40, 10));
    EXPECT_EQ(b->geometry(), QRect(47, 2, 40, 12));
    EXPECT_EQ(c->geometry(), QRect(2, 17, 200, 10));
    EXPECT_EQ(d->geometry(), QRect(2, 30, 30, 10));
    // At width 1000 the visible items need 40 + 5 + 40 + 5 + 200 + 5 + 30 = 325. They share one
    // line of height 12, and the hidden item is skipped.
    EXPECT_EQ(flow->heightForWidth(1000), 2 + 12 + 2);

    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->expandingDirections(), Qt::Orientations());
    // A hidden item has no minimum size.
    EXPECT_EQ(flow->minimumSize(), QSize(200 + 4, 12 + 4));
    EXPECT_EQ(flow->sizeHint(), flow->minimumSize());
    // The count includes the hidden item; an index past the end or below zero gives nullptr.
    EXPECT_EQ(flow->count(), 5);
    EXPECT_EQ(flow->itemAt(5), nullptr);
    EXPECT_EQ(flow->takeAt(-1), nullptr);
    EXPECT_EQ(flow->takeAt(5), nullptr);
}

} // namespace
} // namespace lexmera
