// The collocate list builder on small corpora made by the corpus creator:
// windows (spans, document edges, terms of several words, alternatives,
// overlapping windows), keys by list type and Case, every measure against
// values computed here from the hand-counted tables, the thresholds, the
// rounding, and runs that end with a warning.
#include <gtest/gtest.h>

#include "../../../search/worker_signals.h"
#include "../../word/word_test_corpora.h"
#include "corpus/store/sqlite_db.h"
#include "tools/collocate/engine/create_collocate_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace lexmera {
namespace {

using BuildLog = testing::WorkerSignals;

BuildLog runBuilder(const CollocateParams &params, const ContextParams &context = {})
{
    BuildLog log;
    CreateCollocateList builder(params, context, SQLParams{});
    log.follow(builder);
    builder.start();
    return log;
}

struct StoredRow
{
    QString type;
    int64_t freq_s, freq_lr, freq_l, freq_r, range;
    double likelihood, effect;
    QStringList positions; // each id as "doc_id.doc_lex_token_id"
};

// The rows of `collocates`, by type.
std::map<QString, StoredRow> storedRows(const QString &path)
{
    std::map<QString, StoredRow> out;
    auto db = SqliteDb::open(path);
    EXPECT_TRUE(db.ok());
    if (!db.ok())
        return out;
    auto read = db->prepare("SELECT type, freq_s, freq_lr, freq_l, freq_r, \"range\", "
                            "likelihood, effect, ids FROM collocates");
    EXPECT_TRUE(read.ok());
    while (read->step() == Statement::Step::Row) {
        StoredRow r{read->text(0),  read->int64(1), read->int64(2),
                    read->int64(3), read->int64(4), read->int64(5),
                    read->real(6),  read->real(7),  {}};
        const QStringList ids = read->text(8).split(',');
        int64_t previous = -1;
        for (const QString &id : ids) {
            EXPECT_GT(id.toLongLong(), previous) << "ids ascending and distinct";
            previous = id.toLongLong();
            auto pos = db->prepare("SELECT doc_id, doc_lex_token_id FROM corpus WHERE id = ?");
            pos->bind(1, int64_t(id.toLongLong()));
            EXPECT_EQ(pos->step(), Statement::Step::Row);
            r.positions << QStringLiteral("%1.%2").arg(pos->int64(0)).arg(pos->int64(1));
        }
        out[r.type] = r;
    }
    return out;
}

// "type:freq_s:freq_l:freq_r:range:distinct ids" per row, by type.
QStringList countsOf(const std::map<QString, StoredRow> &rows)
{
    QStringList out;
    for (const auto &[type, r] : rows) {
        EXPECT_EQ(r.freq_lr, r.freq_l + r.freq_r);
        out << QStringLiteral("%1:%2:%3:%4:%5:%6")
                   .arg(type)
                   .arg(r.freq_s)
                   .arg(r.freq_l)
                   .arg(r.freq_r)
                   .arg(r.range)
                   .arg(r.positions.size());
    }
    return out;
}

int64_t scalar(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path);
    auto v = db->scalar(sql);
    return v.ok() ? v->toLongLong() : -1;
}

class CollocateBuilderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        // 15 tokens. "x" at d1 2 and 5, d2 0; "new york" in d3.
        s_plain = word_test::buildTextCorpus(
            s_dir->path(), "plain",
            {{{"d1.txt", "p q x r s x t"}, {"d2.txt", "x u v"}, {"d3.txt", "u new york v w"}}});
        s_tagged = word_test::buildTextCorpus(
            s_dir->path(), "tagged",
            {{{"d1.txt", "The_DT_the cat_NN_cat sat_VBD_sit on_IN_on the_DT_the mat_NN_mat"},
              {"d2.txt", "the_DT_the cat_NN_cat ran_VBD_run"}},
             true});
    }
    static void TearDownTestSuite() { delete s_dir; }

    static CollocateParams params(const QString &path, const QString &query, int left, int right)
    {
        CollocateParams p;
        p.corpus_path = path;
        p.search_query = query;
        p.search_with_words = true;
        p.span_left = left;
        p.span_right = right;
        p.likelihood_measure_threshold = "All values";
        p.effect_size_measure_threshold = "All values";
        return p;
    }

    static QTemporaryDir *s_dir;
    static QString s_plain;
    static QString s_tagged;
};

