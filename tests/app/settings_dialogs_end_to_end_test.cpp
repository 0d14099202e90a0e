// The settings dialogs driven through the real main window, as a user would:
// Ctrl+G, the "Fonts" category, size 16 and Apply restyle the window; Tool
// Settings' Reset returns a KWIC setting; the next Global Settings dialog
// opens on the category shown last; closing without Apply applies nothing.
#include "app/main_window.h"

#include "base/global.h"
#include "prefs/dialog_global_settings.h"
#include "prefs/dialog_tool_settings.h"
#include "prefs/global_pref_fonts.h"
#include "tab_window_kit.h"
#include "tools/kwic/engine/kwic_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class SettingsDialogsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        kwic_settings::module().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = makeMainWindow(dir);
        ASSERT_TRUE(window->showPostViewActions());
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents(); // the scheduled settings restore
    }
    void TearDown() override { window->clean_close = true; }

    // The window's shortcut KEY+Ctrl, with the window active again.
    void pressCtrl(Qt::Key key)
    {
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
    }

    // Clicks the category LABEL in the dialog's list.
    static void chooseCategory(SettingsDialog &dialog, const QString &label)
    {
        const auto items = dialog.listWidget->findItems(label, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        const QRect rect = dialog.listWidget->visualItemRect(items.first());
        QTest::mouseClick(dialog.listWidget->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(dialog.listWidget->currentItem(), items.first());
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SettingsDialogsEndToEndTest, FontsApplyResetAndTheRememberedCategory)
{
    pressCtrl(Qt::Key_G);
    QPointer<GlobalSettings> global = window->globalSettings;
    ASSERT_TRUE(global);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(global.data()));
    EXPECT_EQ(global->listWidget->currentItem()->text(), "AI");

    chooseCategory(*global, "Fonts");
    auto *fonts = static_cast<FontSettings *>(global->stackedWidget->currentWidget());
    ASSERT_EQ(fonts, global->page("Fonts"));
    fonts->comboBoxFontSize->setCurrentIndex(fonts->comboBoxFontSize->findText("16"));
    EXPECT_FALSE(window->styleSheet().contains("font-size: 16pt"));
    QTest::mouseClick(fonts->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(window->styleSheet().contains("font-size: 16pt"))
        << window->styleSheet().toStdString();
    EXPECT_FALSE(global && global->isVisible());

    // Tool Settings: a file-name column width typed on the KWIC page is in
    // force at once, and Reset brings back the value the page showed.
    pressCtrl(Qt::Key_T);
    QPointer<ToolSettings> tools = window->toolSettings;
    ASSERT_TRUE(tools);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools.data()));
    chooseCategory(*tools, "KWIC");
    SettingsClass &kwic = *kwic_settings::module().find("Preferences");
    auto *width = tools->page("KWIC")->findChild<QSpinBox *>("spinBoxFileColumnSize");
    ASSERT_NE(width, nullptr);
    width->selectAll();
    QTest::keyClicks(width, "250");
    EXPECT_EQ(kwic.toInt("spinBoxFileColumnSize"), 250);
    QTest::mouseClick(tools->page("KWIC")->pushButtonReset, Qt::LeftButton);
    EXPECT_EQ(kwic.toInt("spinBoxFileColumnSize"), 100);
    EXPECT_EQ(width->value(), 100);
    tools->reject();

    // The next Global Settings dialog opens on "Fonts"; a size chosen there
    // and the dialog closed without Apply stays stored but is not applied.
    pressCtrl(Qt::Key_G);
    global = window->globalSettings;
    ASSERT_TRUE(global);
    EXPECT_EQ(global->listWidget->currentItem()->text(), "Fonts");
    EXPECT_EQ(global->stackedWidget->currentWidget(), global->page("Fonts"));
    fonts = static_cast<FontSettings *>(global->page("Fonts"));
    EXPECT_EQ(fonts->comboBoxFontSize->currentText(), "16");
    fonts->comboBoxFontSize->setCurrentIndex(fonts->comboBoxFontSize->findText("9"));
    global->close();
    EXPECT_EQ(Global::Fonts().toInt("comboBoxFontSize"), 9);
    EXPECT_TRUE(window->styleSheet().contains("font-size: 16pt"));
}

} // namespace
} // namespace lexmera
