// The KWIC search bar: sort presets and levels, the singleton switch, the
// search history, the Full Regex cascade and the Advanced Search dialog's
// options carried in and out.
#include "search/ui/advanced_search_settings.h"
#include "search/ui/dialog_adv_search.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "widgets/term_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::kwic;

namespace {

// Looks up a descendant widget by object name; a missing widget records a non-fatal failure naming
// it but still returns null, so the caller's next call on it would crash rather than skip. The
// type defaults to QComboBox because most lookups here are combo boxes.
template <class T = QComboBox> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class KwicControllerTest : public ::testing::Test
{
protected:
    // Both the KWIC module settings and the Advanced Search dialog settings are reset, because the
    // controller and the dialog read and write these shared records. TearDown repeats the reset so
    // values stored by one test never reach the next.
    void SetUp() override
    {
        kwic_settings::module().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
    }
    void TearDown() override { SetUp(); }

    // Reads the visible texts of the three sort-level boxes, in level order, so tests can compare
    // them with recordLevels(), which reads the same three keys from the settings record.
    static QStringList levels(Controller &c)
    {
        return {child(&c, "comboBoxSort1")->currentText(),
                child(&c, "comboBoxSort2")->currentText(),
                child(&c, "comboBoxSort3")->currentText()};
    }
    static QStringList recordLevels()
    {
        const SettingsClass &r = kwic_settings::Controllers();
        return {r.toString("comboBoxSort1"), r.toString("comboBoxSort2"),
                r.toString("comboBoxSort3")};
    }
};

} // namespace

// Defaults are 1R, 2R, 3R. A preset writes its levels to the boxes and the record. Levels matching
// no preset show "Custom". Levels matching "Sort to left" select that preset again, and that
// change is reported.
TEST_F(KwicControllerTest, PresetsSetLevelsAndLevelsDerivePresets)
{
    Controller c;
    EXPECT_EQ(levels(c), (QStringList{"1R", "2R", "3R"}));
    // The random-set-size box is filled with eight entries, and the last one is the largest.
    EXPECT_EQ(child(&c, "comboBoxRandomSetSize")->count(), 8);
    EXPECT_EQ(child(&c, "comboBoxRandomSetSize")->itemText(7), QString("10000 random hits"));

    // Each valueChanged emission carries the changed widget as its first argument; the loop below
    // searches these for the preset box.
    QSignalSpy changes(&c, &SearchBar::valueChanged);
    child(&c, "comboBoxSortOption")->setCurrentText("Sort center to left");
    EXPECT_EQ(levels(c), (QStringList{"C", "1L", "2L"}));
    EXPECT_EQ(recordLevels(), levels(c));
    EXPECT_EQ(child(&c, "comboBoxSortOption")->currentText(), QString("Sort center to left"));

    // The levels become C, 1L, 3L, which no preset holds.
    child(&c, "comboBoxSort3")->setCurrentText("3L");
    EXPECT_EQ(child(&c, "comboBoxSortOption")->currentText(), QString("Custom"));
    child(&c, "comboBoxSort3")->setCurrentText("2L"); // the centre presets are never derived
    EXPECT_EQ(child(&c, "comboBoxSortOption")->currentText(), QString("Custom"));

    // Only emissions from the three level edits below should be counted. The levels 1L, 2L, 3L
    // equal the "Sort to left" preset, and deriving that preset must itself be reported.
    changes.clear();
    child(&c, "comboBoxSort1")->setCurrentText("1L");
    child(&c, "comboBoxSort2")->setCurrentText("2L");
    child(&c, "comboBoxSort3")->setCurrentText("3L");
    EXPECT_EQ(child(&c, "comboBoxSortOption")->currentText(), QString("Sort to left"));
    bool presetReported = false;
    for (const auto &args : changes)
        presetReported |= args[0].value<QWidget *>() == child(&c, "comboBoxSortOption");
    EXPECT_TRUE(presetReported);

    // "No sort" disables the level boxes but keeps their values. Going back to "Custom" re-enables
    // them with the same three values.
    child(&c, "comboBoxSortOption")->setCurrentText("No sort");
    EXPECT_FALSE(child(&c, "comboBoxSort1")->isEnabled());
    EXPECT_EQ(levels(c), (QStringList{"1L", "2L", "3L"}));
    child(&c, "comboBoxSortOption")->setCurrentText("Custom");
    EXPECT_TRUE(child(&c, "comboBoxSort1")->isEnabled());
    EXPECT_EQ(levels(c), (QStringList{"1L", "2L", "3L"}));
}