QTemporaryDir *CollocateBuilderTest::s_dir = nullptr;
QString CollocateBuilderTest::s_plain;
QString CollocateBuilderTest::s_tagged;

struct WindowCase
{
    const char *name;
    QString query;
    int left, right;
    QStringList rows;
};

// The window cases on the plain corpus.
QList<WindowCase> windowCases()
{
    // Corpus frequencies: p q r s t w new york 1, u v 2, x 3. A window that
    // runs past a document's edge gives nothing on its side (x at d1 5 has
    // no 2-token right window, x at d2 0 no left one).
    return {
        // r and s lie in the right window of the first x and the left window
        // of the second: counted twice, listed once.
        {"both sides",
         "x",
         2,
         2,
         {"p:4:1:0:1:1", "q:4:1:0:1:1", "r:4:1:1:1:1", "s:4:1:1:1:1", "u:8:0:1:1:1",
          "v:8:0:1:1:1"}},
        {"left span 0", "x", 0, 2, {"r:2:0:1:1:1", "s:2:0:1:1:1", "u:4:0:1:1:1", "v:4:0:1:1:1"}},
        {"unequal spans",
         "x",
         2,
         1,
         {"p:3:1:0:1:1", "q:3:1:0:1:1", "r:3:1:1:1:1", "s:3:1:0:1:1", "t:3:0:1:1:1",
          "u:6:0:1:1:1"}},
        // york is part of the hit, never its collocate; v and w follow it.
        {"two-word term", "new york", 1, 2, {"u:6:1:0:1:1", "v:6:0:1:1:1", "w:3:0:1:1:1"}},
        // Each alternative's right window starts after its own last word.
        {"alternatives of different lengths",
         "x|new york",
         0,
         1,
         {"r:1:0:1:1:1", "t:1:0:1:1:1", "u:2:0:1:1:1", "v:2:0:1:1:1"}},
        // v after u in d2 and after york in d3: range 2.
        {"range over documents", "u|york", 0, 1, {"new:1:0:1:1:1", "v:2:0:2:2:2"}},
        // Two tokens of one collocate in one window: 2 and two ids.
        {"two in one window",
         "t",
         6,
         0,
         {"p:6:1:0:1:1", "q:6:1:0:1:1", "r:6:1:0:1:1", "s:6:1:0:1:1", "x:18:2:0:1:2"}},
        // The rarer second word (r once, x three times) is looked up first;
        // the windows stay those of the whole term.
        {"rarer second word",
         "x r",
         2,
         2,
         {"p:4:1:0:1:1", "q:4:1:0:1:1", "s:4:0:1:1:1", "x:12:0:1:1:1"}},
    };
}

TEST_F(CollocateBuilderTest, WindowsCountPerSideWithinDocumentsAndAfterTheWholeTerm)
{
    for (const WindowCase &c : windowCases()) {
        const BuildLog log = runBuilder(params(s_plain, c.query, c.left, c.right));
        EXPECT_TRUE(log.warnings.isEmpty()) << c.name << log.warnings.join('\n').toStdString();
        EXPECT_EQ(countsOf(storedRows(s_plain)), c.rows) << c.name;
        EXPECT_EQ(log.finished, 1) << c.name;
        EXPECT_EQ(log.progress.last(), 100) << c.name;
    }
}

// A copy of the plain corpus whose `corpus` rows are stored in another
// layout: REBUILD fills `relaid` from `corpus`.
QString relaidCopy(const QString &from, const QString &name, const QString &rebuild)
{
    const QString path = QFileInfo(from).dir().filePath(name + ".db");
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(from, path));
    auto db = SqliteDb::open(path);
    EXPECT_TRUE(db.ok());
    for (const QString &sql :
         {QStringLiteral("CREATE TABLE relaid AS SELECT * FROM corpus WHERE 0"), rebuild,
          QStringLiteral("DROP TABLE corpus"),
          QStringLiteral("ALTER TABLE relaid RENAME TO corpus"),
          QStringLiteral("CREATE INDEX relaid_type_id ON corpus (type_id)"),
          QStringLiteral("CREATE INDEX relaid_position ON corpus (doc_id, doc_lex_token_id)")})
        EXPECT_TRUE(db->exec(sql).ok()) << sql.toStdString() << db->errorMessage().toStdString();
    return path;
}

