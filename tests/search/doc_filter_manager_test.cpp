/*
 * Tests the per-corpus document filter store and the manager that guards it across threads.
 * DocFilterStore keeps filters by corpus path and role (target, reference or corpus-wide), cleans
 * the values it is given, and renders them in three forms: a WHERE clause with bound parameters,
 * an inline doc_id condition with quoted literals, and SQL search terms. MetadataDb builds an
 * in-memory SQLite corpus whose metadata holds values that break pasted SQL and a column name
 * containing a double quote, so every form is run against real rows. DocFilterManager is driven
 * through write, read and snapshot, including from several threads at once.
 */
#include "search/doc_filter_manager.h"

#include "corpus/store/sqlite_db.h"
#include "search/bar_split.h"
#include "search/sql_term.h"

#include <QSet>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Lets expected filters be written inline as column-to-values pairs.
DocFilter filterOf(std::initializer_list<std::pair<const QString, QStringList>> columns)
{
    return DocFilter(columns);
}

// A docs table of four documents and a doc_metadata table whose values and
// one column name are hostile to SQL written by pasting text.
struct MetadataDb
{
    // Opened by the constructor; every query helper runs on it.
    SqliteDb db;
    static const QString kTrick;  // value that would end a literal and add a statement
    static const QString kColumn; // column name holding a double quote

    // Four documents: document 3 has two metadata rows and document 4 has none, so a metadata
    // filter never matches document 4, and document 3 matches through either of its rows.
    MetadataDb()
    {
        auto opened = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
        EXPECT_TRUE(opened.ok());
        db = std::move(opened).value();
        EXPECT_TRUE(db.exec("CREATE TABLE docs (doc_id INTEGER PRIMARY KEY, doc_file_name TEXT);"
                            "INSERT INTO docs VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd');")
                        .ok());
        // The odd column name goes through quoteIdentifier, so the table gets exactly that name
        // with the quote inside it.
        EXPECT_TRUE(db.exec(QStringLiteral("CREATE TABLE doc_metadata (doc_id INTEGER NOT NULL, "
                                           "filename TEXT NOT NULL, category TEXT, %1 TEXT)")
                                .arg(quoteIdentifier(kColumn)))
                        .ok());
        // The filename column is always an empty string; doc_id, category and the odd column are
        // bound at positions 1, 2 and 3.
        auto insert = db.prepare(QStringLiteral("INSERT INTO doc_metadata VALUES (?, '', ?, ?)"));
        const QVector<std::tuple<int, QString, QString>> rows = {
            {1, kTrick, "x"}, {2, "news|sport", "y"}, {3, "Ünïcode ✓ 😀", "x"}, {3, "other", "z"},
            // document 4 has no metadata row
        };
        for (const auto &[doc, category, odd] : rows) {
            // Resetting lets the same prepared statement run again for the next row.
            insert->reset();
            insert->bind(1, doc).bind(2, category).bind(3, odd);
            EXPECT_TRUE(insert->run());
        }
    }

    // Binds the values in order and returns the first column of each row. If prepare fails, it
    // records the SQL and the error and returns an empty list, so the caller's comparison fails
    // instead of crashing.
    QList<qint64> docIds(const QString &sql, const QVariantList &binds = {})
    {
        QList<qint64> ids;
        auto stmt = db.prepare(sql);
        EXPECT_TRUE(stmt.ok()) << sql.toStdString() << "\n" << stmt.error().text().toStdString();
        if (!stmt)
            return ids;
        stmt->bindAll(binds);
        while (stmt->step() == Statement::Step::Row)
            ids << stmt->int64(0);
        return ids;
    }
};

// Pasted into a single-quoted literal, the quote and the parenthesis would close it and the rest
// would drop docs; the last case checks the table still holds four rows.
const QString MetadataDb::kTrick = QStringLiteral("x'); DROP TABLE docs; --");
const QString MetadataDb::kColumn = QStringLiteral("we\"ird col");

} // namespace

