// Temporary files of replacements: the names the program recognises, the
// leftovers a killed writer leaves (no holder) removed at the next
// replacement of that name and below a library folder while a held file
// stays, the look-alikes the sweep leaves, and the rename that puts a new
// file in place or leaves both files.
#include "corpus/store/held_temporary_file.h"

#include "../../test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace lexmera {
namespace {

TEST(HeldTemporaryFileTest, NamesOfTemporaryFiles)
{
    for (const char *name :
         {".x.db.building-1a2b3c4d", ".x.db.replacing-0badc0de", ".library.zip.exporting-00c0ffee",
          ".x.db.replacing-0badc0de-journal", "dir/.m.gguf.replacing-12345678",
          ".m.gguf.downloading-0a1b2c3d", ".available_corpora.json.downloading-12345678"})
        EXPECT_TRUE(isHeldTemporaryFileName(name)) << name;
    // Only the form the program writes: 8 lower-case hex digits at the end.
    for (const char *name :
         {"x.db", "x.db.replacing-0badc0de", ".x.db.replacing-0BADC0DE", ".x.db.replacing-123",
          ".x.db.building-7", ".notes.building-cafe", ".x.db.building-1a2b3c4d5",
          ".plan.building-deadbeef.db", ".x.building-1a2b3c4d.db", ".notes.copy-1",
          ".x.db.replacing-0badc0de.txt", ".x.db.replacing-0badc0de\n", "notes-journal",
          ".x.db-journal", "x.db.part", ".x.db.part", "m.gguf.downloading-0a1b2c3d",
          ".m.gguf.downloading-0a1b2c3d.part"})
        EXPECT_FALSE(isHeldTemporaryFileName(name)) << name;
}

// Leftovers of every purpose beside one name go at the next replacement of
// that name, with their journals; a held file, and other names' leftovers,
// stay. The library's sweep finds them in sub-folders too.
TEST(HeldTemporaryFileTest, UnheldLeftoversAreRemovedHeldFilesStay)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("lib/user");
    const QString target = folder + "/c.db";
    const auto leave = [&](const QString &name) {
        return writeTestFile(folder + "/" + name, "left over");
    };
    leave(".c.db.building-0badc0de");
    leave(".c.db.building-0badc0de-journal");
    leave(".c.db.replacing-00c0ffee");
    const QString otherName = leave(".d.db.replacing-0badf00d");
    auto held = HeldTemporaryFile::createBeside(target, TemporaryPurpose::Replacement);
    ASSERT_TRUE(held) << held.error().text().toStdString();
    EXPECT_TRUE(QFileInfo(held->path()).fileName().startsWith(".c.db.replacing-"));

    auto next = HeldTemporaryFile::createBeside(target, TemporaryPurpose::Build);
    ASSERT_TRUE(next);
    QStringList expected = {".d.db.replacing-0badf00d", QFileInfo(held->path()).fileName(),
                            QFileInfo(next->path()).fileName()};
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);

    next->discard();
    EXPECT_EQ(removeStaleTemporaryFiles(dir.filePath("lib"), true), QStringList({otherName}));
    EXPECT_TRUE(QFileInfo::exists(held->path()));
}

// What the sweep leaves: names of a similar form that the user gave files,
// a side file without its temporary file, a second name of a file (a hard
// link) and whatever lies in a hidden folder, where the program writes none.
TEST(HeldTemporaryFileTest, TheSweepTakesOnlyTheProgramsOwnLeftovers)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("lib");
    const QStringList kept = {
        writeTestFile(library + "/.notes.building-cafe", "notes"),
        writeTestFile(library + "/.plan.building-deadbeef.db", "plan"),
        writeTestFile(library + "/user/.x.db.building-12345678-journal", "no owner"),
        writeTestFile(library + "/user/.q.db.replacing-1234abcd-wal", "no owner"),
        writeTestFile(library + "/user/sub/.hiddenfolder/.c.db.replacing-0badc0de", "hidden"),
        writeTestFile(library + "/user/keep.db", "the user's corpus"),
    };
    const QString link = library + "/user/.keep.db.replacing-0badf00d";
    ASSERT_EQ(
        ::link(QFile::encodeName(kept.last()).constData(), QFile::encodeName(link).constData()), 0);
    const QString leftover = writeTestFile(library + "/user/sub/.c.db.building-0badc0de", "left");
    writeTestFile(leftover + "-journal", "its journal");

    EXPECT_EQ(removeStaleTemporaryFiles(library, true), QStringList({leftover}));
    QStringList left = hiddenFilesBelow(library);
    QStringList expected = kept.mid(0, kept.size() - 1) + QStringList({link});
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readTestFile(link), "the user's corpus");
}

TEST(HeldTemporaryFileTest, TheRenamePutsTheFileInPlaceOrLeavesBoth)
{
    QTemporaryDir dir;
    const QString target = writeTestFile(dir.filePath("a.txt"), "old");
    auto temporary = HeldTemporaryFile::createBeside(target, TemporaryPurpose::Replacement);
    ASSERT_TRUE(temporary);
    writeTestFile(temporary->path(), "new");
    const QString temporaryPath = temporary->path();
    ASSERT_TRUE(temporary->renameOver(target));
    EXPECT_EQ(readTestFile(target), "new");
    EXPECT_FALSE(QFileInfo::exists(temporaryPath));
    temporary = HeldTemporaryFile();
    EXPECT_EQ(readTestFile(target), "new") << "a renamed file is no longer the object's";

    // A folder that is not empty cannot be replaced by a file.
    const QString folder = dir.filePath("taken");
    writeTestFile(folder + "/inside.txt", "kept");
    const QString source = writeTestFile(dir.filePath("source.txt"), "source");
    const Status refused = replaceFileDurably(source, folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().detail, folder);
    EXPECT_EQ(readTestFile(source), "source");
    EXPECT_EQ(readTestFile(folder + "/inside.txt"), "kept");
}

} // namespace
} // namespace lexmera