TEST_F(CollocateBuilderTest, WindowsDoNotDependOnHowTheRowsAreStored)
{
    const QString columns = "id, doc_id, doc_token_id, doc_lex_token_id, type_id, type, type_lc, "
                            "type_ws, pos, headword";
    const QList<std::pair<const char *, QString>> layouts{
        // Positions run against the row order.
        {"reversed", QStringLiteral("INSERT INTO relaid SELECT %1 FROM corpus ORDER BY rowid DESC")
                         .arg(columns)},
        // Three blank rows after every row: more than the rows read around a
        // window.
        {"blank rows between",
         "INSERT INTO relaid SELECT CASE WHEN k.n = 0 THEN c.id ELSE 100000 + 4 * c.id + k.n END, "
         "c.doc_id, c.doc_token_id, CASE WHEN k.n = 0 THEN c.doc_lex_token_id END, "
         "CASE WHEN k.n = 0 THEN c.type_id END, CASE WHEN k.n = 0 THEN c.type ELSE '' END, "
         "CASE WHEN k.n = 0 THEN c.type_lc ELSE '' END, c.type_ws, "
         "CASE WHEN k.n = 0 THEN c.pos END, CASE WHEN k.n = 0 THEN c.headword END "
         "FROM corpus AS c, (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 "
         "UNION ALL SELECT 3) AS k ORDER BY c.rowid, k.n"},
    };
    for (const auto &[layout, rebuild] : layouts) {
        const QString path = relaidCopy(s_plain, layout, rebuild);
        for (const WindowCase &c : windowCases()) {
            const BuildLog log = runBuilder(params(path, c.query, c.left, c.right));
            EXPECT_TRUE(log.warnings.isEmpty()) << layout << c.name;
            EXPECT_EQ(countsOf(storedRows(path)), c.rows) << layout << " " << c.name;
        }
    }
}

TEST_F(CollocateBuilderTest, StoredFrequencyListStandsInOnlyForTheSameRun)
{
    // Tampered so that its totals still hold: p counts 2 and u 1 in the
    // stored list, where the corpus has p once and u twice.
    const auto tamper = [](const QString &path) {
        auto db = SqliteDb::open(path);
        ASSERT_TRUE(db->exec("UPDATE wordlist SET freq = 2 WHERE type = 'p'").ok());
        ASSERT_TRUE(db->exec("UPDATE wordlist SET freq = 1 WHERE type = 'u'").ok());
    };
    const QStringList fresh = windowCases().first().rows;
    const CollocateParams p = params(s_plain, "x", 2, 2);

    // The same run again takes the stored list: its frequencies show.
    runBuilder(p);
    EXPECT_EQ(countsOf(storedRows(s_plain)), fresh);
    tamper(s_plain);
    runBuilder(p);
    const auto reused = storedRows(s_plain);
    EXPECT_EQ(reused.at("p").freq_s, 8);
    EXPECT_EQ(reused.at("u").freq_s, 4);

    // A record of another run, or rows that do not account for the whole
    // corpus: the list is counted again and rewritten.
    struct Case
    {
        const char *name;
        QString change;
    };
    const QList<Case> stale{
        {"another list type", "UPDATE wordlist_info SET list_type = 'pos'"},
        {"Case on", "UPDATE wordlist_info SET search_with_case = 1"},
        {"a search term", "UPDATE wordlist_info SET search_query = 'x'"},
        {"a minimum frequency", "UPDATE wordlist_info SET min_freq = 2"},
        {"the SQL terms on", "UPDATE wordlist_info SET use_sql = 1"},
        {"another token total", "UPDATE wordlist_info SET token_count = token_count + 1"},
        {"a list narrowed by a document filter", "DELETE FROM wordlist WHERE type = 'w'"},
        {"no record", "DROP TABLE wordlist_info"},
    };
    for (const Case &c : stale) {
        runBuilder(p);
        tamper(s_plain);
        auto db = SqliteDb::open(s_plain);
        ASSERT_TRUE(db->exec(c.change).ok()) << c.name;
        runBuilder(p);
        EXPECT_EQ(countsOf(storedRows(s_plain)), fresh) << c.name;
        EXPECT_EQ(scalar(s_plain, "SELECT freq FROM wordlist WHERE type = 'p'"), 1) << c.name;
        EXPECT_EQ(scalar(s_plain, "SELECT COUNT(*) FROM wordlist_info"), 1) << c.name;
    }
}