// The singleton box greys out under "Order by value" but keeps its tick, so returning to "Order by
// freq" restores it as the user left it.
TEST_F(KwicControllerTest, SingletonSwitchFollowsSortStyleAndKeepsItsValue)
{
    Controller c;
    child<QCheckBox>(&c, "checkboxGroupKPFSingletons")->setChecked(true);
    child(&c, "comboBoxSortStyle")->setCurrentText("Order by value");
    EXPECT_FALSE(child<QCheckBox>(&c, "checkboxGroupKPFSingletons")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&c, "checkboxGroupKPFSingletons")->isChecked());
    child(&c, "comboBoxSortStyle")->setCurrentText("Order by freq");
    EXPECT_TRUE(child<QCheckBox>(&c, "checkboxGroupKPFSingletons")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&c, "checkboxCollapseKPFGroups")->isEnabled());
}

// Each Return press starts a search and adds the term to the history. Duplicates are kept, so two
// presses leave two "walk" items. The Start button starts a search without adding one, making
// three starts. clear_search empties only the edit text.
TEST_F(KwicControllerTest, EnterAddsHistoryStartDoesNotAndClearKeepsIt)
{
    Controller c;
    QSignalSpy starts(&c, &SearchBarFrame::signalStart);
    c.comboBoxSearchTerm->setEditText("walk");
    QTest::keyClick(c.comboBoxSearchTerm, Qt::Key_Return);
    QTest::keyClick(c.comboBoxSearchTerm, Qt::Key_Return);
    c.pushButtonStart->click();
    EXPECT_EQ(starts.count(), 3);
    ASSERT_EQ(c.comboBoxSearchTerm->count(), 2);
    EXPECT_EQ(c.comboBoxSearchTerm->itemText(0), QString("walk"));
    EXPECT_EQ(c.comboBoxSearchTerm->itemText(1), QString("walk"));
    EXPECT_EQ(kwic_settings::Controllers().toString("comboBoxSearchTerm"), QString("walk"));
    c.clear_search();
    EXPECT_EQ(c.comboBoxSearchTerm->currentText(), QString());
    EXPECT_EQ(c.comboBoxSearchTerm->count(), 2);
}

TEST_F(KwicControllerTest, FullRegexCascadeAndAvailability)
{
    Controller c;
    // With signals blocked, ticking the box skips its toggled handler, so no dialog opens.
    c.checkBoxAdvSearch->blockSignals(true); // no dialog for this test
    c.checkBoxAdvSearch->setChecked(true);
    c.checkBoxAdvSearch->blockSignals(false);
    // With list search on in the dialog record, applying the Advanced Search state disables the
    // bar's term box, since terms then come from the dialog's list.
    dialog_adv_search_settings::Controllers().set("groupBoxListSearch", true);
    c.toggleAdvancedSearch(false);
    EXPECT_FALSE(c.comboBoxSearchTerm->isEnabled());

    QStringList reported;
    // Collects the object name of every reported widget, so each box changed by the cascade can be
    // checked below.
    QObject::connect(&c, &SearchBar::valueChanged,
                     [&](QWidget *w) { reported << w->objectName(); });
    // Full Regex ticks and locks Regex, and unticks and locks Words and Advanced Search. Unticking
    // Advanced Search re-enables the term box. All four changes are reported, and the unticked
    // Words is written to the record.
    c.checkBoxFullRegex->setChecked(true);
    EXPECT_TRUE(c.checkBoxRegex->isChecked());
    EXPECT_FALSE(c.checkBoxRegex->isEnabled());
    EXPECT_FALSE(c.checkBoxWords->isChecked());
    EXPECT_FALSE(c.checkBoxWords->isEnabled());
    EXPECT_FALSE(c.checkBoxAdvSearch->isChecked());
    EXPECT_FALSE(c.checkBoxAdvSearch->isEnabled());
    EXPECT_TRUE(c.comboBoxSearchTerm->isEnabled());
    for (const char *name :
         {"checkBoxFullRegex", "checkBoxRegex", "checkBoxWords", "checkBoxAdvSearch"})
        EXPECT_TRUE(reported.contains(name)) << name;
    EXPECT_FALSE(kwic_settings::Controllers().toBool("checkBoxWords"));

    // Off: Regex stays ticked, so Words stays disabled.
    c.checkBoxFullRegex->setChecked(false);
    // Regex stays as Full Regex left it, now editable; Words follows Regex and not Full Regex.
    EXPECT_TRUE(c.checkBoxRegex->isEnabled());
    EXPECT_TRUE(c.checkBoxRegex->isChecked());
    EXPECT_FALSE(c.checkBoxWords->isEnabled());

    // A corpus without full text: unticked, disabled, the reason as tip,
    // nothing reported.
    c.checkBoxFullRegex->setChecked(true);
    reported.clear();
    // Unavailability unticks and disables the box, sets the reason as its tooltip and stores
    // false, without emitting valueChanged for the box.
    c.set_full_regex_available(false, "No full text stored.");
    EXPECT_FALSE(c.checkBoxFullRegex->isChecked());
    EXPECT_FALSE(c.checkBoxFullRegex->isEnabled());
    EXPECT_EQ(c.checkBoxFullRegex->toolTip(), QString("No full text stored."));
    EXPECT_FALSE(kwic_settings::Controllers().toBool("checkBoxFullRegex"));
    EXPECT_FALSE(reported.contains("checkBoxFullRegex"));
}

