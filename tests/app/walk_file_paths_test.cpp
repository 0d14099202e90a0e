// Folder walks: order, bare names, limits, folder links and extension filters.
#include "app/walk_file_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Creates any missing parent folders, then an empty file. Because of gtest's rules, a failed
// ASSERT here ends only this helper, not the calling test.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(WalkFilePaths, FolderFilesFirstThenSubFoldersDepthFirst)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    touch(root + "/b.txt");
    touch(root + "/a.txt");
    touch(root + "/sub/c.txt");
    touch(root + "/sub/deep/d.txt");
    touch(root + "/zz/e.txt");
    // The link points at "sub". Neither walk below lists c.txt or d.txt twice, so the folder link
    // is not followed.
    ASSERT_TRUE(QFile::link(root + "/sub", root + "/link_to_sub"));

    // A folder's own files come in name order before its subfolders. "false" gives bare names.
    EXPECT_EQ(walkFilePaths(root, false),
              (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    // A limit of 3 stops after the third path, which is already inside "sub".
    EXPECT_EQ(walkFilePaths(root, true, 3),
              (QStringList{root + "/a.txt", root + "/b.txt", root + "/sub/c.txt"}));
    EXPECT_TRUE(walkFilePaths(root + "/missing").isEmpty());
}

TEST(WalkFilePaths, ExtensionFilterIsCaseExactAndNatural)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    touch(root + "/file10.txt");
    touch(root + "/file2.txt");
    touch(root + "/file1.txt");
    touch(root + "/UPPER.TXT");
    touch(root + "/sub/inner.txt");
    touch(root + "/notes.md");
    // The order is natural, so file2 comes before file10. UPPER.TXT is excluded because matching
    // is case-exact. Files in subfolders come after the folder's own files.
    EXPECT_EQ(filesWithExtensions(root, {".txt"}),
              (QStringList{root + "/file1.txt", root + "/file2.txt", root + "/file10.txt",
                           root + "/sub/inner.txt"}));
}

TEST(WalkFilePaths, Extension)
{
    // Only the last suffix counts. A dot in a folder name or a leading dot gives no extension, and
    // the suffix keeps its case.
    EXPECT_EQ(fileExtension("/a/b/c.tar.gz"), ".gz");
    EXPECT_EQ(fileExtension("/a/b.d/name"), "");
    EXPECT_EQ(fileExtension(".profile"), "");
    EXPECT_EQ(fileExtension("x.Txt"), ".Txt");
}