TEST_F(CollocateBuilderTest, IdsAreTheWindowTokens)
{
    runBuilder(params(s_plain, "x", 2, 2));
    const auto rows = storedRows(s_plain);
    // r is the fourth lexical token of d1, u the second of d2.
    const int64_t firstDoc = scalar(s_plain, "SELECT MIN(doc_id) FROM corpus");
    const int64_t base = scalar(s_plain, "SELECT MIN(doc_lex_token_id) FROM corpus");
    ASSERT_EQ(rows.at("r").positions.size(), 1);
    EXPECT_EQ(rows.at("r").positions.first(), QStringLiteral("%1.%2").arg(firstDoc).arg(base + 3));
    EXPECT_EQ(rows.at("u").positions.first(),
              QStringLiteral("%1.%2").arg(firstDoc + 1).arg(base + 1));
}

TEST_F(CollocateBuilderTest, KeysFollowTheListTypeAndCase)
{
    struct Case
    {
        QString listType;
        bool caseOn;
        QStringList rows;
    };
    // "cat" at d1 1 (The before, sat after) and d2 1 (the before, ran after).
    // The corpus has The once and the twice.
    const QList<Case> cases{
        {"type", false, {"ran:2:0:1:1:1", "sat:2:0:1:1:1", "the:6:2:0:2:2"}},
        {"type", true, {"The:2:1:0:1:1", "ran:2:0:1:1:1", "sat:2:0:1:1:1", "the:4:1:0:1:1"}},
        {"pos", false, {"DT:6:2:0:2:2", "VBD:4:0:2:2:2"}},
        {"headword", false, {"run:2:0:1:1:1", "sit:2:0:1:1:1", "the:6:2:0:2:2"}},
        {"type+pos", false, {"ran_VBD:2:0:1:1:1", "sat_VBD:2:0:1:1:1", "the_DT:6:2:0:2:2"}},
        {"type+headword", false, {"ran_run:2:0:1:1:1", "sat_sit:2:0:1:1:1", "the_the:6:2:0:2:2"}},
        {"headword+pos", false, {"run_VBD:2:0:1:1:1", "sit_VBD:2:0:1:1:1", "the_DT:6:2:0:2:2"}},
        // The frequency list keeps The_DT_the and the_DT_the apart even with
        // Case off; their frequencies add up under the lower-case key.
        {"type+pos+headword",
         false,
         {"ran_VBD_run:2:0:1:1:1", "sat_VBD_sit:2:0:1:1:1", "the_DT_the:6:2:0:2:2"}},
        {"type+pos+headword",
         true,
         {"The_DT_the:2:1:0:1:1", "ran_VBD_run:2:0:1:1:1", "sat_VBD_sit:2:0:1:1:1",
          "the_DT_the:4:1:0:1:1"}},
    };
    for (const Case &c : cases) {
        CollocateParams p = params(s_tagged, "cat", 1, 1);
        p.list_type = c.listType;
        p.search_with_case = c.caseOn;
        const BuildLog log = runBuilder(p);
        EXPECT_TRUE(log.warnings.isEmpty()) << log.warnings.join('\n').toStdString();
        EXPECT_EQ(countsOf(storedRows(s_tagged)), c.rows) << c.listType.toStdString() << c.caseOn;
        // The frequency list of the run's list type is left in the corpus.
        auto db = SqliteDb::open(s_tagged);
        auto stored = db->scalar("SELECT list_type FROM wordlist_info");
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(stored->toString(), c.listType);
    }
}

// The reference values: the 2 x 2 table o11, o21 = C1 - o11, R1, R2 = N - R1
// and the textbook definitions. Log-likelihood: Dunning (1993), G2 over the
// four cells, and its two-term form over o11 and o21; MI, MI2, MI3, Mu,
// T-Score, Z-Score, Dice, MS: Evert (2005), "The Statistics of Word
// Cooccurrences"; LogDice: Rychly (2008); LogRatio: Hardie (2014), with the
// relative risk (RRF) and difference (DRF) of the same relative frequencies;
// an o21 of 0 counts as 0.5 in LogRatio and RRF.
struct Table
{
    double o11, C1, R1, N;
};

