// Test helper: answers a shown QFileDialog (Qt's own, as the tests run it) as
// a user does, by typing into its file name box, whatever has the keyboard
// focus. QFileDialog::selectFile is no answer: it leaves the box alone while
// the box has the focus, which it gets once the dialog is the active window,
// so an answer through it gives the dialog's proposed name or the test's own
// depending on when the window becomes active.
#pragma once

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace lexmera {

// Puts TEXT into DIALOG's file name box in place of what it held: an absolute
// path, a name in the folder the dialog shows, or several such names each in
// double quotes. The rows selected in the dialog's file list are unselected
// first, since they would count before the box; the dialog selects the rows
// that TEXT names itself.
inline void typeFileName(QFileDialog *dialog, const QString &text)
{
    auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!box || !list) {
        ADD_FAILURE() << "not Qt's own file dialog: no file name box or file list";
        return;
    }
    list->selectionModel()->clearSelection();
    box->setText(text);
}

// typeFileName, then the dialog accepted as its Open or Save button does. A
// dialog that refuses (a file to open that does not exist, a folder where a
// file is asked for) fails the test and is rejected, so the test goes on
// instead of waiting on it.
inline void chooseInFileDialog(QFileDialog *dialog, const QString &text)
{
    typeFileName(dialog, text);
    QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the file dialog refused " << text.toStdString();
        dialog->reject();
    }
}

} // namespace lexmera
