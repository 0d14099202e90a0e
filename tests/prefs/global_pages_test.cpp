// The Colors, Files, Fonts, Language Direction, Restore, Searches,
// Statistics and Tags pages: what they show with the defaults, that a change
// is in Global at once, Reset to the values of the page's filling, and the
// key of Apply. Also the frame of the two dialogs and the file types offered
// again in a later Global Settings dialog.
#include "prefs/dialog_global_settings.h"
#include "prefs/dialog_tool_settings.h"
#include "prefs/global_pref_colors.h"
#include "prefs/global_pref_direction.h"
#include "prefs/global_pref_files.h"
#include "prefs/global_pref_fonts.h"
#include "prefs/global_pref_restore.h"
#include "prefs/global_pref_searches.h"
#include "prefs/global_pref_statistics.h"
#include "prefs/global_pref_tags.h"

#include "../manager/ui/user_answers.h"
#include "base/global.h"
#include "widgets/checkable_list.h"
#include "widgets/web_grip_splitter.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Pages write to Global as soon as a value changes, so every test starts from the defaults.
class GlobalPagesTest : public ::testing::Test
{
protected:
    void SetUp() override { Global::resetToDefaults(); }
};

QStringList checkedTypes(const FileSettings &page)
{
    QStringList out;
    // Gives the texts of the checked rows in list order, the order in which the page writes
    // validExtensions.
    for (int row : page.listWidgetCheckable->getCheckedRows())
        out << page.listWidgetCheckable->item(row)->text();
    return out;
}

QStringList offeredTypes(const FileSettings &page)
{
    QStringList out;
    for (int i = 0; i < page.listWidgetCheckable->count(); ++i)
        out << page.listWidgetCheckable->item(i)->text();
    return out;
}