double xlogxe(double o, double e)
{
    return o > 0 && e > 0 ? o * std::log(o / e) : 0;
}

double reference(const std::string &measure, const Table &t)
{
    const double o21 = t.C1 - t.o11, R2 = t.N - t.R1, C2 = t.N - t.C1;
    const double e11 = t.R1 * t.C1 / t.N, e12 = t.R1 * C2 / t.N, e21 = R2 * t.C1 / t.N,
                 e22 = R2 * C2 / t.N;
    const double o21h = o21 > 0 ? o21 : 0.5;
    if (measure == "Log-Likelihood (4-term)")
        return 2 * (xlogxe(t.o11, e11) + xlogxe(t.R1 - t.o11, e12) + xlogxe(o21, e21) +
                    xlogxe(R2 - o21, e22));
    if (measure == "Log-Likelihood (2-term)")
        return 2 * (xlogxe(t.o11, e11) + xlogxe(o21, e21));
    if (measure == "Dice")
        return 2 * t.o11 / (t.R1 + t.C1);
    if (measure == "LogDice")
        return 14 + std::log2(2 * t.o11 / (t.R1 + t.C1));
    if (measure == "LogRatio")
        return std::log2((t.o11 / t.R1) / (o21h / R2));
    if (measure == "MI")
        return std::log2(t.o11 / e11);
    if (measure == "MI2")
        return std::log2(t.o11 * t.o11 / e11);
    if (measure == "MI3")
        return std::log2(t.o11 * t.o11 * t.o11 / e11);
    if (measure == "MS")
        return std::min(t.o11 / t.R1, t.o11 / t.C1);
    if (measure == "Mu")
        return t.o11 / e11;
    if (measure == "RRF")
        return (t.o11 / t.R1) / (o21h / R2);
    if (measure == "DRF")
        return t.o11 / t.R1 - o21 / R2;
    if (measure == "T-Score")
        return (t.o11 - e11) / std::sqrt(t.o11);
    if (measure == "Z-Score")
        return (t.o11 - e11) / std::sqrt(e11);
    ADD_FAILURE() << "no reference for " << measure;
    return 0;
}

TEST_F(CollocateBuilderTest, EveryMeasureEqualsTheReferenceOnTheCountedTables)
{
    struct Case
    {
        int left, right;
        double R1, N;                                      // window tokens; 15 tokens x span size
        std::map<QString, std::pair<double, double>> rows; // o11, C1
    };
    const QList<Case> cases{
        {2,
         2,
         8,
         60,
         {{"p", {1, 4}},
          {"q", {1, 4}},
          {"r", {2, 4}},
          {"s", {2, 4}},
          {"u", {1, 8}},
          {"v", {1, 8}}}},
        {2,
         1,
         7,
         45,
         {{"p", {1, 3}},
          {"q", {1, 3}},
          {"r", {2, 3}},
          {"s", {1, 3}},
          {"t", {1, 3}},
          {"u", {1, 6}}}},
        // r and t occur only inside the windows: o21 0.
        {0, 1, 3, 15, {{"r", {1, 1}}, {"t", {1, 1}}, {"u", {1, 2}}}},
    };
    const std::vector<std::string> effects{"Dice", "LogDice", "LogRatio", "MI",
                                           "MI2",  "MI3",     "MS",       "Mu",
                                           "RRF",  "DRF",     "T-Score",  "Z-Score"};
    const std::vector<std::string> likelihoods{"Log-Likelihood (4-term)",
                                               "Log-Likelihood (2-term)"};
    for (const Case &c : cases) {
        for (size_t i = 0; i < effects.size(); ++i) {
            CollocateParams p = params(s_plain, "x", c.left, c.right);
            p.float_precision = 12;
            p.effect_size_measure = QString::fromStdString(effects[i]);
            const std::string likelihood = likelihoods[i % 2];
            p.likelihood_measure = QString::fromStdString(likelihood);
            runBuilder(p);
            const auto rows = storedRows(s_plain);
            ASSERT_EQ(rows.size(), c.rows.size());
            for (const auto &[type, counts] : c.rows) {
                const Table t{counts.first, counts.second, c.R1, c.N};
                const StoredRow &row = rows.at(type);
                const double l = reference(likelihood, t), e = reference(effects[i], t);
                EXPECT_NEAR(row.likelihood, l, 1e-9 * std::max(1.0, std::abs(l)))
                    << likelihood << " " << type.toStdString() << " spans " << c.left << c.right;
                EXPECT_NEAR(row.effect, e, 1e-9 * std::max(1.0, std::abs(e)))
                    << effects[i] << " " << type.toStdString() << " spans " << c.left << c.right;
            }
        }
    }
}

