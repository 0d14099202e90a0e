// A journal that does not belong to the file beside it: the writer of one
// corpus is killed, and another corpus is then copied by hand into its
// place. The next open plays the journal back (SQLite cannot tell whose it
// is), finds the file damaged, names it in words and records it; every later
// open refuses it, also in another process, until a sound file takes its
// place. Pages damaged on disk without any journal, and a damaged file whose
// record no longer matches it, are named in words as well.
#include "corpus/store/connection.h"
#include "corpus/store/corpus_damage.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"

#include "../../test_files.h"
#include "../damaged_pages.h"
#include "../killed_writer.h"
#include "../simple_build.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace lexmera;

namespace {

constexpr char kDamagedVariable[] = "LEXMERA_TEST_DAMAGED_CORPUS";
constexpr char kMessageVariable[] = "LEXMERA_TEST_DAMAGE_MESSAGE";

// A corpus built by the real creator in FOLDER from LINES numbered
// sentences.
QString buildCorpus(const QString &folder, int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "Sentence " + QByteArray::number(i) + " tells of the cat and the dog.\n";
    const QString file = writeTestFile(folder + "/texts/one.txt", text);
    const auto built = buildRawFilesCorpus(simpleBuildParams(folder, {file}), {});
    EXPECT_TRUE(built && !built->noFiles);
    return folder + "/c.db";
}

// Leaves PATH as the user's hand leaves it: a large corpus whose writer (a
// run storing its result in it) was killed there, then the small corpus
// SOUND copied over it, with the journal of the killed write still beside it. Checks on a copy of
// the pair that a plain open of it gives a damaged file.
void leaveForeignJournal(const QString &path, const QString &sound, const QString &scratch)
{
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(buildCorpus(scratch + "/large", 5000), path));
    leaveHotJournal(path, WriterWork::AddTable);
    ASSERT_TRUE(QFile::remove(path) && QFile::copy(sound, path));
    const QString copy = scratch + "/copy/c.db";
    QDir().mkpath(scratch + "/copy");
    ASSERT_TRUE(QFile::copy(path, copy) && QFile::copy(path + "-journal", copy + "-journal"));
    ASSERT_NE(plainQuickCheck(copy), QStringList{"ok"}) << "the journal did no harm";
}

// The open in another process, as after a restart of the program, refused
// with MESSAGE.
::testing::AssertionResult refusedInAnotherProcess(const QString &path, const QString &message)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDamagedVariable), path);
    env.insert(QString::fromLatin1(kMessageVariable), message);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CorpusDamage.OpenInAnotherProcess"});
    if (!child.waitForFinished(60000))
        return ::testing::AssertionFailure() << "the other process did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

// Gives the file at PATH a modification time a second later, as a touch or a
// copy back does: the file is no longer the one a record describes.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QFileInfo(path).lastModified().addSecs(1),
                            QFileDevice::FileModificationTime);
}

} // namespace

