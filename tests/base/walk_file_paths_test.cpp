// Folder walks: order, bare names, limits, folder links and extension filters.
#include "base/walk_file_paths.h"

#include "../test_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

// Each folder lists its own files by name before going into its subfolders in name order. The link
// to sub is not followed; otherwise c.txt and d.txt would appear twice.
TEST(WalkFilePaths, FolderFilesFirstThenSubFoldersDepthFirst)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    writeTestFile(root + "/b.txt");
    writeTestFile(root + "/a.txt");
    writeTestFile(root + "/sub/c.txt");
    writeTestFile(root + "/sub/deep/d.txt");
    writeTestFile(root + "/zz/e.txt");
    ASSERT_TRUE(QFile::link(root + "/sub", root + "/link_to_sub"));

    // With false, only bare file names are returned.
    EXPECT_EQ(walkFilePaths(root, false),
              (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    // With true, full paths are returned, and the walk stops at the limit of 3.
    EXPECT_EQ(walkFilePaths(root, true, 3),
              (QStringList{root + "/a.txt", root + "/b.txt", root + "/sub/c.txt"}));
    EXPECT_TRUE(walkFilePaths(root + "/missing").isEmpty());
}

// UPPER.TXT does not match ".txt". file2 sorts before file10, and the files of sub come after the
// root's files.
TEST(WalkFilePaths, ExtensionFilterIsCaseExactAndNatural)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    for (const char *name :
         {"file10.txt", "file2.txt", "file1.txt", "UPPER.TXT", "sub/inner.txt", "notes.md"})
        writeTestFile(root + '/' + name);
    EXPECT_EQ(filesWithExtensions(root, {".txt"}),
              (QStringList{root + "/file1.txt", root + "/file2.txt", root + "/file10.txt",
                           root + "/sub/inner.txt"}));
}

TEST(WalkFilePaths, Extension)
{
    // Only the last suffix of the file name counts: a dot in a folder name or at the very start
    // gives "", and the case is kept.
    EXPECT_EQ(fileExtension("/a/b/c.tar.gz"), ".gz");
    EXPECT_EQ(fileExtension("/a/b.d/name"), "");
    EXPECT_EQ(fileExtension(".profile"), "");
    EXPECT_EQ(fileExtension("x.Txt"), ".Txt");
}
