// What the end-to-end tests of the result tabs share for saving: a File menu
// action run with its file dialog answered with a chosen path, and the names
// of the files inside a saved data-table archive.
#pragma once

#include "app/ui/main_window.h"
#include "search_bar_fakes.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <zip.h>

namespace lexmera {

// Triggers ACTIONNAME of WINDOW and answers its "Save Results" dialog with
// TARGET.
inline void saveThrough(MainWindow &window, const char *actionName, const QString &target)
{
    answerWindow("Save Results", [=](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog)->accept();
    });
    window.findChild<QAction *>(actionName)->trigger();
}

// The entry names of the ZIP archive at PATH, in stored order; none when it
// cannot be opened.
inline QStringList zipNames(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    QStringList names;
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    return names;
}

} // namespace lexmera
