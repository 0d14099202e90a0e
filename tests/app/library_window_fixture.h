// Test fixture for the corpus library in the real main window: the global
// settings at their defaults around each test, the window shown on the
// program's own resource tree (the demo corpus, the bundled libraries) with
// its per-user folder in a throw-away folder, the user's corpus folder, and
// the corpus manager's library page; and what the tests do and read there:
// the rows of the user's corpora and the names they show, the warning box,
// a Delete answered Yes, and the waits for locks the program began.
#pragma once

#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/store/corpus_use_lock.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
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

    TreeWidgetCorpusLibrary *tree() const
    {
        return qobject_cast<TreeWidgetCorpusLibrary *>(page->tree_widget);
    }

    // The row of FILE_NAME, a path below the user's corpus folder; null when
    // the library lists none.
    QTreeWidgetItem *row(const QString &fileName) const
    {
        return tree()->rowForTreePath("user/" + fileName);
    }

    // The name the row of FILE_NAME shows.
    QString shownName(const QString &fileName) const
    {
        QTreeWidgetItem *item = row(fileName);
        CellButtonGroup *group = item ? tree()->primaryGroup(item) : nullptr;
        QLabel *label = group ? group->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QStringLiteral("(no row)");
    }

    // The text of the warning box on show; empty when none is.
    QString shownWarning() const
    {
        QMessageBox *box = window->lastWarningBox();
        return box && box->isVisible() ? box->text() : QString();
    }

    // The same, and the box closed.
    QString takeWarning() const
    {
        QMessageBox *box = window->lastWarningBox();
        if (!box || !box->isVisible())
            return QString();
        const QString text = box->text();
        box->close();
        return text;
    }

    // Clicks Delete in the row of FILE_NAME. The question, if one comes, is
    // answered Yes, after ON_QUESTION has run while it is open. Gives the
    // boxes the user had to answer ("title: text").
    QStringList clickDelete(const QString &fileName, const std::function<void()> &onQuestion = {})
    {
        QStringList asked;
        QTimer answerer;
        QPointer<QMessageBox> answered;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answered)
                return;
            answered = box;
            asked << box->windowTitle() + ": " + box->text();
            if (onQuestion)
                onQuestion();
            QTimer::singleShot(0, box->button(QMessageBox::Yes), &QAbstractButton::click);
        });
        answerer.start(5);
        QTreeWidgetItem *item = row(fileName);
        if (!item) {
            ADD_FAILURE() << fileName.toStdString() << " has no row to click Delete in";
            return asked;
        }
        QTest::mouseClick(tree()->actionCell(item)->control("Delete"), Qt::LeftButton);
        return asked;
    }

    // The waits for another's lock that this program has begun so far: its
    // connections' busy waits and its holds' waits for a replacement.
    static QString waitsBegun()
    {
        return QStringLiteral("%1 busy waits, %2 waits for a replacement")
            .arg(busyWaitsBegun())
            .arg(corpusUseWaitsBegun());
    }

    QTemporaryDir dir;
    QString userFolder;
    std::unique_ptr<MainWindow> window;
    WidgetLibraryManager *page = nullptr;

private:
    QSize m_size;
};

} // namespace lexmera
