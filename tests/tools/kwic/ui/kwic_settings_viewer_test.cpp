// The KWIC page of the Tool Settings dialog: list types in display form, the
// colour dialog (confirmed and cancelled), edits in force without Apply,
// Reset to the values last shown, Apply's key.
#include "../../../manager/ui/user_answers.h"
#include "base/global.h"
#include "corpus/tables/list_types.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_settings_viewer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Each test starts from, and leaves, the default KWIC and global settings, since the page writes
// its edits straight into them.
class KwicSettingsViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kwic_settings::module().resetToDefaults();
        Global::resetToDefaults();
    }
    // Resetting again after each test keeps changed preferences from reaching later suites in the
    // same process.
    void TearDown() override { SetUp(); }
    static SettingsClass &prefs() { return kwic_settings::Preferences(); }
};

// A widget of the page by its object name; fails the test when missing.
template<class T>
T *child(QWidget &page, const char *name)
{
    T *w = page.findChild<T *>(QString::fromLatin1(name));
    // The check is non-fatal and streams the object name, so a missing widget is named in the
    // output.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST_F(KwicSettingsViewerTest, ListTypesInDisplayFormAndTheChoiceStored)
{
    // The stored list types are internal names; the page shows them in display form such as
    // "Type+POS".
    prefs().set("comboBoxListTypes", listTypesForIndexerType("type_pos_headword"));
    // The stored choice is lower case and equals no item, so the box falls back to its first item,
    // and filling it must not overwrite the stored value.
    prefs().set("comboBoxListType", "type+pos"); // lower case: no item equals it
    KwicSettingsViewer page;
    page.setupInterface();
    QComboBox *box = child<QComboBox>(page, "comboBoxListType");
    EXPECT_EQ(items(box), (QStringList{"Type", "Type+POS", "Type+Headword", "Type+POS+Headword",
                                       "POS", "Headword", "Headword+POS"}));
    EXPECT_EQ(box->currentText(), "Type");
    EXPECT_EQ(prefs().toString("comboBoxListType"), "type+pos") << "filling stores nothing";

    // A change made by the user is written to the preferences at once and emits valueChanged
    // exactly once.
    QSignalSpy changed(&page, &SettingsPage::valueChanged);
    box->setCurrentText("Headword+POS");
    EXPECT_EQ(prefs().toString("comboBoxListType"), "Headword+POS");
    EXPECT_EQ(changed.count(), 1);
    // Rebuilding the page selects the stored choice again.
    page.setupInterface();
    EXPECT_EQ(child<QComboBox>(page, "comboBoxListType")->currentText(), "Headword+POS");
}

TEST_F(KwicSettingsViewerTest, ColourDialogConfirmedOrCancelled)
{
    KwicSettingsViewer page;
    page.setupInterface();
    EXPECT_EQ(child<QLabel>(page, "labelLevelColor2")->styleSheet(), "background-color: #00bb00");

    UserAnswers answers;
    QColor offered;
    bool alpha = true;
    // The handler receives the colour dialog the button opens; it records the colour offered and
    // whether the alpha channel is shown, then accepts green.
    answers.onDialog = [&](QDialog *d) {
        auto *colors = qobject_cast<QColorDialog *>(d);
        ASSERT_NE(colors, nullptr);
        offered = colors->currentColor();
        alpha = colors->testOption(QColorDialog::ShowAlphaChannel);
        colors->setCurrentColor(QColor(0, 255, 0));
        colors->accept();
    };
    child<QPushButton>(page, "pushButtonLevel2")->click();
    EXPECT_EQ(offered, QColor("#00bb00"));
    EXPECT_FALSE(alpha);
    EXPECT_EQ(prefs().toString("labelLevelColor2"), "#00ff00");
    EXPECT_EQ(child<QLabel>(page, "labelLevelColor2")->styleSheet(), "background-color: #00ff00");

    // A rejected dialog leaves level 1's stored colour and its label at #ff0000.
    answers.onDialog = [](QDialog *d) { d->reject(); };
    child<QPushButton>(page, "pushButtonLevel1")->click();
    EXPECT_EQ(prefs().toString("labelLevelColor1"), "#ff0000");
    EXPECT_EQ(child<QLabel>(page, "labelLevelColor1")->styleSheet(), "background-color: #ff0000");
}

TEST_F(KwicSettingsViewerTest, EditsActAtOnceResetRestoresTheLastShownValuesApplySendsKwic)
{
    // These values are in place before the page is built, so they are what Reset later restores
    // instead of the defaults.
    prefs().set("spinBoxFileColumnSize", 120);
    prefs().set("labelLevelColor3", "#123456");
    KwicSettingsViewer page;
    page.setupInterface();
    EXPECT_EQ(child<QSpinBox>(page, "spinBoxFileColumnSize")->maximum(), 1000);
    EXPECT_EQ(child<QSpinBox>(page, "spinBoxFileColumnSize")->singleStep(), 10);

    child<QSpinBox>(page, "spinBoxFileColumnSize")->setValue(300);
    child<QCheckBox>(page, "checkBoxVideoLinkInBrowser")->setChecked(false);
    // Changed behind the page's back; setColorLabels repaints the labels from the preferences.
    prefs().set("labelLevelColor3", "#abcdef");
    page.setColorLabels();
    EXPECT_EQ(prefs().toInt("spinBoxFileColumnSize"), 300);
    EXPECT_FALSE(prefs().toBool("checkBoxVideoLinkInBrowser")) << "in force without Apply";

    page.pushButtonReset->click();
    EXPECT_EQ(prefs().toInt("spinBoxFileColumnSize"), 120) << "the value shown, not the default";
    EXPECT_EQ(child<QSpinBox>(page, "spinBoxFileColumnSize")->value(), 120);
    EXPECT_EQ(prefs().toString("labelLevelColor3"), "#123456");
    EXPECT_EQ(child<QLabel>(page, "labelLevelColor3")->styleSheet(), "background-color: #123456");
    EXPECT_TRUE(child<QCheckBox>(page, "checkBoxVideoLinkInBrowser")->isChecked());

    // A colour that is no "#rrggbb" never reaches the style sheet.
    prefs().set("labelLevelColor1", "red; background-image: url(x)");
    page.setColorLabels();
    EXPECT_EQ(child<QLabel>(page, "labelLevelColor1")->styleSheet(), "background-color: #ff0000");

    // Apply emits updateSettings exactly once, with the key "kwic".
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.applyButton()->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).at(0).toString(), "kwic");
}