TEST_F(CollocateBuilderTest, ThresholdsApplyInOrderOnUnroundedValues)
{
    // Spans 2 and 1 on "x": G2 (4-term) is 4.419 for r, 0.63 for p q s t and
    // 0.006 for u; MI is highest for r. Cut-offs from the chi-square
    // distribution with 1 degree of freedom, (inverse normal of p/2)^2
    // (Python statistics.NormalDist): p 0.05 gives 3.841, 0.05/6 gives 6.960.
    struct Case
    {
        const char *name;
        int minFreq, minRange;
        QString likelihood, effect;
        QStringList types;
    };
    const QList<Case> cases{
        {"all", 1, 1, "All values", "All values", {"p", "q", "r", "s", "t", "u"}},
        {"min freq counts both sides", 2, 1, "All values", "All values", {"r"}},
        {"min range", 1, 2, "All values", "All values", {}},
        {"p<0.05", 1, 1, "p<0.05 (3.84)", "All values", {"r"}},
        {"p<0.01", 1, 1, "p<0.01 (6.63)", "All values", {}},
        // Six rows: the cut-off is 6.96 and r is dropped ...
        {"Bonferroni over six", 1, 1, "p<0.05 (3.84 with Bonferroni)", "All values", {}},
        // ... one row left by the frequency filter: 3.84, and r stays.
        {"Bonferroni after filters", 2, 1, "p<0.05 (3.84 with Bonferroni)", "All values", {"r"}},
        {"top 10 of 6", 1, 1, "All values", "top 10", {"p", "q", "r", "s", "t", "u"}},
        {"top 1", 1, 1, "All values", "top 1", {"r"}},
    };
    for (const Case &c : cases) {
        CollocateParams p = params(s_plain, "x", 2, 1);
        p.min_freq = c.minFreq;
        p.min_range = c.minRange;
        p.likelihood_measure_threshold = c.likelihood;
        p.effect_size_measure_threshold = c.effect;
        const BuildLog log = runBuilder(p);
        EXPECT_TRUE(log.warnings.isEmpty()) << c.name;
        QStringList types;
        for (const auto &[type, row] : storedRows(s_plain))
            types << type;
        EXPECT_EQ(types, c.types) << c.name;
    }
}

TEST_F(CollocateBuilderTest, ThresholdTexts)
{
    const auto likelihood = [](const QString &text) {
        const auto t = collocate::parseLikelihoodThreshold(text);
        return t.ok() ? (t->all ? QStringLiteral("all")
                                : QStringLiteral("%1%2").arg(t->p).arg(t->bonferroni ? "B" : ""))
                      : QStringLiteral("refused");
    };
    EXPECT_EQ(likelihood("All values"), "all");
    EXPECT_EQ(likelihood("p<0.05 (3.84)"), "0.05");
    EXPECT_EQ(likelihood("p<0.0001 (15.13 with Bonferroni)"), "0.0001B");
    EXPECT_EQ(likelihood("p<1.5 (0)"), "refused");
    EXPECT_EQ(likelihood("p<0 (0)"), "refused");
    EXPECT_EQ(likelihood("any"), "refused");

    const auto top = [](const QString &text) {
        const auto n = collocate::parseEffectThreshold(text);
        return n.ok() ? *n : int64_t(-1);
    };
    EXPECT_EQ(top("All values"), 0);
    EXPECT_EQ(top("top 5000"), 5000);
    EXPECT_EQ(top("top 0"), -1);
    EXPECT_EQ(top("top 2.5"), -1);
    EXPECT_EQ(top("top"), -1);
}