TEST(DocFilterStore, SetCleansValuesAndEmptyPathIsNoKey)
{
    DocFilterStore store;
    // Column names and values are trimmed, blank and duplicate values dropped and the rest sorted.
    // The doc_id column, the blank column name and a column left with no values all go: " genre "
    // with " b ", "a", "b" becomes genre {a, b}.
    store.set_filter("/c.db",
                     {{" genre ", {" b ", "a", "b", "", "  "}},
                      {"doc_id", {"1"}},
                      {" ", {"x"}},
                      {"year", {" "}}},
                     "target");
    EXPECT_EQ(store.get_filter("/c.db", "target"), filterOf({{"genre", {"a", "b"}}}));
    // The path is trimmed as well, so " /c.db " finds "/c.db".
    EXPECT_EQ(store.get_values(" /c.db ", "genre", "target"), (QStringList{"a", "b"}));

    // Values in code-point order: U+FFFD before U+1F600 (UTF-16 order differs).
    const QString replacement = QString(QChar(0xFFFD));
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    store.set_category_filter("/c.db", {smiley, replacement, "Z"}, "reference");
    EXPECT_EQ(store.get_category_values("/c.db", "reference"),
              (QStringList{"Z", replacement, smiley}));

    // Only blanks or only doc_id: the key goes.
    store.set_filter("/c.db", {{"genre", {" ", ""}}, {"doc_id", {"3"}}}, "target");
    EXPECT_FALSE(store.has_filter("/c.db", "target"));
    EXPECT_TRUE(store.has_filter("/c.db", "reference"));

    // With a null or blank path, set is ignored, clear does nothing and every query comes back
    // empty; the /c.db entry is left alone.
    for (const QString &path : {QString(), QStringLiteral("   ")}) {
        store.set_filter(path, {{"genre", {"a"}}}, "target");
        store.clear_filter(path, "reference");
        EXPECT_TRUE(store.get_filter(path, "target").empty());
        EXPECT_FALSE(store.has_filter(path));
        EXPECT_TRUE(store.build_sql_terms(path).isEmpty());
        EXPECT_TRUE(store.build_doc_id_condition(path).isEmpty());
        EXPECT_TRUE(store.get_docs_where_clause_and_params(path).clause.isEmpty());
    }
    EXPECT_TRUE(store.has_filter("/c.db", "reference"));
}

TEST(DocFilterStore, RolesAndCorpusWideFallback)
{
    DocFilterStore store;
    // Without a role argument the filter is stored corpus-wide.
    store.set_category_filter("/c.db", {"all"});
    // A role without its own filter sees the corpus-wide one unless fallback is off.
    EXPECT_EQ(store.get_category_values("/c.db", "target"), QStringList{"all"});
    EXPECT_TRUE(store.has_filter("/c.db", "target"));
    // A false third argument turns off the corpus-wide fallback.
    EXPECT_FALSE(store.has_filter("/c.db", "target", false));
    EXPECT_TRUE(store.build_sql_terms("/c.db", "reference", false).isEmpty());

    // "Target" with blanks is the same role as "target"; once it has its own
    // filter the corpus-wide one plays no part for it.
    store.set_category_filter("/c.db", {"own"}, " Target ");
    EXPECT_EQ(store.get_category_values("/c.db", "target"), QStringList{"own"});
    EXPECT_EQ(store.get_category_values("/c.db", "reference"), QStringList{"all"});

    // A role-specific clear leaves the corpus-wide filter.
    store.clear_filter("/c.db", "TARGET");
    EXPECT_EQ(store.get_category_values("/c.db", "target"), QStringList{"all"});
    // Clearing without a role removes the corpus-wide filter, the last entry left, so the store is
    // empty.
    store.clear_filter("/c.db");
    EXPECT_TRUE(store.isEmpty());

    // The copy returned is the caller's own.
    store.set_category_filter("/c.db", {"a"}, "target");
    // get_filter returns a value, so appending to it leaves the stored values as they were.
    DocFilter copy = store.get_filter("/c.db", "target");
    copy["category"] << "b";
    EXPECT_EQ(store.get_category_values("/c.db", "target"), QStringList{"a"});
}

