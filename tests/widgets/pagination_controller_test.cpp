// Page bar: label and buttons in typical positions, ranges, steps, and the
// page-size binding.
#include "widgets/pagination_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using lexmera::FieldType;
using lexmera::PaginationController;
using lexmera::SettingsClass;

// Each case starts a fresh bar, which must show "0 to 0 of 0 hits" with both buttons off, then
// picks the page size by its combo text, calls set_pagination and steps forward forwardSteps
// times. With 250 hits and 100 per page, steps 0, 1 and 2 give first rows 1, 101 and 201, and a
// third step stays on 201 to 250 because the last page has no next page.
TEST(PaginationController, LabelAndButtonsTable)
{
    struct Case
    {
        int total;
        const char *pageSize;
        int firstRow;
        int forwardSteps;
        const char *label;
        bool previous;
        bool next;
    };
    // Edge rows: an empty result still reads "1 to 0 of 0 hits", a single hit takes the singular
    // "hit", and "All hits" ignores the forward step and disables both buttons.
    const Case cases[] = {
        {250, "100 hits", 1, 0, "1 to 100 of 250 hits", false, true},
        {250, "100 hits", 1, 1, "101 to 200 of 250 hits", true, true},
        {250, "100 hits", 1, 2, "201 to 250 of 250 hits", true, false},
        {250, "100 hits", 1, 3, "201 to 250 of 250 hits", true, false}, // last page: no step
        {100, "100 hits", 1, 0, "1 to 100 of 100 hits", false, false},
        {200, "100 hits", 101, 0, "101 to 200 of 200 hits", true, false},
        {1, "100 hits", 1, 0, "1 to 1 of 1 hit", false, false},
        {0, "100 hits", 1, 0, "1 to 0 of 0 hits", false, false},
        {250, "All hits", 1, 1, "1 to 250 of 250 hits", false, false},
    };
    for (const Case &c : cases) {
        PaginationController bar;
        EXPECT_EQ(bar.hitsLabelText(), "0 to 0 of 0 hits");
        EXPECT_FALSE(bar.previousPageButton->isEnabled());
        EXPECT_FALSE(bar.nextPageButton->isEnabled());
        bar.comboBoxPageSize->setCurrentText(c.pageSize);
        bar.set_pagination(c.firstRow, c.total);
        for (int i = 0; i < c.forwardSteps; ++i)
            bar.showNextPage();
        EXPECT_EQ(bar.hitsLabelText(), c.label) << c.label;
        EXPECT_EQ(bar.previousPageButton->isEnabled(), c.previous) << c.label;
        EXPECT_EQ(bar.nextPageButton->isEnabled(), c.next) << c.label;
    }
}

TEST(PaginationController, RangesAndSteps)
{
    PaginationController bar;
    EXPECT_EQ(bar.comboBoxPageSize->count(), 7);
    EXPECT_EQ(bar.comboBoxPageSize->currentText(), "100 hits");
    EXPECT_EQ(bar.getPageSizeAsInteger(), 100);
    QSignalSpy pages(&bar, &PaginationController::signalPageChanged);

    // First row 201 with 100 per page gives the zero-based range 200 to 300; the end is not
    // clipped to the 250 total.
    bar.set_pagination(201, 250);
    EXPECT_EQ(bar.get_pagination_range(), qMakePair(200, 300));
    bar.showNextPage(); // last page: nothing
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(bar.getCurrentPageRow(), 201);

    bar.comboBoxPageSize->setCurrentText("50 hits");
    bar.set_pagination(31, 250);
    // From row 31 with 50 per page, a step back lands on row 1, not below it, and emits
    // signalPageChanged once.
    bar.showPreviousPage();
    EXPECT_EQ(bar.getCurrentPageRow(), 1);
    EXPECT_EQ(pages.count(), 1);

    // "All hits" reads as size -1 and its range covers every row, so neither step emits a page
    // change.
    bar.comboBoxPageSize->setCurrentText("All hits");
    EXPECT_EQ(bar.getPageSizeAsInteger(), -1);
    bar.set_pagination(1, 250);
    EXPECT_EQ(bar.get_pagination_range(), qMakePair(0, 250));
    bar.showNextPage();
    bar.showPreviousPage();
    EXPECT_EQ(pages.count(), 1);
}

TEST(PaginationController, PageSizeIsBoundToTheToolsSettings)
{
    SettingsClass prefs("Preferences");
    prefs.declare("comboBoxPageSize", FieldType::Text, "20 hits");
    // The stored "20 hits" is not a combo entry, so the combo stays on its first entry, "All
    // hits", while the field keeps its text.
    PaginationController bar(&prefs);
    // An entry the choice lacks leaves it on its first entry; the field keeps it.
    EXPECT_EQ(bar.comboBoxPageSize->currentText(), "All hits");
    EXPECT_EQ(prefs.get("comboBoxPageSize"), "20 hits");

    bar.set_pagination(1, 250);
    QSignalSpy changed(&bar, &PaginationController::valueChanged);
    bar.comboBoxPageSize->setCurrentText("10 hits");
    EXPECT_EQ(prefs.get("comboBoxPageSize"), "10 hits");
    ASSERT_EQ(changed.count(), 1);
    // The position stays; the buttons follow the new size.
    EXPECT_EQ(bar.getCurrentPageRow(), 1);
    EXPECT_TRUE(bar.nextPageButton->isEnabled());

    // Setting the field does not move the combo; setupInterface reloads it from the field and
    // resets the label, without emitting valueChanged.
    prefs.set("comboBoxPageSize", "500 hits");
    bar.setupInterface();
    EXPECT_EQ(bar.comboBoxPageSize->currentText(), "500 hits");
    EXPECT_EQ(bar.hitsLabelText(), "0 to 0 of 0 hits");
    EXPECT_EQ(changed.count(), 1);
}
