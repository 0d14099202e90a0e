#include "search/regexp_function.h"

#include "corpus/store/sqlite_db.h"
#include "search/query_compiler_ast.h"

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

struct Fixture
{
    SqliteDb db;
    QStringList warnings;

    explicit Fixture(bool caseSensitive, int timeLimit = 1000, int64_t budgetMs = 60000)
    {
        auto opened = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
        EXPECT_TRUE(opened.ok());
        db = std::move(opened).value();
        RegexpOptions options;
        options.caseSensitive = caseSensitive;
        options.timeLimit = timeLimit;
        options.budgetMs = budgetMs;
        options.warningSink = [this](const QString &w) { warnings << w; };
        EXPECT_TRUE(setupSearchConnection(db, options).ok());
        EXPECT_TRUE(db.exec("CREATE TABLE lexicon (type TEXT, pattern TEXT);"
                            "INSERT INTO lexicon VALUES ('walk', 'w.lk'), ('talk', '^t'),"
                            " ('Walker', 'ER$'), (NULL, 'x'), ('dog', NULL);")
                        .ok());
    }

    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        auto v = db.scalar(sql, binds);
        EXPECT_TRUE(v.ok()) << v.error().text().toStdString();
        return v.ok() ? *v : QVariant();
    }
};

} // namespace

TEST(Regexp, MatchesAnywhereWithCaseOption)
{
    struct Case
    {
        const char *pattern;
        QVariant value;
        bool caseSensitive;
        int expected;
    };
    const Case cases[] = {
        {"the", "The", false, 1},
        {"the", "The", true, 0},
        {"th", "bathe", false, 1},
        {"^the$", "bathe", false, 0},
        {"É", "été", false, 1},
        {"\\p{L}+", "日本", true, 1},
        {"^\\#1$", "#1", false, 1},
        {"^wa((l)|(r))k$", "wark", false, 1},
        {"^e\\.g\\.$", "e.g.", false, 1},
        {"^e\\.g\\.$", "exgx", false, 0},
        // Every escape the query compiler writes is a literal for the engine.
        {"^a\\ b\\-c\\&d\\~e\\#f\\{\\}$", "a b-c&d~e#f{}", false, 1},
        {"𝔸", "x𝔸y", true, 1},
        {"the", QVariant(), false, 0}, // NULL value
        {"1", QVariant(12), false, 0}, // a value that is not text
    };
    for (const Case &c : cases) {
        Fixture f(c.caseSensitive);
        EXPECT_EQ(f.value("SELECT regexp(?, ?)", {QString::fromUtf8(c.pattern), c.value}).toInt(),
                  c.expected)
            << c.pattern;
    }
    Fixture f(false);
    EXPECT_EQ(f.value("SELECT regexp(NULL, 'x')").toInt(), 0);
}

TEST(Regexp, OperatorFormTakesThePatternFromTheRightAndCachesPerRow)
{
    Fixture f(false);
    // "X REGEXP ?" binds the pattern; it is compiled once for the statement.
    EXPECT_EQ(f.value("SELECT group_concat(type, ',') FROM lexicon WHERE type REGEXP ?", {"^W"})
                  .toString(),
              "walk,Walker");
    // A pattern that changes from row to row is compiled for each row.
    EXPECT_EQ(
        f.value("SELECT group_concat(type, ',') FROM lexicon WHERE type REGEXP pattern").toString(),
        "walk,talk,Walker");
    EXPECT_TRUE(f.warnings.isEmpty());
}

TEST(Regexp, InvalidPatternIsWarnedOncePerRun)
{
    Fixture f(false);
    EXPECT_EQ(f.value("SELECT count(*) FROM lexicon WHERE type REGEXP ?", {"wa[lk"}).toInt(), 0);
    EXPECT_EQ(f.value("SELECT count(*) FROM lexicon WHERE type REGEXP ?", {"(("}).toInt(), 0);
    ASSERT_EQ(f.warnings.size(), 1);
    EXPECT_TRUE(f.warnings[0].startsWith("Invalid regex pattern. Please check your query.\n\n"))
        << f.warnings[0].toStdString();
    EXPECT_GT(f.warnings[0].size(), int(strlen(kInvalidRegexWarning)) + 2); // the error text

    // A new registration is a new run: the next failure is warned again.
    RegexpOptions options;
    options.warningSink = [&](const QString &w) { f.warnings << w; };
    ASSERT_TRUE(registerRegexpFunction(f.db, options).ok());
    EXPECT_EQ(f.value("SELECT regexp('[', 'x')").toInt(), 0);
    EXPECT_EQ(f.warnings.size(), 2);
}