TEST(DocFilterStore, RendersTheThreeForms)
{
    DocFilterStore store;
    // Form A sorts the columns (author before genre) and their values. Each column becomes its own
    // subquery, joined with AND, and the parameters follow the placeholders in order: O'Brien, a,
    // b.
    store.set_filter("/c.db", {{"genre", {"b", "a"}}, {"author", {"O'Brien"}}}, "target");

    const DocsWhereClause a = store.get_docs_where_clause_and_params("/c.db", "target");
    EXPECT_EQ(a.clause,
              "WHERE doc_id IN (SELECT doc_id FROM doc_metadata WHERE \"author\" IN (?)) "
              "AND doc_id IN (SELECT doc_id FROM doc_metadata WHERE \"genre\" IN (?, ?))");
    EXPECT_EQ(a.params, (QVariantList{"O'Brien", "a", "b"}));

    // Form B inlines the literals with single quotes doubled, as in O''Brien, and uses the column
    // expression the caller passes.
    EXPECT_EQ(store.build_doc_id_condition("/c.db", "S0_doc_id", "target"),
              "S0_doc_id IN (SELECT doc_id FROM doc_metadata WHERE \"author\" IN ('O''Brien')) "
              "AND S0_doc_id IN (SELECT doc_id FROM doc_metadata WHERE \"genre\" IN ('a', 'b'))");

    // Form C gives one term per column, each a list of table, condition and column, with the
    // condition's inner double quotes backslash-escaped.
    EXPECT_EQ(store.build_sql_terms("/c.db", "target"),
              (QStringList{"[\"docs\", \"doc_id IN (SELECT doc_id FROM doc_metadata WHERE "
                           "\\\"author\\\" IN ('O''Brien'))\", \"doc_id\"]",
                           "[\"docs\", \"doc_id IN (SELECT doc_id FROM doc_metadata WHERE "
                           "\\\"genre\\\" IN ('a', 'b'))\", \"doc_id\"]"}));

    // Bars are escaped and characters outside ASCII written as \u escapes.
    store.set_category_filter("/c.db", {"a|b", "é"}, "reference");
    const QStringList terms = store.build_sql_terms("/c.db", "reference");
    ASSERT_EQ(terms.size(), 1);
    EXPECT_TRUE(terms[0].contains("'a\\|b', '\\u00e9'")) << terms[0].toStdString();
    EXPECT_EQ(splitAtUnescapedBars(terms[0] + "|" + terms[0]).size(), 2);
}