// The body runs twice, ending with the dialog's list group on and then off. This checks what Apply
// carries back to the bar in each state.
TEST_F(KwicControllerTest, AdvancedSearchCarriesOptionsInAndOut)
{
    for (const bool listGroup : {true, false}) {
        // The fixture resets the settings only once per test, so each pass resets them again
        // itself.
        SetUp();
        Controller c;
        // The dialog is fetched before ticking, because the tick below is what shows it.
        QWidget *dialog = c.advancedSearchDialog();
        c.checkBoxCase->setChecked(true);
        c.comboBoxSearchTerm->setEditText("typed");
        c.checkBoxAdvSearch->setChecked(true); // opens the dialog
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_TRUE(
            child<QCheckBox>(dialog, "checkBoxCase")->isChecked()); // the bar's options came in
        // The context group starts unticked, so its Words option is disabled.
        EXPECT_FALSE(child<QCheckBox>(dialog, "checkBoxContextWords")->isEnabled());

        // "  zeta  " added with Return is stored trimmed. "alpha" added twice with the button is
        // stored once. The stored list comes out sorted as alpha, zeta, and the line edit keeps
        // "alpha" after the button adds it.
        child<QGroupBox>(dialog, "groupBoxListSearch")->setChecked(true);
        child<QGroupBox>(dialog, "groupBoxContextSearch")->setChecked(true);
        child<QCheckBox>(dialog, "checkBoxRegex")->setChecked(true);
        child<QLineEdit>(dialog, "lineEditAddSearchItem")->setText("  zeta  ");
        QTest::keyClick(child<QLineEdit>(dialog, "lineEditAddSearchItem"), Qt::Key_Return);
        child<QLineEdit>(dialog, "lineEditAddSearchItem")->setText("alpha");
        child<QPushButton>(dialog, "pushButtonAddSearchItem")->click();
        child<QPushButton>(dialog, "pushButtonAddSearchItem")->click();
        EXPECT_EQ(dialog_adv_search_settings::Controllers().toStringList("listWidgetSearchTerms"),
                  (QStringList{"alpha", "zeta"}));
        EXPECT_EQ(child<QLineEdit>(dialog, "lineEditAddSearchItem")->text(), QString("alpha"));
        // Choosing AND stores true for AND and false for OR. InContext reads true because the
        // context group was ticked above.
        child<QRadioButton>(dialog, "radioButtonAND")->setChecked(true);
        EXPECT_TRUE(dialog_adv_search_settings::Controllers().toBool("radioButtonAND"));
        EXPECT_FALSE(dialog_adv_search_settings::Controllers().toBool("radioButtonOR"));
        EXPECT_TRUE(dialog_adv_search_settings::Controllers().toBool("radioButtonInContext"));
        // The default of -1 makes a missing key fail the check instead of passing as 0.
        child<QSpinBox>(dialog, "spinBoxSpanFrom")->setValue(0);
        EXPECT_EQ(dialog_adv_search_settings::Controllers().toInt("spinBoxSpanFrom", -1), 0);
        // A group switched off greys out its controls; the record follows clicks.
        QTest::mouseClick(child<QGroupBox>(dialog, "groupBoxListSearch"), Qt::LeftButton,
                          Qt::NoModifier, QPoint(12, 8));
        // After the click, the list group is ticked again only in the listGroup pass. The record
        // is then set to match, and the item editor's enabled state must follow it.
        if (listGroup)
            child<QGroupBox>(dialog, "groupBoxListSearch")->setChecked(true);
        dialog_adv_search_settings::Controllers().set("groupBoxListSearch", listGroup);
        EXPECT_EQ(child<QLineEdit>(dialog, "lineEditAddSearchItem")->isEnabled(), listGroup);

        // Apply hides the dialog. The dialog's Regex reaches the bar and its record only when list
        // search is on, and list search disables the term box. The term typed before opening stays
        // the first history item.
        c.advancedSearchDialog()->applyButton()->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(c.checkBoxRegex->isChecked(), listGroup);
        EXPECT_EQ(kwic_settings::Controllers().toBool("checkBoxRegex"), listGroup);
        EXPECT_EQ(c.comboBoxSearchTerm->isEnabled(), !listGroup);
        EXPECT_EQ(c.comboBoxSearchTerm->itemText(0), QString("typed"));
    }
}
