// File dialogs: filter lists from extensions, remembered folders across
// chosen and cancelled dialogs, and the folder collection of openDir.
#include "widgets/file_io_gui.h"

#include "../test_files.h"
#include "base/global.h"
#include "file_dialog_answer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using lexmera::chooseInFileDialog;
using lexmera::FileIOGUI;
using lexmera::writeTestFile;

namespace {

// Runs `act` on the file dialog once it is shown modally.
void whenDialogShows(std::function<void(QFileDialog *)> act)
{
    // The dialog call blocks in its own modal event loop, and this zero-delay timer fires inside
    // that loop, once the dialog is shown. The lambda holds its own copy of act.
    QTimer::singleShot(0, [act] {
        QFileDialog *dialog = nullptr;
        // Every top-level widget is scanned, and the last visible QFileDialog found is the one
        // answered.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                dialog = d;
        }
        // ASSERT_NE returns only from this lambda, so when no dialog is found the failure is
        // recorded and act is not run.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

} // namespace

TEST(FileIOGUI, FilterLists)
{
    const QStringList defaults = lexmera::Global::Files().toStringList("validExtensions");
    const QStringList filters = FileIOGUI::buildFilters(defaults);
    // The count is three grouped filters, one filter for each of the twelve extensions, and the
    // final All Files entry. Every pattern appears in lower and upper case.
    ASSERT_EQ(filters.size(), 3 + 12 + 1);
    EXPECT_EQ(filters[0], "Documents (*.txt *.TXT *.pdf *.PDF *.doc *.DOC *.docx *.DOCX *.html "
                          "*.HTML *.xhtml *.XHTML *.xml *.XML *.epub *.EPUB)");
    EXPECT_EQ(filters[1], "Sub-Titles (*.srt *.SRT *.sub *.SUB)");
    EXPECT_EQ(filters[2], "Table Files (*.tsv *.TSV *.csv *.CSV)");
    EXPECT_EQ(filters[3], "Text Documents (*.txt *.TXT)");
    EXPECT_EQ(filters[5], "Word Documents (*.doc *.DOC)");
    EXPECT_EQ(filters[6], "Word Documents (*.docx *.DOCX)");
    EXPECT_EQ(filters.last(), "All Files (*.*)");

    // Extensions differing only in case count once, and a lone type gets no group of its own. With
    // several types, any group they form comes first, then one filter for each type in input
    // order.
    EXPECT_EQ(FileIOGUI::buildFilters({".ini", ".INI"}),
              (QStringList{"Config Files (*.ini *.INI)", "All Files (*.*)"}));
    EXPECT_EQ(FileIOGUI::buildFilters({".png", ".svg"}),
              (QStringList{"Image Files (*.png *.PNG *.svg *.SVG)", "PNG Files (*.png *.PNG)",
                           "SVG Files (*.svg *.SVG)", "All Files (*.*)"}));
    EXPECT_EQ(FileIOGUI::buildFilters({".gguf", ".zip", ".txt"}),
              (QStringList{"AI Models (*.gguf *.GGUF)", "Documents (*.txt *.TXT)",
                           "AI Model (GGUF) Files (*.gguf *.GGUF)", "ZIP Files (*.zip *.ZIP)",
                           "Text Documents (*.txt *.TXT)", "All Files (*.*)"}));
    // A default-constructed FileIOGUI offers only plain text.
    EXPECT_EQ(FileIOGUI().filters(),
              (QStringList{"Documents (*.txt *.TXT)", "Text Documents (*.txt *.TXT)",
                           "All Files (*.*)"}));
}

TEST(FileIOGUI, RemembersTheFolderOfTheLastChosenFile)
{
    QTemporaryDir tmp;
    const QString first = tmp.path() + "/first";
    writeTestFile(first + "/a.txt");
    writeTestFile(tmp.path() + "/other/b.txt");
    FileIOGUI io;
    // Before any file is chosen, the load folder is the home directory.
    EXPECT_EQ(io.loadFolder(), QDir::homePath());

    QString startedIn;
    whenDialogShows([&](QFileDialog *d) {
        startedIn = d->directory().absolutePath();
        EXPECT_EQ(d->selectedNameFilter(), "Documents (*.txt *.TXT)");
        chooseInFileDialog(d, first + "/a.txt");
    });
    EXPECT_EQ(io.openFile(nullptr), first + "/a.txt");
    EXPECT_EQ(startedIn, QDir(QDir::homePath()).absolutePath());
    // The remembered folder is the chosen file's directory, not the folder the dialog showed.
    EXPECT_EQ(io.loadFolder(), first);

    // Cancel: nothing chosen, nothing remembered.
    whenDialogShows([&](QFileDialog *d) {
        d->setDirectory(tmp.path() + "/other");
        d->reject();
    });
    // Changing the dialog's directory and then cancelling leaves the remembered folder alone.
    EXPECT_TRUE(io.openFiles(nullptr).isEmpty());
    EXPECT_EQ(io.loadFolder(), first);

    whenDialogShows([&](QFileDialog *d) {
        startedIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_TRUE(io.openFile(nullptr).isEmpty());
    // The next open dialog starts in the folder remembered from the last chosen file.
    EXPECT_EQ(startedIn, first);

    // Saving remembers its own folder. The name is typed once the dialog is
    // the active window with the keyboard focus in its name box, as a user
    // finds it.
    whenDialogShows([&](QFileDialog *d) {
        // The proposed name passed to saveFile shows up as the dialog's selected file.
        EXPECT_EQ(QFileInfo(d->selectedFiles().value(0)).fileName(), "KWIC_results.txt");
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        chooseInFileDialog(d, tmp.path() + "/other/out.txt");
    });
    EXPECT_EQ(io.saveFile(nullptr, "Save file", "KWIC_results.txt"), tmp.path() + "/other/out.txt");
    // Save and load folders are kept apart, so this save leaves the load folder unchanged.
    EXPECT_EQ(io.saveFolder(), tmp.path() + "/other");
    EXPECT_EQ(io.loadFolder(), first);
}

TEST(FileIOGUI, OpenDirCollectsAcceptedFilesInNaturalOrder)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    for (const char *name : {"file10.txt", "file2.txt", "file1.txt", "UPPER.TXT", "sub/inner.txt"})
        writeTestFile(root + '/' + name);
    // Only the lowercase ".txt" is allowed here, so the result is expected to leave out UPPER.TXT.
    // The subfolder is walked, since sub/inner.txt is expected.
    FileIOGUI io({".txt"});
    whenDialogShows([&](QFileDialog *d) {
        d->setDirectory(root);
        // Typing the folder path itself accepts the dialog in folder mode.
        chooseInFileDialog(d, root);
    });
    // Natural order puts file2 before file10, whatever the order the files were written in.
    EXPECT_EQ(io.openDir(nullptr), (QStringList{root + "/file1.txt", root + "/file2.txt",
                                                root + "/file10.txt", root + "/sub/inner.txt"}));
    EXPECT_EQ(io.loadFolder(), root);
}
