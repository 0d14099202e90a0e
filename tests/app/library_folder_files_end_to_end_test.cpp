// What the corpus library of the real main window meets in the folders it
// lists and writes into. A named pipe that carries the name of one of the
// program's leftovers, or of a corpus, is never opened, in the library nor in
// the folder an export goes to: the window goes on and the pipe stays. A
// download killed in the middle leaves its ".part" file, which the next
// listing removes, while the ".part" file of a download still running in
// another program stays. Importing the target corpus's file again and again
// keeps no more descriptors of it open than the first import did.
#include "app/main_window.h"

#include "../corpus/zip_entries.h"
#include "../fake_http_server.h"
#include "../manager/download_temporaries.h"
#include "../manager/killed_replacement.h"
#include "../manager/ui/user_answers.h"
#include "../unwritten_pipe.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_toggle_push_button.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace lexmera {
namespace {

// The open descriptors of this process that name the file at PATH.
int descriptorsOf(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == file ? 1 : 0;
    return count;
}

class LibraryFolderFilesTest : public LibraryWindowTest
{
protected:
    // The corpus manager is itself a modal window: the answerer leaves it
    // open and rejects any other dialog.
    static void keepManagerOpen(UserAnswers &answers)
    {
        answers.onDialog = [](QDialog *dialog) {
            if (!qobject_cast<WidgetCorpusManager *>(dialog))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        };
    }

    QString demoCorpus() const
    {
        return page->tree_widget->path_to_default_library + "/00_Demos/demo_stories.db";
    }
};

TEST_F(LibraryFolderFilesTest, APipeInTheLibraryIsNeverOpened)
{
    // Named like a build's leftover, and linked to under a corpus's name.
    const QString leftover = userFolder + "/.x.db.building-12345678";
    UnwrittenPipe pipe(leftover);
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(leftover, userFolder + "/piped.db"));

    openLibrary();
    TreeWidgetLibrary *tree = page->tree_widget;
    EXPECT_FALSE(pipe.opened()) << "the listing waited on the pipe";
    EXPECT_NE(tree->rowForTreePath("default/00_Demos/demo_stories.db"), nullptr);
    EXPECT_EQ(tree->rowForTreePath("user/piped.db"), nullptr) << "a pipe is no corpus";
    struct stat st;
    EXPECT_TRUE(::lstat(QFile::encodeName(leftover).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        << "not the program's file: it stays";
    window->corpusManager->accept();
}

TEST_F(LibraryFolderFilesTest, APipeInTheExportFolderIsNeverOpened)
{
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    UnwrittenPipe pipe(out + "/.x.db.building-12345678");
    ASSERT_TRUE(pipe.made());
    openLibrary();

    UserAnswers answers({"Yes"});
    keepManagerOpen(answers);
    page->export_library(out + "/library.zip");
    EXPECT_FALSE(pipe.opened()) << "the export waited on the pipe";
    EXPECT_EQ(answers.seen, QStringList({"Information: The library has been exported."}));
    EXPECT_TRUE(zipEntryNames(out + "/library.zip").contains("default/00_Demos/demo_stories.db"));
    EXPECT_TRUE(QFileInfo::exists(out + "/.x.db.building-12345678"));
    window->corpusManager->accept();
}

// The server sends half of each corpus and then holds the connection: one
// download is killed there, the other still runs when the library is listed.
TEST_F(LibraryFolderFilesTest, AKilledDownloadsFileGoesAtTheNextListing)
{
    const std::string half(64 * 1024, 'x');
    testing::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    for (const char *path : {"/killed.db", "/running.db"})
        server.on("GET", path, [&half](const auto &, auto &out) {
            out.raw("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: " +
                    std::to_string(2 * half.size()) + "\r\nConnection: close\r\n\r\n" + half);
            out.hold();
        });
    const QString folder = page->tree_widget->path_to_default_library + "/lab";
    QString killed;
    QString running;
    // Its temporary file once it holds half the corpus.
    const auto halfWritten = [&half](const QString &target, QString *file) {
        return [&half, target, file] {
            *file = downloadTemporaries(target).value(0);
            return QFileInfo(*file).size() == qint64(half.size());
        };
    };
    ReplacementChild killedDownload(
        {"download", QString::fromStdString(server.url("/killed.db")), folder + "/killed.db"});
    ASSERT_TRUE(killedDownload.start());
    ASSERT_TRUE(killedDownload.waitUntil(halfWritten(folder + "/killed.db", &killed),
                                         "write half the corpus"));
    ASSERT_TRUE(killedDownload.kill());
    ReplacementChild runningDownload(
        {"download", QString::fromStdString(server.url("/running.db")), folder + "/running.db"});
    ASSERT_TRUE(runningDownload.start());
    ASSERT_TRUE(runningDownload.waitUntil(halfWritten(folder + "/running.db", &running),
                                          "write half the corpus"));

    openLibrary();
    EXPECT_FALSE(QFileInfo::exists(killed)) << "the killed download's file is gone";
    EXPECT_TRUE(QFileInfo::exists(running)) << "the running download's file stays";
    EXPECT_TRUE(runningDownload.running());
    window->corpusManager->accept();
}

TEST_F(LibraryFolderFilesTest, ImportingTheTargetCorpusAgainKeepsNoMoreDescriptors)
{
    openLibrary();
    TreeWidgetLibrary *tree = page->tree_widget;
    QTreeWidgetItem *row = tree->rowForTreePath("default/00_Demos/demo_stories.db");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(tree->actionCell(row)->control<WidgetTogglePushButton>("Tar"),
                      Qt::LeftButton);
    ASSERT_EQ(window->tar_corpus_path, demoCorpus());

    const auto importDemo = [&] {
        UserAnswers answers;
        keepManagerOpen(answers);
        page->import_files({demoCorpus()});
        return answers.seen;
    };
    ASSERT_EQ(importDemo(), QStringList({"Import results: All files imported."}));
    const int afterOne = descriptorsOf(demoCorpus());
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(importDemo(), QStringList({"Import results: All files imported."}));
    EXPECT_EQ(descriptorsOf(demoCorpus()), afterOne);
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
