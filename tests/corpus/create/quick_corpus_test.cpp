/*
 * Tests the two quick-corpus naming helpers. get_next_quick_corpus_name scans a folder for
 * numbered quick-corpus files and proposes the next number. normalize_quick_corpus_name cleans a
 * typed name, or refuses it with a message meant for the user. Neither helper keeps state; the
 * first one only reads the folder it is given.
 */
#include "corpus/create/quick_corpus.h"

#include "../../test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

TEST(QuickCorpusName, NextNumberAfterHighest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(get_next_quick_corpus_name(dir.path()), QStringLiteral("quick_corpus_1"));
    // A folder that does not exist is treated like an empty one, not as an error.
    EXPECT_EQ(get_next_quick_corpus_name(dir.filePath("missing")),
              QStringLiteral("quick_corpus_1"));

    // Only regular files named quick_corpus_<digits>.db count. "007" reads as 7, while
    // my_corpus.db, the non-numeric x, the .bak suffix and the name without .db are all skipped.
    for (const char *name : {"quick_corpus_1.db", "quick_corpus_007.db", "my_corpus.db",
                             "quick_corpus_x.db", "quick_corpus_30.db.bak", "quick_corpus_12"})
        writeTestFile(dir.filePath(name));
    // Folders are skipped even when the name matches, so 50 is never counted.
    QDir(dir.path()).mkdir("quick_corpus_50.db"); // a folder, not a corpus
    // The highest counted number is 7, from "007", so the result is 8, written without leading
    // zeros.
    EXPECT_EQ(get_next_quick_corpus_name(dir.path()), QStringLiteral("quick_corpus_8"));

    // Letter case does not matter; gaps are not filled.
    writeTestFile(dir.filePath("Quick_Corpus_20.DB"));
    // 20 is now the highest, giving 21.
    EXPECT_EQ(get_next_quick_corpus_name(dir.path()), QStringLiteral("quick_corpus_21"));
}

TEST(QuickCorpusName, Normalize)
{
    const QString forbidden =
        QStringLiteral("The corpus name cannot contain any of these characters: <>:\"/\\|?*");
    // Trimming and the removal of one trailing ".db", in any letter case, come before the checks.
    // So "name.db.db" keeps one ".db" and "   .db" ends up empty. Device names are refused in any
    // case and also with an extension ("Con.txt"), yet COM0, COM10 and "console" pass.
    const struct
    {
        QString raw;
        QString expected; // the name, or the message when refused
        bool ok;
    } cases[] = {
        {QStringLiteral("  My Corpus.DB  "), QStringLiteral("My Corpus"), true},
        {QStringLiteral("name.db.db"), QStringLiteral("name.db"), true},
        {QStringLiteral("name  .db"), QStringLiteral("name"), true},
        {QStringLiteral("Korpus Ünïcode 語料"), QStringLiteral("Korpus Ünïcode 語料"), true},
        {QStringLiteral("COM10"), QStringLiteral("COM10"), true},
        {QStringLiteral("COM0"), QStringLiteral("COM0"), true},
        {QStringLiteral("console"), QStringLiteral("console"), true},
        {QStringLiteral("   .db"), QStringLiteral("Enter a corpus name."), false},
        {QString(), QStringLiteral("Enter a corpus name."), false},
        {QStringLiteral(".."), QStringLiteral("The corpus name is not valid."), false},
        {QStringLiteral("."), QStringLiteral("The corpus name is not valid."), false},
        {QStringLiteral("name."), QStringLiteral("The corpus name cannot end with a dot or space."),
         false},
        {QStringLiteral("a\tb"),
         QStringLiteral("The corpus name cannot contain control characters."), false},
        {QStringLiteral("a/b"), forbidden, false},
        {QStringLiteral("what?"), forbidden, false},
        {QStringLiteral("con"), QStringLiteral("That name is reserved by the operating system."),
         false},
        {QStringLiteral("Con.txt"),
         QStringLiteral("That name is reserved by the operating system."), false},
        {QStringLiteral("lpt9"), QStringLiteral("That name is reserved by the operating system."),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        auto r = normalize_quick_corpus_name(c.raw);
        // Asserting first ends a case when ok disagrees, so the next line only reads the side of r
        // that holds a value.
        ASSERT_EQ(r.ok(), c.ok);
        EXPECT_EQ(c.ok ? *r : r.error().message, c.expected);
    }
}
