// The Plot tab's view style chosen as a user chooses it: Tool Settings
// (Ctrl+T) on the main window, its Plot page, the style's radio button, Apply.
// Used by the Plot end-to-end tests.
#pragma once

#include "app/main_window.h"
#include "prefs/dialog_tool_settings.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {

// Chooses STYLE ("radioButtonViewStyleTable" or "radioButtonViewStyleGraphic")
// on the Plot page of Tool Settings and applies it; the dialog closes.
inline void applyPlotViewStyle(MainWindow &window, const char *style)
{
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QPointer<ToolSettings> tools = window.toolSettings;
    ASSERT_TRUE(tools);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools.data()));
    const auto items = tools->listWidget->findItems("Plot", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    tools->listWidget->setCurrentItem(items.first());
    SettingsPage *page = tools->page("Plot");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(tools->stackedWidget->currentWidget(), page);
    auto *button = page->findChild<QRadioButton *>(style);
    ASSERT_NE(button, nullptr) << style;
    button->click();
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(tools && tools->isVisible());
}

} // namespace lexmera
