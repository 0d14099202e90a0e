// lexmera-bench build, which runs the creator of the builder page, beside
// folders named like the media folder of the corpus it builds: folders that
// no Delete marked (two corpora, the build's own input with a recording,
// pictures) keep every file and the build succeeds; a marked leftover of
// media alone goes; a marked folder holding a corpus or the build's input
// refuses the build in words, removing nothing.
#include "../test_files.h"

#include "corpus/create/media_folder_removal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

constexpr int kRunBoundMs = 120000;

struct BuildCase
{
    const char *name;    // the corpus NAME.db and its folder NAME_iav
    QStringList files;   // in NAME_iav, relative, with small contents
    bool marked;         // a Delete marked the folder
    const char *input;   // the build's input: a file of NAME_iav, or "" for one outside
    const char *refusal; // what the build says; "" when it succeeds
    bool folderStays;    // NAME_iav is there afterwards, as it was
};

TEST(BuildLeftoverMediaTest, TheBenchBuildRemovesOnlyAMarkedLeftoverOfMediaAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString library = dir.filePath("user");
    const QString outside = writeTestFile(dir.filePath("texts/text.txt"), "A short text to build.");
    const BuildCase cases[] = {
        {"notes", {"a.db", "b.db"}, false, "", "", true},
        {"talks", {"input.txt", "rec.mp3"}, false, "input.txt", "", true},
        {"photos", {"holiday.jpg"}, false, "", "", true},
        {"old", {"images/old.png"}, true, "", "", false},
        {"marked_notes",
         {"a.db", "images/c.png"},
         true,
         "",
         "is not removed, because it holds corpus files, which are not media. Move them out of it "
         "first.\na.db",
         true},
        {"marked_talks",
         {"input.txt"},
         true,
         "input.txt",
         "is not removed, because it holds files that are to be read from it. Move them out of it "
         "first.\ninput.txt",
         true},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", dir.filePath("tmp"));
    QDir().mkpath(dir.filePath("tmp"));
    for (const BuildCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = library + "/" + c.name + "_iav";
        const QString corpus = library + "/" + c.name + ".db";
        for (const QString &file : c.files)
            writeTestFile(folder + "/" + file, "content of " + file.toUtf8());
        if (c.marked) {
            ASSERT_TRUE(markMediaFolderForRemoval(corpus));
        }
        const QStringList before = everythingBelow(folder);

        QProcess bench;
        bench.setProcessEnvironment(env);
        bench.start(QStringLiteral(LEXMERA_BENCH),
                    {"build", corpus, *c.input ? folder + "/" + c.input : outside});
        ASSERT_TRUE(bench.waitForFinished(kRunBoundMs));
        const QString said = QString::fromLocal8Bit(bench.readAllStandardError());
        if (*c.refusal) {
            EXPECT_NE(bench.exitCode(), 0);
            EXPECT_TRUE(said.contains("Corpus creation failed.\n\nThe media folder " + folder +
                                      " " + c.refusal))
                << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(corpus));
        } else {
            EXPECT_EQ(bench.exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(QFileInfo(corpus).isFile());
        }
        if (c.folderStays) {
            EXPECT_EQ(everythingBelow(folder), before);
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }
}

} // namespace