// The warning names the problem in words with its position (in characters,
// from 0) and the pattern; a bracket left open, or a ")" that closes nothing,
// is named by its own position rather than where ICU noticed it. A pattern
// the compiler made from a wildcard value typed with Regex off is the user's
// search pattern, explained by that value.
TEST(Regexp, InvalidPatternsAreNamedInWords)
{
    const QString regex = QString(kInvalidRegexWarning) + "\n\n";
    const QString search = QString(kInvalidSearchPatternWarning) + "\n\n";
    const QueryCompilerAST wildcards(MatchOptions{true, false, false});
    const struct
    {
        QString pattern;
        QString warning;
    } cases[] = {
        {"(the", regex + "An unclosed parenthesis \"(\" at position 0 of the pattern \"(the\"."},
        {"lov(e", regex + "An unclosed parenthesis \"(\" at position 3 of the pattern \"lov(e\"."},
        {"(a(b)", regex + "An unclosed parenthesis \"(\" at position 0 of the pattern \"(a(b)\"."},
        {"(a)(b", regex + "An unclosed parenthesis \"(\" at position 3 of the pattern \"(a)(b\"."},
        {"lov)e",
         regex +
             "A parenthesis \")\" that closes no group at position 3 of the pattern \"lov)e\"."},
        // Brackets that are escaped, quoted or inside a set are no groups.
        {"\\((x", regex + "An unclosed parenthesis \"(\" at position 2 of the pattern \"\\((x\"."},
        {"\\Q(\\E(x",
         regex + "An unclosed parenthesis \"(\" at position 5 of the pattern \"\\Q(\\E(x\"."},
        {"[(]x)",
         regex +
             "A parenthesis \")\" that closes no group at position 4 of the pattern \"[(]x)\"."},
        {QString::fromUtf8("\xF0\x9D\x92\x9C("),
         regex + QString::fromUtf8("An unclosed parenthesis \"(\" at position 1 of the pattern "
                                   "\"\xF0\x9D\x92\x9C(\".")},
        {"[z", regex + "An unclosed bracket [...] at position 0 of the pattern \"[z\"."},
        {"the[a[b]",
         regex + "An unclosed bracket [...] at position 3 of the pattern \"the[a[b]\"."},
        {"a{3,1}",
         regex + "A repeat count {min,max} whose max is below its min at position 6 of the pattern "
                 "\"a{3,1}\"."},
        {"\\p{Nope}",
         regex + "An unknown or malformed property such as \\p{L} at position 8 of the pattern "
                 "\"\\p{Nope}\"."},
        {wildcards.get_type_sql("LEX0", "[the").bind_values.value(0),
         search + "The bracket choice [...] in \"[the\" is not closed."},
        {wildcards.get_type_sql("LEX0", "wa[l,r").bind_values.value(0),
         search + "The bracket choice [...] in \"wa[l,r\" is not closed."},
        {wildcards.get_type_sql("LEX0", "[a,b]x[c,d]").bind_values.value(0),
         search + "The value \"[a,b]x[c,d]\" holds more than one bracket choice [...]; a value "
                  "can hold one."},
    };
    for (const auto &c : cases) {
        Fixture f(false);
        EXPECT_EQ(f.value("SELECT count(*) FROM lexicon WHERE type REGEXP ?", {c.pattern}).toInt(),
                  0);
        ASSERT_EQ(f.warnings.size(), 1) << c.pattern.toStdString();
        EXPECT_EQ(f.warnings[0], c.warning) << f.warnings[0].toStdString();
        EXPECT_TRUE(isInvalidPatternWarning(f.warnings[0]));
    }
}

TEST(Regexp, CatastrophicPatternGivesUpWithZero)
{
    // Without a limit, (a+)+$ against many a's followed by "b" backtracks for
    // ages; the matcher's step limit ends it and the row does not match. That
    // is reported as a time-out, not as an invalid pattern.
    Fixture f(true, 10);
    const QString value = QString(40, 'a') + "b";
    EXPECT_EQ(f.value("SELECT regexp('(a+)+$', ?)", {value}).toInt(), 0);
    ASSERT_EQ(f.warnings.size(), 1);
    EXPECT_EQ(f.warnings[0], QString(kRegexTimeOutWarning) + "\n\n(a+)+$");
    // The same statement shape still matches what the limit allows.
    EXPECT_EQ(f.value("SELECT regexp('(a+)+$', 'aab')").toInt(), 0);
    EXPECT_EQ(f.value("SELECT regexp('(a+)+b$', 'aab')").toInt(), 1);
}

TEST(Regexp, CaseSensitiveLikeFollowsTheCaseOption)
{
    Fixture caseOn(true);
    EXPECT_EQ(caseOn.value("SELECT 'Walk' LIKE 'walk%'").toInt(), 0);
    Fixture caseOff(false);
    EXPECT_EQ(caseOff.value("SELECT 'Walk' LIKE 'walk%'").toInt(), 1);
}

// All calls of a run share one budget: once it is spent, the statement fails
// with the budget's text, and so does every later one of the run.
TEST(Regexp, BudgetEndsTheStatementsOfTheRun)
{
    Fixture f(true, 1000, 50);
    auto db = f.db.exec("CREATE TABLE v (t TEXT)");
    ASSERT_TRUE(db.ok());
    auto insert = f.db.prepare("INSERT INTO v VALUES (?)");
    for (int i = 0; i < 200; ++i) {
        insert->reset();
        insert->bind(1, QString(30 + i % 5, 'a') + "b");
        ASSERT_TRUE(insert->run());
    }
    auto failed = f.db.scalar("SELECT count(*) FROM v WHERE t REGEXP '(a+)+$'");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(isRegexBudgetError(failed.error().text())) << failed.error().text().toStdString();
    EXPECT_FALSE(f.db.scalar("SELECT regexp('a', 'a')").ok());
    for (const QString &w : f.warnings)
        EXPECT_FALSE(w.startsWith(kInvalidRegexWarning)) << w.toStdString();
}
