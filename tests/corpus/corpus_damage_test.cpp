// A journal that does not belong to the file beside it: the writer of one
// corpus is killed, and another corpus is then copied by hand into its
// place. The next open plays the journal back (SQLite cannot tell whose it
// is), finds the file damaged, names it in words and records it; every later
// open refuses it, also in another process, until a sound file takes its
// place.
#include "corpus/connection.h"
#include "corpus/corpus_damage.h"
#include "corpus/corpus_files.h"
#include "corpus/sqlite_db.h"

#include "../test_files.h"
#include "killed_writer.h"
#include "simple_build.h"

#include <QCoreApplication>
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

// The open in another process, as after a restart of the program.
::testing::AssertionResult refusedInAnotherProcess(const QString &path)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDamagedVariable), path);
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
        EXPECT_TRUE(refusedInAnotherProcess(path));

        ASSERT_TRUE(replacement.replace());
        EXPECT_EQ(recordedCorpusDamage(path), "");
        auto replaced = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
        ASSERT_TRUE(replaced) << replaced.error().text().toStdString();
        replaced->close();
        EXPECT_EQ(integrityCheck(path), QStringList{"ok"});
        EXPECT_EQ(databaseContents(path), soundContents);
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
    EXPECT_EQ(db.error().message, leftoverJournalDamageMessage(path));
}
