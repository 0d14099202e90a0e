// The File View page of the Tool Settings dialog: the list types in display
// form with the stored one shown, Reset to the values of the last showing,
// and Apply with the key "file".
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file_settings_viewer.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lexmera;

TEST(FileSettingsViewer, ShowsTheStoredTypeResetsAndApplies)
{
    file_settings::module().resetToDefaults();
    SettingsClass &prefs = *file_settings::module().find("Preferences");
    prefs.set("comboBoxListTypes", QStringList{"type", "pos", "type+pos"});
    prefs.set("comboBoxListType", "pos");
    FileSettingsViewer page;
    page.setupInterface();
    EXPECT_EQ(page.comboBoxListType->count(), 3);
    EXPECT_EQ(page.comboBoxListType->itemText(2), "Type+POS");
    EXPECT_EQ(page.comboBoxListType->currentText(), "POS");
    EXPECT_TRUE(page.plainTextEditSystemPrompt->toPlainText().startsWith(
        "Convert the user's request into a simple search query"));

    page.comboBoxListType->setCurrentText("Type+POS");
    page.plainTextEditSystemPrompt->setPlainText("short");
    page.pushButtonReset->click();
    EXPECT_EQ(prefs.toString("comboBoxListType"), "pos");
    EXPECT_EQ(page.comboBoxListType->currentText(), "POS");
    EXPECT_TRUE(prefs.toString("plainTextEditSystemPrompt").startsWith("Convert"));

    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.applyButton()->click();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].at(0).toString(), "file");
    file_settings::module().resetToDefaults();
}
