// What the end-to-end tests of the result tabs share: a search started from a
// tab's bar, waiting for a tab's run to end, the message boxes it showed,
// and a File menu save action run with its file dialog answered with
// a chosen path typed in (the names in a saved data-table archive:
// tests/corpus/zip_entries.h).
#pragma once

#include "../widgets/file_dialog_answer.h"
#include "app/main_window.h"
#include "search_bar_fakes.h"
#include "tools/common/search_tool_widget.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace lexmera {

// Waits up to MS milliseconds until TAB runs no search and no AI request and
// its Start button is enabled again.
inline bool waitForIdle(SearchToolWidget &tab, int ms = 30000)
{
    return QTest::qWaitFor(
        [&] {
            return !tab.isSearchRunning() && !tab.isAiRunning() && tab.startButton()->isEnabled();
        },
        ms);
}

// Types TERM into the search box of TAB's search bar BAR, clicks its Start
// button and waits for the run to end; false when it does not end.
template <class Bar> bool searchThroughBar(SearchToolWidget &tab, Bar *bar, const QString &term)
{
    bar->comboBoxSearchTerm->setEditText(term);
    bar->pushButtonStart->click();
    return waitForIdle(tab);
}

// Closes the message boxes on screen and gives their texts.
inline QStringList takeMessageBoxes()
{
    QCoreApplication::processEvents();
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            texts << box->text();
            box->close();
        }
    }
    QCoreApplication::processEvents();
    return texts;
}

// Triggers ACTIONNAME of WINDOW and answers its "Save Results" dialog with
// TARGET typed into its file name box; PROPOSED, when given, receives the
// path the dialog proposed.
inline void saveThrough(MainWindow &window, const char *actionName, const QString &target,
                        QString *proposed = nullptr)
{
    answerWindow("Save Results", [=](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        if (proposed)
            *proposed = dialog->selectedFiles().value(0);
        chooseInFileDialog(dialog, target);
    });
    window.findChild<QAction *>(actionName)->trigger();
}

} // namespace lexmera
