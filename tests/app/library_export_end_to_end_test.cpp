// Export Library and Import Library of the corpus library in the real main
// window: a file of the library whose name only ends like a journal
// ("notes-journal") goes out and comes back like any other file, while a
// corpus's side file stays out; and what an export killed in the middle
// leaves beside its archive (the archive being written, the copy of a
// corpus) is removed by the next export into that folder, whatever its name,
// while the file of another program still writing there, and the user's
// files of similar names, stay. An export onto a full disk says
// so and leaves the archive that was there. A damaged corpus, known as such
// or found by the export's copy, is left out with its media folder and named
// in the end box, and the other corpora are exported; one known as damaged
// is left out before the archive is written, so that it costs no pass.
#include "app/main_window.h"

#include "../corpus/damaged_pages.h"
#include "../corpus/killed_writer.h"
#include "../corpus/zip_entries.h"
#include "../manager/full_disk.h"
#include "../manager/killed_replacement.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "corpus/store/corpus_damage.h"
#include "library_window_fixture.h"
#include "manager/library_archive.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Counts the passes of an export into a folder: each pass writes its archive
// into a new held temporary file beside it (".library.zip.replacing-1a2b3c4d"),
// whose creation the system reports to the watch made here.
class ArchivePasses
{
public:
    explicit ArchivePasses(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                                      IN_CREATE) >= 0;
    }
    ~ArchivePasses()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ArchivePasses(const ArchivePasses &) = delete;
    ArchivePasses &operator=(const ArchivePasses &) = delete;

    bool watching() const { return m_watching; }

    // The passes begun since the last call for the archive named ARCHIVE.
    int count(const QString &archive)
    {
        const QRegularExpression pass(
            QRegularExpression::anchoredPattern(QRegularExpression::escape('.' + archive) +
                                                QStringLiteral("\\.replacing-[0-9a-f]{8}")));
        int passes = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && pass.match(QFile::decodeName(event->name)).hasMatch())
                    ++passes;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return passes;
    }

private:
    int m_fd;
    bool m_watching = false;
};

class LibraryExportTest : public LibraryWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LibraryWindowTest::SetUp());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
    }

    // Runs the page's export (or import) of ARCHIVE as its button does once
    // the file is chosen, answering its questions with Yes; gives the boxes.
    QStringList exportTo(const QString &archive)
    {
        UserAnswers answers({"Yes", "Yes"});
        answers.onDialog = [](QDialog *dialog) {
            if (!qobject_cast<WidgetCorpusManager *>(dialog))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        };
        page->export_library(archive);
        return answers.seen;
    }
    QStringList importFrom(const QString &archive)
    {
        UserAnswers answers({"Yes"});
        page->import_library(archive);
        return answers.seen;
    }
};

TEST_F(LibraryExportTest, AFileNamedLikeAJournalIsExportedAndImported)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", false);
    const QString notes = writeTestFile(userFolder + "/notes-journal", "my notes");
    writeTestFile(userFolder + "/gone.db-journal", "a removed corpus's journal");
    window->actionOpen_CorpusManager->trigger();
    const QString archive = dir.filePath("out/library.zip");

    EXPECT_EQ(exportTo(archive), QStringList({"Information: The library has been exported."}));
    const QStringList names = zipEntryNames(archive);
    EXPECT_TRUE(names.contains("user/notes-journal")) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains("user/story.db"));
    EXPECT_FALSE(names.contains("user/gone.db-journal"));

    ASSERT_TRUE(QFile::remove(notes));
    EXPECT_EQ(importFrom(archive),
              QStringList({"Warning: You are about to merge the imported library with the existing "
                           "library.\nFiles with matching names will be overwritten.\nContinue?",
                           "Information: The library has been imported."}));
    EXPECT_EQ(readTestFile(notes), "my notes");
    EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    window->corpusManager->accept();
}

