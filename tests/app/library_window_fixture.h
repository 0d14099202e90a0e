// Test fixture for the corpus library in the real main window: the global
// settings at their defaults around each test, the window shown on the
// program's own resource tree (the demo corpus, the bundled libraries) with
// its per-user folder in a throw-away folder, the user's corpus folder, and
// the corpus manager's library page.
#pragma once

#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"

#include <QCoreApplication>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {

class LibraryWindowTest : public ::testing::Test
{
protected:
    // The window is shown at SIZE; at the size it takes at start when SIZE
    // is not valid.
    explicit LibraryWindowTest(QSize size = QSize()) : m_size(size) {}

    void SetUp() override
    {
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(openWindow());
        userFolder = userCorpusFolder(*window);
    }
    void TearDown() override
    {
        closeMainWindow(window);
        Global::resetToDefaults();
    }

    // Shows the window (again, after closeMainWindow: a restart of the
    // program on the same folders) and finds its library page.
    void openWindow()
    {
        window = showMainWindowOnBundledResources(dir, m_size);
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents(); // the settings step of the first turn
        page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        ASSERT_NE(page, nullptr);
    }

    // The library as the user sees it in the open corpus manager. Listing a
    // corpus writes to it (its `indexed` flag), so a write a test leaves
    // unfinished comes after.
    void openLibrary()
    {
        window->actionOpen_CorpusManager->trigger();
        window->corpusManager->_ensure_library_tree_loaded();
    }

    QTemporaryDir dir;
    QString userFolder;
    std::unique_ptr<MainWindow> window;
    WidgetLibraryManager *page = nullptr;

private:
    QSize m_size;
};

} // namespace lexmera
