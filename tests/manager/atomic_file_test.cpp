// Every way the library replaces a file (a written file, a copy, a corpus
// copy, the library's Save, a finished download, an archive) ends in the one
// durable rename of a held temporary file. Where that rename cannot happen
// (the target is a folder that holds files), each fails naming the target,
// leaves the target and the finished source as they were, and leaves no
// temporary file behind.
#include "manager/atomic_file.h"

#include "../test_files.h"
#include "library_test_corpus.h"
#include "manager/library_archive.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(FileReplacementTest, ARenameThatCannotHappenLeavesTargetSourceAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString corpus = buildLibraryTestCorpus(dir.filePath("in/c.db"), false);
    const QString plain = writeTestFile(dir.filePath("in/notes.txt"), "notes");
    const QString library = dir.filePath("library");
    writeTestFile(library + "/user/notes.txt", "notes");

    struct Case
    {
        const char *name;
        const char *target; // made a folder that holds a file
        std::function<Status(const QString &)> replace;
    };
    const QString part = dir.filePath("out/finished.part");
    // A finished download stays where it is when it cannot replace its target.
    const auto download = [&](const QByteArray &body, const QString &target) {
        writeTestFile(part, body);
        const Status moved = moveFileOver(part, target);
        EXPECT_TRUE(QFile::remove(part)) << target.toStdString();
        return moved;
    };
    const Case cases[] = {
        {"write", "w.txt", [](const QString &t) { return atomicWriteFile(t, "new"); }},
        {"copy", "c.txt", [&](const QString &t) { return atomicCopyFile(plain, t); }},
        {"corpus copy", "i.db", [&](const QString &t) { return atomicCopyCorpusFile(corpus, t); }},
        {"save", "s.db", [&](const QString &t) { return saveCorpusCopy(corpus, t, nullptr); }},
        {"download of a corpus", "d.db",
         [&](const QString &t) { return download(readTestFile(corpus), t); }},
        {"download", "d.json", [&](const QString &t) { return download("{}", t); }},
        {"archive", "a.zip",
         [&](const QString &t) {
             const auto written = export_library_archive(library, t);
             return written ? Status::success() : Status(written.error());
         }},
    };
    for (const Case &c : cases) {
        const QString target = dir.filePath(QStringLiteral("out/") + c.target);
        writeTestFile(target + "/kept.txt", "kept");
        const Status status = c.replace(target);
        ASSERT_FALSE(status) << c.name;
        EXPECT_TRUE(status.error().text().contains(target)) << status.error().text().toStdString();
        EXPECT_EQ(readTestFile(target + "/kept.txt"), "kept") << c.name;
        EXPECT_EQ(hiddenFilesBelow(dir.path()), QStringList()) << c.name;
    }
}

} // namespace
} // namespace lexmera