// Each case is run through all three forms against the database and must select the same
// documents.
TEST(DocFilterStore, HostileValuesAndNamesStayDataWhenRun)
{
    MetadataDb meta;
    DocFilterStore store;
    struct Case
    {
        const char *name;
        QMap<QString, QStringList> filter;
        QList<qint64> expected;
    };
    // Expected ids traced: x in the odd column matches docs 1 and 3; category other or news|sport
    // gives {2, 3}, the odd column x or y gives {1, 2, 3}, and AND leaves {2, 3}.
    const Case cases[] = {
        {"quote and statement in a value", {{"category", {MetadataDb::kTrick}}}, {1}},
        {"bar in a value", {{"category", {"news|sport"}}}, {2}},
        {"non-ASCII and astral", {{"category", {"Ünïcode ✓ 😀"}}}, {3}},
        {"column name with a double quote", {{MetadataDb::kColumn, {"x"}}}, {1, 3}},
        {"two columns combine with AND",
         {{"category", {"other", "news|sport"}}, {MetadataDb::kColumn, {"x", "y"}}},
         {2, 3}},
        {"alternatives within a column", {{"category", {MetadataDb::kTrick, "other"}}}, {1, 3}},
    };
    for (const Case &c : cases) {
        // Setting the same path and role replaces the previous case's filter.
        store.set_filter("/m.db", c.filter, "target");

        const DocsWhereClause a = store.get_docs_where_clause_and_params("/m.db", "target");
        EXPECT_EQ(meta.docIds("SELECT doc_id FROM docs " + a.clause + " ORDER BY doc_id", a.params),
                  c.expected)
            << c.name;

        const QString b = store.build_doc_id_condition("/m.db", "docs.doc_id", "target");
        EXPECT_EQ(meta.docIds("SELECT doc_id FROM docs WHERE " + b + " ORDER BY doc_id"),
                  c.expected)
            << c.name;

        // Form C goes through the reader of SQL search terms, after being
        // joined to a typed term with "|", as the search workers do.
        const QString joined = joinSqlSearchTerms({"[\"docs\", \"doc_id > 0\", \"doc_id\"]"},
                                                  store.build_sql_terms("/m.db", "target"));
        const SqlTermList parsed = parseSqlSearchTerms(joined);
        ASSERT_TRUE(parsed.ok()) << c.name << parsed.detail.toStdString();
        // "R0" is the alias of docs in the query; the fragments supply its joins and conditions.
        const SqlTermFragments f = buildSqlTermFragments(parsed.terms, "R0");
        const QString sql = "SELECT R0.doc_id FROM docs AS R0 " + f.joins.join(' ') + " WHERE " +
                            f.conditions.join(" AND ") + " ORDER BY R0.doc_id";
        EXPECT_EQ(meta.docIds(sql), c.expected) << c.name;
    }
    // After every case docs still exists with four rows, so no value ran as a statement.
    EXPECT_TRUE(meta.db.tableExists("docs"));
    EXPECT_EQ(meta.docIds("SELECT doc_id FROM docs").size(), 4);
}

TEST(DocFilterStore, SwapMovesEachCorpusFilterToItsNewRole)
{
    DocFilterStore store;
    const DocFilter fa = filterOf({{"category", {"fa"}}});
    const DocFilter fb = filterOf({{"category", {"fb"}}});
    store.set_category_filter("/a.db", {"fa"}, "target");
    store.set_category_filter("/b.db", {"fb"}, "reference");
    // A corpus-wide filter on /a.db, which the swaps must leave in place.
    store.set_category_filter("/a.db", {"wide"});

    // A becomes reference, B target.
    store.swap_filters("/b.db", "/a.db");
    EXPECT_EQ(store.get_filter("/b.db", "target"), fb);
    // Fallback is off so that the corpus-wide "wide" cannot answer in place of fa.
    EXPECT_EQ(store.get_filter("/a.db", "reference", false), fa);
    EXPECT_FALSE(store.has_filter("/b.db", "reference"));
    EXPECT_FALSE(store.has_filter("/a.db", "target", false));
    EXPECT_EQ(store.get_category_values("/a.db"), QStringList{"wide"});

    store.swap_filters("/a.db", "/b.db");
    EXPECT_EQ(store.get_filter("/a.db", "target"), fa);
    EXPECT_EQ(store.get_filter("/b.db", "reference"), fb);
    EXPECT_FALSE(store.has_filter("/a.db", "reference", false));
    EXPECT_FALSE(store.has_filter("/b.db", "target"));

    // Only one corpus loaded: A (target) becomes the reference, no new target.
    store.clear_filter("/b.db", "reference");
    // With no corpus in the first argument, A's target filter moves to reference and no target
    // filter is created.
    store.swap_filters("", "/a.db");
    EXPECT_EQ(store.get_filter("/a.db", "reference", false), fa);
    EXPECT_FALSE(store.has_filter("/a.db", "target", false));

    // One corpus in both roles: its two role filters change places.
    store.set_category_filter("/a.db", {"ft"}, "target");
    // Given the same path twice, the two role filters of that corpus trade places.
    store.swap_filters("/a.db", "/a.db");
    EXPECT_EQ(store.get_category_values("/a.db", "target"), QStringList{"fa"});
    EXPECT_EQ(store.get_category_values("/a.db", "reference"), QStringList{"ft"});
}