TEST_F(CollocateBuilderTest, ValuesAreRoundedToTheChosenDecimals)
{
    // MI of r (o11 2, E11 7 * 3 / 45) is log2(2 / (21 / 45)) = 2.0995...;
    // LogDice is 14 + log2(4 / 10) = 12.678...
    CollocateParams p = params(s_plain, "x", 2, 1);
    p.float_precision = 2;
    p.effect_size_measure = "LogDice";
    runBuilder(p);
    EXPECT_DOUBLE_EQ(storedRows(s_plain).at("r").effect, 12.68);
    p.float_precision = 0;
    p.effect_size_measure = "MI";
    runBuilder(p);
    EXPECT_DOUBLE_EQ(storedRows(s_plain).at("r").effect, 2);
}

TEST_F(CollocateBuilderTest, TermWithoutHitsWritesEmptyTableAndInfoRow)
{
    CollocateParams p = params(s_plain, "zzz", 3, 4);
    const BuildLog log = runBuilder(p);
    EXPECT_TRUE(log.warnings.isEmpty());
    EXPECT_EQ(scalar(s_plain, "SELECT COUNT(*) FROM collocates"), 0);
    EXPECT_EQ(scalar(s_plain, "SELECT COUNT(*) FROM collocates_info"), 1);
    EXPECT_EQ(scalar(s_plain, "SELECT span_left * 10 + span_right FROM collocates_info"), 34);
    EXPECT_EQ(log.times, (QStringList{"Time taken (creating collocate tables)",
                                      "Time taken (getting collocate spans)",
                                      "Time taken (getting corpus frequencies)",
                                      "Time taken (creating collocate stats table)",
                                      "Time taken (populating collocate stats table)",
                                      "Time taken (adding collocates to table)",
                                      "Time taken (creating collocate list)"}));
    EXPECT_EQ(log.progress.first(), -1);
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_EQ(log.finished, 1);
}

TEST_F(CollocateBuilderTest, FailedRunsEndWithTheirWarning)
{
    struct Case
    {
        const char *name;
        std::function<void(CollocateParams &, ContextParams &)> change;
        QString warningStart;
        bool tablesEmpty; // rebuilt and left empty; otherwise untouched
    };
    const QList<Case> cases{
        {"invalid context",
         [](CollocateParams &p, ContextParams &c) {
             p.use_context = true;
             c.search_query = "red cat";
         },
         "Invalid context query:\n\n", true},
        {"conflated list type",
         [](CollocateParams &p, ContextParams &) { p.list_type = "type+[pos]"; },
         "Unknown list type: \"type+[pos]\".", false},
        {"keyness measure",
         [](CollocateParams &p, ContextParams &) { p.likelihood_measure = "Chi-Squared"; },
         "Unknown likelihood measure", false},
        {"effect measure",
         [](CollocateParams &p, ContextParams &) { p.effect_size_measure = "Cohen"; },
         "Unknown effect size measure", false},
        {"p outside (0, 1)",
         [](CollocateParams &p, ContextParams &) { p.likelihood_measure_threshold = "p<2 (0)"; },
         "Unknown likelihood threshold", false},
        {"top 0",
         [](CollocateParams &p, ContextParams &) { p.effect_size_measure_threshold = "top 0"; },
         "Unknown effect size threshold", false},
    };
    for (const Case &c : cases) {
        // A full run first, so untouched tables show as rows.
        runBuilder(params(s_plain, "x", 2, 2));
        CollocateParams p = params(s_plain, "x", 2, 2);
        ContextParams context;
        c.change(p, context);
        const BuildLog log = runBuilder(p, context);
        ASSERT_EQ(log.warnings.size(), 1) << c.name;
        EXPECT_TRUE(log.warnings.first().startsWith(c.warningStart))
            << c.name << log.warnings.first().toStdString();
        EXPECT_EQ(log.progress.last(), 100) << c.name;
        EXPECT_EQ(log.finished, 1) << c.name;
        EXPECT_EQ(scalar(s_plain, "SELECT COUNT(*) FROM collocates") == 0, c.tablesEmpty) << c.name;
    }
}

TEST_F(CollocateBuilderTest, BusyDatabaseEndsWithTheBusyMessage)
{
    auto other = SqliteDb::open(s_plain);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
    const BuildLog log = runBuilder(params(s_plain, "x", 2, 2));
    other->exec("ROLLBACK");
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings.first().startsWith(
        "Collocates could not build the collocate list because the corpus database is busy."))
        << log.warnings.first().toStdString();
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_EQ(log.finished, 1);
}

} // namespace
} // namespace lexmera