// Checks or unchecks the single row whose text is exactly type; when the row is missing or
// doubled, the ASSERT ends only this helper.
void setTypeChecked(FileSettings &page, const QString &type, bool on)
{
    const auto items = page.listWidgetCheckable->findItems(type, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << type.toStdString();
    items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The font of the sample's text (every character has the same format).
QFont sampleFont(const FontSettings &page)
{
    // The cursor is moved to the end so that charFormat gives the format of the last character,
    // which stands for all of them.
    QTextCursor cursor(page.textEditFontExample->document());
    cursor.movePosition(QTextCursor::End);
    return cursor.charFormat().font();
}

TEST_F(GlobalPagesTest, EveryPageSendsItsKeyOnApply)
{
    // Each entry pairs the key a page must send with a factory that builds the page fresh, so no
    // page sees another page's changes.
    const QList<QPair<QString, std::function<SettingsPage *()>>> pages = {
        {"colors", [] { return new ColorSettings; }},
        {"files", [] { return new FileSettings; }},
        {"fonts", [] { return new FontSettings; }},
        {"direction", [] { return new DirectionSettings; }},
        {"restore", [] { return new RestoreSettings; }},
        {"searches", [] { return new SearchSettings; }},
        {"statistics", [] { return new StatSettings; }},
        {"tags", [] { return new TagSettings; }},
    };
    for (const auto &entry : pages) {
        // The page is deleted at the end of its iteration.
        std::unique_ptr<SettingsPage> page(entry.second());
        QSignalSpy applied(page.get(), &SettingsPage::updateSettings);
        page->applyButton()->click();
        ASSERT_EQ(applied.count(), 1) << entry.first.toStdString();
        EXPECT_EQ(applied[0][0].toString(), entry.first);
    }
}

TEST_F(GlobalPagesTest, ColorsEditCancelAndReset)
{
    ColorSettings page;
    // The defaults as the labels show them; the action widget colour keeps its upper-case digits.
    EXPECT_EQ(page.labelMainColor->styleSheet(), "background-color: #3773ff");
    EXPECT_EQ(page.labelActionWidgetColor->styleSheet(), "background-color: #6A76F4");

    UserAnswers answers;
    QColor offered;
    answers.onDialog = [&](QDialog *d) {
        auto *colors = qobject_cast<QColorDialog *>(d);
        ASSERT_NE(colors, nullptr);
        // The dialog opens on the colour currently stored; the test records it and then chooses
        // another.
        offered = colors->currentColor();
        colors->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        colors->accept();
    };
    page.pushButtonMainColor->click();
    EXPECT_EQ(offered, QColor("#3773ff"));
    // An accepted colour is stored and shown in lower-case hex.
    EXPECT_EQ(Global::Colors().toString("labelMainColor"), "#abcdef");
    EXPECT_EQ(page.labelMainColor->styleSheet(), "background-color: #abcdef");

    // Cancel keeps the colour, in lower-case digits.
    Global::Colors().set("labelMainColor", "#ABCDEF");
    // A rejected dialog changes only the letter case: the upper-case value stored just before is
    // written back in lower case.
    answers.onDialog = [](QDialog *d) { d->reject(); };
    page.pushButtonMainColor->click();
    EXPECT_EQ(Global::Colors().toString("labelMainColor"), "#abcdef");
    EXPECT_EQ(page.labelMainColor->styleSheet(), "background-color: #abcdef");

    // This value is changed in Global only after the page was filled, yet Reset still returns the
    // label and Global to the value from the filling.
    Global::Colors().set("labelActionWidgetColor", "#000000");
    page.pushButtonReset->click();
    EXPECT_EQ(Global::Colors().toString("labelMainColor"), "#3773ff");
    EXPECT_EQ(page.labelMainColor->styleSheet(), "background-color: #3773ff");
    EXPECT_EQ(page.labelActionWidgetColor->styleSheet(), "background-color: #6A76F4");
}

TEST_F(GlobalPagesTest, DirectionAndRestorePairsChangeTogether)
{
    DirectionSettings direction;
    EXPECT_TRUE(direction.radioButtonLTR->isChecked());
    EXPECT_FALSE(direction.checkBoxArabic->isChecked());
    // Clicking one radio button of a pair writes both keys, one true and one false.
    direction.radioButtonRTL->click();
    EXPECT_TRUE(Global::Direction().toBool("radioButtonRTL"));
    EXPECT_FALSE(Global::Direction().toBool("radioButtonLTR"));
    direction.checkBoxArabic->click();
    EXPECT_TRUE(Global::Direction().toBool("checkBoxArabic"));
    // Reset restores both the stored pair and the buttons.
    direction.pushButtonReset->click();
    EXPECT_TRUE(Global::Direction().toBool("radioButtonLTR"));
    EXPECT_FALSE(Global::Direction().toBool("radioButtonRTL"));
    EXPECT_FALSE(Global::Direction().toBool("checkBoxArabic"));
    EXPECT_TRUE(direction.radioButtonLTR->isChecked());
    EXPECT_FALSE(direction.checkBoxArabic->isChecked());

    RestoreSettings restore;
    // Restore starts on No, and its pair behaves like the direction pair.
    EXPECT_TRUE(restore.radioButtonRestoreNo->isChecked());
    restore.radioButtonRestoreYes->click();
    EXPECT_TRUE(Global::Restore().toBool("radioButtonRestoreYes"));
    EXPECT_FALSE(Global::Restore().toBool("radioButtonRestoreNo"));
    restore.pushButtonReset->click();
    EXPECT_FALSE(Global::Restore().toBool("radioButtonRestoreYes"));
    EXPECT_TRUE(Global::Restore().toBool("radioButtonRestoreNo"));
    EXPECT_TRUE(restore.radioButtonRestoreNo->isChecked());
}

TEST_F(GlobalPagesTest, SearchesShowTheStoredCharactersReadOnly)
{
    // The stored Or text replaces the default before the page is built, which shows that the page
    // displays what is stored.
    Global::Wildcards().set("lineEditOr", "OR");
    SearchSettings page;
    const QList<QPair<QString, QString>> fields = {
        {"lineEditAnyOneChar", "?"},   {"lineEditZeroMoreChars", "*"},
        {"lineEditOneMoreChars", "+"}, {"lineEditAlternatives", "[abc,def]"},
        {"lineEditOr", "OR"},          {"lineEditEscape", "\\"},
        {"lineEditHeadword", "{ }"},
    };
    for (const auto &field : fields) {
        // Each field is found by its object name, which is also its Global key.
        auto *edit = page.findChild<QLineEdit *>(field.first);
        ASSERT_NE(edit, nullptr) << field.first.toStdString();
        EXPECT_EQ(edit->text(), field.second);
        EXPECT_TRUE(edit->isReadOnly());
        // Each field is read-only and centred; Reset is hidden because nothing on the page can be
        // edited.
        EXPECT_EQ(edit->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }
    EXPECT_TRUE(page.pushButtonReset->isHidden());
}

TEST_F(GlobalPagesTest, StatisticsRangesSeparatorsAndReset)
{
    // The page is built under US English, so its spin box shows group separators. The default
    // locale goes back to C right after, and the spin box keeps the locale it was built with.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    StatSettings page;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(page.spinBoxNormFreq->text(), "1,000,000");
    EXPECT_EQ(page.spinBoxFloatPrecision->value(), 3);
    EXPECT_EQ(page.spinBoxNormFreq->minimum(), 100);
    EXPECT_EQ(page.spinBoxNormFreq->maximum(), 10000000);
    EXPECT_EQ(page.spinBoxNormFreq->singleStep(), 100);
    EXPECT_EQ(page.spinBoxFloatPrecision->minimum(), 0);
    EXPECT_EQ(page.spinBoxFloatPrecision->maximum(), 7);

    // 20,000,000 is above the maximum, so the spin box clamps it to 10,000,000, and that clamped
    // value is what gets stored.
    page.spinBoxNormFreq->setValue(20000000);
    page.spinBoxFloatPrecision->setValue(5);
    EXPECT_EQ(Global::Statistics().toInt("spinBoxNormFreq"), 10000000);
    EXPECT_EQ(Global::Statistics().toInt("spinBoxFloatPrecision"), 5);
    // Reset returns both values to those the page was filled with, which here are the defaults.
    page.pushButtonReset->click();
    EXPECT_EQ(Global::Statistics().toInt("spinBoxNormFreq"), 1000000);
    EXPECT_EQ(Global::Statistics().toInt("spinBoxFloatPrecision"), 3);
    EXPECT_EQ(page.spinBoxNormFreq->value(), 1000000);
}

TEST_F(GlobalPagesTest, ListTypeDisplayForms)
{
    // Each part between + gets a capital first letter and the rest in lower case, except pos,
    // which becomes POS. In TYPE[lc] the letter after the bracket is capitalised too, é becomes É
    // by Unicode case mapping, and an empty form stays empty.
    const QList<QPair<QString, QString>> forms = {
        {"type", "Type"},
        {"type+pos", "Type+POS"},
        {"type+headword", "Type+Headword"},
        {"type+pos+headword", "Type+POS+Headword"},
        {"pos", "POS"},
        {"headword+pos", "Headword+POS"},
        {"TYPE[lc]", "Type[Lc]"},
        {QString::fromUtf8("\u00e9tat+pos"), QString::fromUtf8("\u00c9tat+POS")},
        {"", ""},
    };
    for (const auto &form : forms)
        EXPECT_EQ(listTypeDisplayForm(form.first), form.second) << form.first.toStdString();
}

TEST_F(GlobalPagesTest, TagsOfferTheTargetsListTypes)
{
    // The target's list types are put in Global before the page is filled.
    Global::Tags().set("comboBoxListTypes", QStringList{"type", "type+pos", "pos"});
    TagSettings page;
    QSignalSpy passed(&page, &TagSettings::changeTagDisplay);
    // The box stays empty until setupInterface runs; the dialog normally calls it.
    page.setupInterface(); // the dialog fills the page
    QStringList items;
    for (int i = 0; i < page.comboBoxListType->count(); ++i)
        items << page.comboBoxListType->itemText(i);
    EXPECT_EQ(items, (QStringList{"Type", "Type+POS", "POS"}));
    // Filling selects the first item and stores its display text.
    EXPECT_EQ(Global::Tags().toString("comboBoxListType"), "Type");

    page.comboBoxListType->setCurrentText("POS");
    EXPECT_EQ(Global::Tags().toString("comboBoxListType"), "POS");
    // The button passes the text chosen in the box.
    page.pushButtonChangeTagDisplay->click();
    ASSERT_EQ(passed.count(), 1);
    EXPECT_EQ(passed[0][0].toString(), "POS");

    // Reset returns to the filled choice, Type, and keeps all three items.
    page.pushButtonReset->click();
    EXPECT_EQ(page.comboBoxListType->currentText(), "Type");
    EXPECT_EQ(Global::Tags().toString("comboBoxListType"), "Type");
    EXPECT_EQ(page.comboBoxListType->count(), 3);

    // A stored choice the target lacks stays stored while the box shows its
    // first item.
    Global::Tags().set("comboBoxListType", "Headword");
    // Filling again with a stored choice the target lacks shows the first item but leaves the
    // stored value alone.
    page.setupInterface();
    EXPECT_EQ(page.comboBoxListType->currentText(), "Type");
    EXPECT_EQ(Global::Tags().toString("comboBoxListType"), "Headword");
}

TEST_F(GlobalPagesTest, TagsWithoutATargetPassAnEmptyText)
{
    GlobalSettings dialog;
    QSignalSpy passed(&dialog, &GlobalSettings::changeTagDisplay);
    QSignalSpy closed(&dialog, &SettingsDialog::signalCloseDialog);
    // The page is reached by its title. No target supplied list types, so its box is empty.
    auto *page = static_cast<TagSettings *>(dialog.page("Tags"));
    EXPECT_EQ(page->comboBoxListType->count(), 0);
    page->pushButtonChangeTagDisplay->click();
    ASSERT_EQ(passed.count(), 1);
    // With nothing to choose, the button passes an empty text, stores an empty text and keeps the
    // dialog open.
    EXPECT_EQ(passed[0][0].toString(), "");
    EXPECT_EQ(Global::Tags().toString("comboBoxListType"), "");
    EXPECT_EQ(closed.count(), 0);

    // Apply closes without passing the list type.
    page->applyButton()->click();
    // Apply here emits signalCloseDialog once and no further changeTagDisplay.
    EXPECT_EQ(passed.count(), 1);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(GlobalPagesTest, FilesTypesPathsAndEncodingErrors)
{
    FileSettings page;
    // The twelve default types in the order the page offers them, all checked by default.
    const QStringList defaults = {".txt", ".pdf", ".doc", ".docx", ".html", ".xhtml",
                                  ".xml", ".srt", ".sub", ".tsv",  ".csv",  ".epub"};
    EXPECT_EQ(offeredTypes(page), defaults);
    EXPECT_EQ(checkedTypes(page), defaults);
    EXPECT_TRUE(page.radioButtonNameOnly->isChecked());
    EXPECT_TRUE(page.radioButtonShowEncodingErrors->isChecked());

    setTypeChecked(page, ".pdf", false);
    QStringList withoutPdf = defaults;
    withoutPdf.removeOne(".pdf");
    // Unchecking writes the list at once, in offered order and without .pdf.
    EXPECT_EQ(Global::Files().toStringList("validExtensions"), withoutPdf);
    setTypeChecked(page, ".pdf", true);
    // Checking again puts .pdf back in its offered place, not at the end.
    EXPECT_EQ(Global::Files().toStringList("validExtensions"), defaults);

    page.radioButtonFullPath->click();
    page.radioButtonIgnoreEncodingErrors->click();
    EXPECT_TRUE(Global::Files().toBool("radioButtonFullPath"));
    EXPECT_FALSE(Global::Files().toBool("radioButtonNameOnly"));
    EXPECT_TRUE(Global::Files().toBool("radioButtonIgnoreEncodingErrors"));
    EXPECT_FALSE(Global::Files().toBool("radioButtonShowEncodingErrors"));
    // The radio pairs are stored as pairs and leave the type list untouched.
    EXPECT_EQ(Global::Files().toStringList("validExtensions"), defaults);

    for (const QString &type : defaults)
        setTypeChecked(page, type, false);
    // Unchecking every type stores an empty list.
    EXPECT_TRUE(Global::Files().toStringList("validExtensions").isEmpty());

    // Reset restores the types and both radio pairs to the filling.
    page.pushButtonReset->click();
    EXPECT_EQ(Global::Files().toStringList("validExtensions"), defaults);
    EXPECT_EQ(checkedTypes(page), defaults);
    EXPECT_TRUE(page.radioButtonNameOnly->isChecked());
    EXPECT_TRUE(Global::Files().toBool("radioButtonNameOnly"));
    EXPECT_TRUE(Global::Files().toBool("radioButtonShowEncodingErrors"));
}

TEST_F(GlobalPagesTest, ATypeSwitchedOffIsOfferedAgainInTheNextDialog)
{
    // .md is not among the defaults.
    Global::Files().set("validExtensions", QStringList{".txt", ".md", ".pdf"});
    {
        GlobalSettings dialog;
        auto &page = *static_cast<FileSettings *>(dialog.page("Files"));
        // The defaults are offered first and a stored type they lack is added after them, giving
        // 13 rows ending in .md.
        EXPECT_EQ(offeredTypes(page).size(), 13);
        EXPECT_EQ(offeredTypes(page).last(), ".md");
        // The checked types come in offered order, .pdf before .md, not in the order they were
        // stored.
        EXPECT_EQ(checkedTypes(page), (QStringList{".txt", ".pdf", ".md"}));
        setTypeChecked(page, ".pdf", false);
        // Unchecking was saved at once, so rejecting the dialog does not undo it.
        dialog.reject();
    }
    EXPECT_EQ(Global::Files().toStringList("validExtensions"), (QStringList{".txt", ".md"}));
    GlobalSettings next;
    // .pdf is still offered as a default even though it is no longer stored.
    auto &page = *static_cast<FileSettings *>(next.page("Files"));
    EXPECT_EQ(checkedTypes(page), (QStringList{".txt", ".md"}));
    setTypeChecked(page, ".pdf", true);
    // Checking it again stores the types in offered order.
    EXPECT_EQ(Global::Files().toStringList("validExtensions"),
              (QStringList{".txt", ".pdf", ".md"}));
}

TEST_F(GlobalPagesTest, FontsSampleFollowsTheChoicesAndResetRestoresThem)
{
    // The first family a font combo box offers is used, so the stored family surely exists on this
    // system.
    const QString family = QFontComboBox().itemText(0);
    ASSERT_FALSE(family.isEmpty());
    Global::Fonts().set("comboBoxFontType", family);
    FontSettings page;
    EXPECT_EQ(page.comboBoxFontType->currentText(), family);
    // The other fields show their defaults: size 11, bold off and the sample sentence.
    EXPECT_EQ(page.comboBoxFontSize->currentText(), "11");
    EXPECT_FALSE(page.checkBoxFontBold->isChecked());
    EXPECT_EQ(page.textEditFontExample->toPlainText(), "The cat sat on the mat.");
    EXPECT_EQ(sampleFont(page).pointSize(), 11);
    EXPECT_EQ(sampleFont(page).family(), family);

    page.comboBoxFontSize->setCurrentText("16");
    page.checkBoxFontBold->click();
    // The size is stored as the text chosen in the box.
    EXPECT_EQ(Global::Fonts().get("comboBoxFontSize").toString(), "16");
    EXPECT_TRUE(Global::Fonts().toBool("checkBoxFontBold"));
    EXPECT_EQ(sampleFont(page).pointSize(), 16);
    // The sample takes the new size and weight at once.
    EXPECT_EQ(sampleFont(page).weight(), QFont::Bold);
    page.textEditFontExample->setPlainText("Another sample");
    // Editing the sample text stores it too.
    EXPECT_EQ(Global::Fonts().toString("textEditFontExample"), "Another sample");
    // Runs only when the system offers a second family.
    if (page.comboBoxFontType->count() > 1) {
        page.comboBoxFontType->setCurrentIndex(1);
        EXPECT_EQ(Global::Fonts().toString("comboBoxFontType"), page.comboBoxFontType->itemText(1));
        EXPECT_EQ(sampleFont(page).family(), page.comboBoxFontType->itemText(1));
    }

    // Reset restores family, size, weight and sample text, both in Global and on the page.
    page.pushButtonReset->click();
    EXPECT_EQ(Global::Fonts().toString("comboBoxFontType"), family);
    EXPECT_EQ(Global::Fonts().toInt("comboBoxFontSize"), 11);
    EXPECT_FALSE(Global::Fonts().toBool("checkBoxFontBold"));
    EXPECT_EQ(Global::Fonts().toString("textEditFontExample"), "The cat sat on the mat.");
    EXPECT_EQ(page.textEditFontExample->toPlainText(), "The cat sat on the mat.");
    EXPECT_EQ(sampleFont(page).pointSize(), 11);
    EXPECT_EQ(sampleFont(page).weight(), QFont::Normal);
    EXPECT_EQ(page.comboBoxFontType->currentText(), family);
}

TEST_F(GlobalPagesTest, AFamilyTheSystemLacksStaysStored)
{
    // Stores a family the system lacks and a size that is not in the size list.
    Global::Fonts().set("comboBoxFontType", "No Such Family Lexmera");
    Global::Fonts().set("comboBoxFontSize", 15); // not in the size list
    FontSettings page;
    // The family box still shows the stored name.
    EXPECT_EQ(page.comboBoxFontType->currentText(), "No Such Family Lexmera");
    // The size box selects nothing while the sample uses 15 points.
    EXPECT_EQ(page.comboBoxFontSize->currentIndex(), -1);
    EXPECT_EQ(sampleFont(page).pointSize(), 15);
    page.checkBoxFontBold->click();
    // A change to another field does not overwrite the family or the size with what the boxes
    // hold.
    EXPECT_EQ(Global::Fonts().toString("comboBoxFontType"), "No Such Family Lexmera");
    EXPECT_EQ(Global::Fonts().toInt("comboBoxFontSize"), 15);
}

TEST_F(GlobalPagesTest, DialogFrame)
{
    GlobalSettings global;
    ToolSettings tools;
    // Both dialogs must share the same frame.
    for (SettingsDialog *dialog :
         {static_cast<SettingsDialog *>(&global), static_cast<SettingsDialog *>(&tools)}) {
        EXPECT_FALSE(dialog->windowIcon().isNull());
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
        // The splitter's handle is 16 pixels wide and neither pane can be collapsed.
        EXPECT_EQ(dialog->splitter->handleWidth(), 16);
        EXPECT_FALSE(dialog->splitter->childrenCollapsible());
        EXPECT_EQ(dialog->listWidget->minimumWidth(), 150);
        EXPECT_EQ(dialog->size(), QSize(800, 600));
        // The Apply button of the page shown has the focus.
        dialog->show();
        // The dialog is shown and made active so focus can settle; the wait then allows up to 2 s
        // for the shown page's Apply button to get it.
        QApplication::setActiveWindow(dialog);
        auto *page = static_cast<SettingsPage *>(dialog->stackedWidget->currentWidget());
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->applyButton()->hasFocus(); }, 2000));
        const QList<int> sizes = dialog->splitter->sizes();
        ASSERT_EQ(sizes.size(), 2);
        // Once shown, the page list pane is narrower than the page pane.
        EXPECT_LT(sizes[0], sizes[1]);
        // Rejecting closes this dialog before the next one is checked.
        dialog->reject();
    }
}

} // namespace
} // namespace lexmera
