// What the end-to-end tests of the result tabs share for saving: a File menu
// action run with its file dialog answered with a chosen path (the names in a
// saved data-table archive: tests/corpus/zip_entries.h).
#pragma once

#include "app/ui/main_window.h"
#include "search_bar_fakes.h"

#include <QAction>
#include <QFileDialog>

namespace lexmera {

// Triggers ACTIONNAME of WINDOW and answers its "Save Results" dialog with
// TARGET; PROPOSED, when given, receives the path the dialog proposed.
inline void saveThrough(MainWindow &window, const char *actionName, const QString &target,
                        QString *proposed = nullptr)
{
    answerWindow("Save Results", [=](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        if (proposed)
            *proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog)->accept();
    });
    window.findChild<QAction *>(actionName)->trigger();
}

} // namespace lexmera