TEST(CorpusDamage, AForeignJournalPlayedBackByAnOpenIsNamedAndTheFileRefusedUntilReplaced)
{
    QTemporaryDir dir;
    const QString sound = buildCorpus(dir.filePath("sound"), 2);
    const QStringList soundContents = databaseContents(sound);
    const QString path = dir.filePath("library/x.db");
    QDir().mkpath(dir.filePath("library"));
    const QString message =
        "The corpus database \"" + path +
        "\" is damaged: the journal of an unfinished write that was left beside it "
        "(\"x.db-journal\") did not belong to it, and playing that journal back damaged the "
        "file. Restore the corpus from a copy or build it again.";

    // A sound file put in the damaged one's place: renamed over it (a new
    // file) or written over it (the same file, new contents).
    const struct
    {
        const char *name;
        std::function<bool()> replace;
    } replacements[] = {
        {"renamed over it",
         [&] {
             const QString fresh = dir.filePath("library/.fresh.db");
             return QFile::copy(sound, fresh) && ::rename(QFile::encodeName(fresh).constData(),
                                                          QFile::encodeName(path).constData()) == 0;
         }},
        {"written over it",
         [&] {
             QFile out(path);
             return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    out.write(readTestFile(sound)) == QFileInfo(sound).size();
         }},
    };
    for (const auto &replacement : replacements) {
        SCOPED_TRACE(replacement.name);
        leaveForeignJournal(path, sound, dir.filePath(replacement.name));

        // The first open plays the journal back and finds the damage; every
        // later one refuses the file at once, whoever opens it and how.
        auto first = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
        ASSERT_FALSE(first);
        EXPECT_EQ(first.error().message, message);
        EXPECT_EQ(first.error().detail, "");
        EXPECT_EQ(sideFilesOf(path), QStringList()) << "played back";
        EXPECT_EQ(recordedCorpusDamage(path), message);
        for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite}) {
            auto again = connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, mode);
            ASSERT_FALSE(again);
            EXPECT_EQ(again.error().message, message);
        }
        const QString copy = dir.filePath("copy-of-x.db");
        const Status copied = copyCorpusSnapshot(path, copy);
        ASSERT_FALSE(copied);
        EXPECT_TRUE(copied.error().text().contains(message)) << copied.error().text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_TRUE(readTestFile(corpusDamageRecordPath()).contains(path.toUtf8()));
        EXPECT_TRUE(refusedInAnotherProcess(path, message));

        // Touched, the file is no longer the one recorded. Its schema is
        // whole, so it opens; the first read of its damaged pages records
        // it anew, without the journal known, and every open refuses it
        // again.
        ASSERT_TRUE(touch(path));
        EXPECT_EQ(recordedCorpusDamage(path), "");
        {
            auto touched = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
            ASSERT_TRUE(touched) << touched.error().text().toStdString();
            EXPECT_FALSE(touched->scalar("SELECT count(*) FROM corpus"));
        }
        const QString plain = "The corpus database \"" + path +
                              "\" is damaged. Restore the corpus from a copy or build it again.";
        auto named = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
        ASSERT_FALSE(named);
        EXPECT_EQ(named.error().message, plain);
        EXPECT_TRUE(refusedInAnotherProcess(path, plain));

        ASSERT_TRUE(replacement.replace());
        EXPECT_EQ(recordedCorpusDamage(path), "");
        auto replaced = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
        ASSERT_TRUE(replaced) << replaced.error().text().toStdString();
        replaced->close();
        EXPECT_EQ(integrityCheck(path), QStringList{"ok"});
        EXPECT_EQ(databaseContents(path), soundContents);
    }
}

// Pages damaged on disk by no journal the program knows of, with no record
// of it, or with one that no longer matches (the file touched since): a
// file whose schema is hit is named damaged in words by its open, one whose
// corpus_info alone is hit by the read of corpus_info (the role pick's); from
// then on every open, here or in another process, refuses it, and a copy of
// it is never made.
TEST(CorpusDamage, PagesDamagedOnDiskAreNamedInWordsMarkOrNoMark)
{
    QTemporaryDir dir;
    for (const DamagedPart part : {DamagedPart::Schema, DamagedPart::CorpusInfo}) {
        SCOPED_TRACE(damagedPartName(part));
        const QString path = buildCorpus(dir.filePath(damagedPartName(part)), 200);
        ASSERT_NO_FATAL_FAILURE(damageCorpusPages(path, part));
        const QString message = "The corpus database \"" + path +
                                "\" is damaged. Restore the corpus from a copy or build it again.";
        for (const char *round : {"no record", "a record that no longer matches"}) {
            SCOPED_TRACE(round);
            ASSERT_EQ(recordedCorpusDamage(path), "");
            auto opened = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
            if (part == DamagedPart::Schema) {
                ASSERT_FALSE(opened);
                EXPECT_EQ(opened.error().message, message);
                EXPECT_EQ(opened.error().detail, "");
            } else {
                ASSERT_TRUE(opened) << opened.error().text().toStdString();
                opened->close();
                const Result<CorpusInfoRecord> info = readCorpusInfo(path);
                ASSERT_FALSE(info);
                EXPECT_EQ(info.error().text(), message);
            }
            EXPECT_EQ(recordedCorpusDamage(path), message);
            auto again = connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                                   SqliteDb::Mode::ReadWrite);
            ASSERT_FALSE(again);
            EXPECT_EQ(again.error().message, message);
            const QString copy = dir.filePath("copy.db");
            const Status copied = copyCorpusSnapshot(path, copy);
            ASSERT_FALSE(copied);
            EXPECT_TRUE(copied.error().text().contains(message))
                << copied.error().text().toStdString();
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_TRUE(refusedInAnotherProcess(path, message));
            ASSERT_TRUE(touch(path));
        }
    }
}

// Run by refusedInAnotherProcess only: a process that has found nothing
// itself opens the file named by the variable.
TEST(CorpusDamage, OpenInAnotherProcess)
{
    const QString path = qEnvironmentVariable(kDamagedVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only inside the damage test";
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWrite);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message, qEnvironmentVariable(kMessageVariable));
}