TEST(DocFilterManager, SnapshotIsUnaffectedByLaterWrites)
{
    DocFilterManager manager;
    // write hands the lambda a mutable store; snapshot returns a separate copy.
    manager.write([](DocFilterStore &s) { s.set_category_filter("/c.db", {"a"}, "target"); });
    const DocFilterStore run = manager.snapshot();
    const QStringList termsAtStart = run.build_sql_terms("/c.db", "target");

    manager.write([](DocFilterStore &s) {
        s.set_category_filter("/c.db", {"b"}, "target");
        s.swap_filters("/x.db", "/c.db");
        s.clear_filter("/c.db", "reference");
    });

    EXPECT_EQ(run.get_category_values("/c.db", "target"), QStringList{"a"});
    EXPECT_EQ(run.build_sql_terms("/c.db", "target"), termsAtStart);
    // The manager's own store shows the later writes: the swap moved the target filter of /c.db to
    // reference, and the clear then removed it.
    EXPECT_FALSE(
        manager.read([](const DocFilterStore &s) { return s.has_filter("/c.db", "target"); }));
    // doc_filter_manager returns the same instance on every call.
    EXPECT_EQ(&doc_filter_manager(), &doc_filter_manager());
}

TEST(DocFilterManager, ConcurrentWritesAndReadsSeeWholeOperations)
{
    // The writer swaps roles back and forth and rewrites the filters; a swap
    // takes a filter out and stores it again, so a reader that saw it half
    // done would find a corpus with no filter in either role.
    DocFilterManager manager;
    // Each corpus starts with exactly one filter holding one value, the state every reader checks
    // for.
    manager.write([](DocFilterStore &s) {
        s.set_category_filter("/a.db", {"v0"}, "target");
        s.set_category_filter("/b.db", {"v0"}, "reference");
    });
    std::atomic<bool> done{false};
    // Counts snapshots in which a corpus showed anything other than a single value in its current
    // role.
    std::atomic<int> torn{0};

    std::thread writer([&] {
        for (int i = 1; i <= 2000; ++i) {
            // Each step under its own lock, so readers see the states between:
            // A -> reference and B -> target, then back.
            manager.write([](DocFilterStore &s) { s.swap_filters("/b.db", "/a.db"); });
            manager.write([](DocFilterStore &s) { s.swap_filters("/a.db", "/b.db"); });
            // v cycles through v1 to v6 and v0; 2000 mod 7 is 5, so the last value written is v5,
            // checked at the end.
            const QString v = QStringLiteral("v%1").arg(i % 7);
            manager.write(
                [&](DocFilterStore &s) { s.set_category_filter("/a.db", {v}, "target"); });
            manager.write(
                [&](DocFilterStore &s) { s.set_category_filter("/b.db", {v}, "reference"); });
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                const DocFilterStore s = manager.snapshot();
                // The reader checks whichever role holds A's filter. Fallback is off so a
                // corpus-wide filter cannot stand in.
                const QStringList a = !s.has_filter("/a.db", "target", false)
                                          ? s.get_category_values("/a.db", "reference")
                                          : s.get_category_values("/a.db", "target");
                const QStringList b = !s.has_filter("/b.db", "reference", false)
                                          ? s.get_category_values("/b.db", "target")
                                          : s.get_category_values("/b.db", "reference");
                if (a.size() != 1 || b.size() != 1)
                    ++torn;
                (void)manager.read(
                    [](const DocFilterStore &s) { return s.build_sql_terms("/a.db", "target"); });
            }
        });
    }
    // All threads are joined before the counters and final state are checked.
    writer.join();
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(manager.read(
                  [](const DocFilterStore &s) { return s.get_category_values("/a.db", "target"); }),
              QStringList{"v5"});
}