// A failing disk damages one corpus: the export, the user's backup, still
// takes the others. One corpus was found damaged by an earlier search (its
// damage is recorded); another is damaged after the library listed it, so
// that only the export's own copy finds it. The recorded one is left out
// before anything is written: the archive is written twice, once with the
// corpus that the copy finds damaged and once without it, not a third time
// for the recorded one.
TEST_F(LibraryExportTest, DamagedCorporaAreLeftOutNamedAndTheOthersExported)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", false);
    buildLibraryTestCorpus(userFolder + "/tale.db", false);
    const QString searched = buildLibraryTestCorpus(userFolder + "/searched.db", false);
    writeTestFile(userFolder + "/searched_iav/image/cat.png", "an image");
    ASSERT_NO_FATAL_FAILURE(damageCorpusPages(searched, DamagedPart::CorpusRows));
    recordCorpusDamage(searched, CorpusDamageCause::Unknown); // as the search that met it did
    const QString unseen = buildLibraryTestCorpus(userFolder + "/unseen.db", false);
    openLibrary();
    ASSERT_NO_FATAL_FAILURE(damageCorpusPages(unseen, DamagedPart::Schema));
    ASSERT_TRUE(recordedCorpusDamage(unseen).isEmpty());
    const QString archive = dir.filePath("out/library.zip");
    ArchivePasses passes(dir.filePath("out"));
    ASSERT_TRUE(passes.watching());

    EXPECT_EQ(exportTo(archive),
              QStringList({"Information: The library has been exported.\n\nThe following corpora "
                           "are damaged and were left out of the archive:\nuser/searched.db, with "
                           "its media folder user/searched_iav/\nuser/unseen.db"}));
    EXPECT_EQ(passes.count("library.zip"), 2) << "the recorded corpus cost a pass of its own";
    const QStringList names = zipEntryNames(archive);
    for (const char *name : {"user/story.db", "user/tale.db"})
        EXPECT_TRUE(names.contains(name)) << name << ": " << names.join(' ').toStdString();
    for (const QString &name : names)
        EXPECT_FALSE(name.contains("searched") || name.contains("unseen")) << name.toStdString();
    // The archive is whole: its corpora come back sound.
    const auto restored = import_library_archive(archive, dir.filePath("restored"));
    ASSERT_TRUE(restored) << restored.error().text().toStdString();
    EXPECT_TRUE(restored->refused.isEmpty());
    EXPECT_EQ(integrityCheck(dir.filePath("restored/user/story.db")), QStringList({"ok"}));
    EXPECT_TRUE(QFileInfo::exists(searched)) << "the damaged corpus stays where it was";
    window->corpusManager->accept();
}

TEST_F(LibraryExportTest, WhatAKilledExportLeavesIsRemovedByTheNextExport)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", false);
    const QString out = dir.filePath("out");
    const QString archive = out + "/library.zip";
    ReplacementChild running({"hold", archive});
    ASSERT_TRUE(running.startUntilReady());
    const QStringList before = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The export waits for the corpus, its archive and the corpus's copy
    // begun, and is killed there.
    ASSERT_TRUE(killWhileCorpusIsLocked(
        story, {"export", page->tree_widget->path_to_library, archive}, out, before, 2));
    ASSERT_EQ(ReplacementChild::newFiles(out, before).size(), 2);

    window->actionOpen_CorpusManager->trigger();
    EXPECT_EQ(exportTo(archive), QStringList({"Information: The library has been exported."}));
    EXPECT_EQ(ReplacementChild::newFiles(out, before), QStringList({"library.zip"}))
        << "the killed export's files are gone";
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name).size(), before.size() + 1)
        << "the running program's file stays";
    EXPECT_TRUE(zipEntryNames(archive).contains("user/story.db"));
    EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    window->corpusManager->accept();
}

// A killed export leaves a hidden copy of a whole corpus in the folder the
// user chose; any later export into that folder removes it, whatever the
// archive's name, and leaves the user's files of similar names.
TEST_F(LibraryExportTest, AnExportIntoAFolderRemovesWhatAKilledExportLeftThere)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", false);
    const QString out = dir.filePath("out");
    const QStringList lookAlikes = {
        writeTestFile(out + "/.notes.building-cafe", "notes"),
        writeTestFile(out + "/.old.zip.exporting-1234abc", "seven digits"),
        writeTestFile(out + "/.k.zip.exporting-0badc0de-journal", "a journal without its file"),
    };
    const QStringList before = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_TRUE(killWhileCorpusIsLocked(
        story, {"export", page->tree_widget->path_to_library, out + "/monday.zip"}, out, before,
        2));
    ASSERT_EQ(ReplacementChild::newFiles(out, before).size(), 2);

    window->actionOpen_CorpusManager->trigger();
    EXPECT_EQ(exportTo(out + "/tuesday.zip"),
              QStringList({"Information: The library has been exported."}));
    EXPECT_EQ(ReplacementChild::newFiles(out, before), QStringList({"tuesday.zip"}))
        << "the killed export's files are gone";
    for (const QString &lookAlike : lookAlikes)
        EXPECT_TRUE(QFileInfo::exists(lookAlike)) << lookAlike.toStdString();
    window->corpusManager->accept();
}

TEST_F(LibraryExportTest, AnExportOntoAFullDiskLeavesTheArchiveThatWasThere)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    writeTestFile(userFolder + "/big.bin", QByteArray(256 * 1024, 'b'));
    const QString out = dir.filePath("out");
    if (!mountSmallDisk(out, 128))
        GTEST_SKIP() << "no mount here";
    const QString archive = writeTestFile(out + "/library.zip", "the archive of last week");
    window->actionOpen_CorpusManager->trigger();

    // The demo corpus's copy, made beside the archive, is what fills it.
    const QStringList seen = exportTo(archive);
    EXPECT_EQ(seen.value(1), "Information: The library could not be exported.\nThe error is as "
                             "follows:\nThe disk is full: " +
                                 out)
        << seen.value(1).toStdString();
    EXPECT_EQ(readTestFile(archive), "the archive of last week");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"library.zip"}));
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
