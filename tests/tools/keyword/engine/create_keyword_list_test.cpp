// The keyness computation: every keyness and effect measure against values
// computed here from the textbook formulas, the sign filter, both thresholds,
// the join by key, rounding and the two tables written into a target corpus
// made by the corpus creator.
#include <gtest/gtest.h>

#include "../../word/word_test_corpora.h"
#include "corpus/store/sqlite_db.h"
#include "keyword_formulas.h"
#include "tools/keyword/engine/create_keyword_list.h"

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>

namespace lexmera {
namespace {

using namespace keyword_test;

class CreateKeywordListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        word_test::TextCorpus corpus;
        corpus.texts["a.txt"] = "alpha beta gamma";
        target = word_test::buildTextCorpus(dir.path(), "target", corpus);
    }

    struct Run
    {
        std::optional<KeywordListResult> result;
        QStringList warnings, times;
        QList<int> progress;
        int finished = 0;
    };

    Run run(const KeywordListParams &params, const KeywordSourceList &tar,
            const KeywordSourceList &ref)
    {
        Run r;
        CreateKeywordList worker({target, "Word"}, {"ref.db", "Word"}, params, tar, ref);
        QObject::connect(&worker, &SearchWorker::signalWarning,
                         [&](const QString &w) { r.warnings << w; });
        QObject::connect(&worker, &SearchWorker::signalTime,
                         [&](const QString &label, double) { r.times << label; });
        QObject::connect(&worker, &SearchWorker::signalProgress, [&](int v) { r.progress << v; });
        QObject::connect(&worker, &SearchWorker::signalFinished, [&] { ++r.finished; });
        r.result = worker.start();
        return r;
    }

    // Table rows as "type freq_tar freq_ref range_tar range_ref likelihood effect".
    QStringList tableRows(const QString &sql = "SELECT * FROM keywordlist")
    {
        QStringList out;
        Result<SqliteDb> db = SqliteDb::open(target, SqliteDb::Mode::ReadOnly);
        EXPECT_TRUE(db.ok());
        Result<Statement> st = db->prepare(sql);
        EXPECT_TRUE(st.ok()) << db->errorMessage().toStdString();
        while (st && st->step() == Statement::Step::Row) {
            QStringList cells;
            for (int i = 0; i < st->columnCount(); ++i)
                cells << st->value(i).toString();
            out << cells.join(' ');
        }
        return out;
    }

    QTemporaryDir dir;
    QString target;
};

KeywordSourceList list(QVector<KeywordSourceRow> rows, int64_t tokens, int64_t files)
{
    KeywordSourceList l;
    l.rows = std::move(rows);
    l.type_count = l.rows.size();
    l.token_count = tokens;
    l.file_count = files;
    return l;
}

KeywordSourceRow row(const QString &key, int64_t freq, int64_t range = 1)
{
    return KeywordSourceRow{key, key, QString(), QString(), freq, range};
}

// One item under every measure: the worked example (50 of 1000 against 100
// of 5000), an item the reference lacks, equal corpus sizes and a rare item.
TEST_F(CreateKeywordListTest, EveryMeasureMatchesItsFormula)
{
    const std::vector<Counts> cases = {
        {50, 100, 1000, 5000}, {7, 0, 1000, 5000}, {30, 10, 2000, 2000}, {3, 1, 100, 1000000}};
    // Each keyness measure with the default effect, each effect measure with
    // the default keyness.
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto &entry : keynessFormulas())
        pairs.emplace_back(entry.first, "Dice");
    for (const auto &entry : effectFormulas())
        pairs.emplace_back("Log-Likelihood (4-term)", entry.first);
    for (const Counts &c : cases) {
        const KeywordSourceList tar = list({row("w", int64_t(c.a))}, int64_t(c.R1), 1);
        const KeywordSourceList ref = list({row("w", int64_t(c.b))}, int64_t(c.R2), 1);
        for (const auto &[keyness, effect] : pairs) {
            SCOPED_TRACE((QString("%1/%2/%3/%4 ").arg(c.a).arg(c.b).arg(c.R1).arg(c.R2) + keyness +
                          " " + effect)
                             .toStdString());
            KeywordListParams p;
            p.keyword_measure = keyness;
            p.effect_size_measure = effect;
            const Run r = run(p, tar, ref);
            ASSERT_TRUE(r.result);
            ASSERT_EQ(r.result->rows.size(), 1);
            EXPECT_DOUBLE_EQ(r.result->rows[0][7].toDouble(),
                             round3(keynessFormulas()[keyness](c)));
            EXPECT_DOUBLE_EQ(r.result->rows[0][8].toDouble(), round3(effectFormulas()[effect](c)));
            EXPECT_EQ(r.result->rows[0][4].toLongLong(), int64_t(c.b));
        }
    }
}

// The worked example's published values, three decimals.
TEST_F(CreateKeywordListTest, WorkedExampleValues)
{
    const std::map<QString, double> keyness = {{"Log-Likelihood (2-term)", 24.686},
                                               {"Log-Likelihood (4-term)", 25.461},
                                               {"Chi-Squared", 30.769},
                                               {"Chi-Squared (YatesCorrection)", 29.551}};
    const std::map<QString, double> effect = {
        {"Dice", 0.087}, {"LogDice", 10.476}, {"LogRatio", 1.322}, {"MI", 1.0},
        {"MI2", 6.644},  {"MI3", 12.288},     {"MS", 0.05},        {"Mu", 2.0},
        {"RRF", 2.5},    {"DRF", 0.03},       {"T-Score", 3.536},  {"Z-Score", 5.0}};
    const KeywordSourceList tar = list({row("w", 50, 20)}, 1000, 100);
    const KeywordSourceList ref = list({row("w", 100, 30)}, 5000, 500);
    for (const auto &[name, value] : keyness) {
        KeywordListParams p;
        p.keyword_measure = name;
        const Run r = run(p, tar, ref);
        ASSERT_TRUE(r.result) << name.toStdString();
        EXPECT_DOUBLE_EQ(r.result->rows[0][7].toDouble(), value) << name.toStdString();
    }
    for (const auto &[name, value] : effect) {
        KeywordListParams p;
        p.effect_size_measure = name;
        const Run r = run(p, tar, ref);
        ASSERT_TRUE(r.result) << name.toStdString();
        EXPECT_DOUBLE_EQ(r.result->rows[0][8].toDouble(), value) << name.toStdString();
    }
    // Range example: 20 of 100 documents against 30 of 500, the log-likelihood
    // of the range table (two and four terms).
    const Counts ranges{20, 30, 100, 500};
    for (const auto &[name, value, formula] : std::vector<std::tuple<QString, double, double>>{
             {"TextDispersionKeyness (2-term)", 15.309, logLikelihood(ranges, false)},
             {"TextDispersionKeyness (4-term)", 17.155, logLikelihood(ranges, true)}}) {
        KeywordListParams p;
        p.keyword_measure = name;
        const Run r = run(p, tar, ref);
        ASSERT_TRUE(r.result) << name.toStdString();
        EXPECT_DOUBLE_EQ(r.result->rows[0][7].toDouble(), value) << name.toStdString();
        EXPECT_DOUBLE_EQ(round3(formula), value) << name.toStdString();
    }
}

// Sign filter, join and the stored tables: positive keywords (one exactly at
// its expected frequency), negative ones on request, a reference-only item
// never listed, a repeated target key taking the later row at the first
// row's place, rows stored by keyness, and the info row.
TEST_F(CreateKeywordListTest, SignFilterJoinAndTables)
{
    // R1 1000, R2 5000: E11 = C1 / 6.
    const KeywordSourceList tar =
        list({row("at", 10, 2), row("up", 10), row("down", 1), row("up", 50, 20), row("solo", 3)},
             1000, 100);
    const KeywordSourceList ref = list(
        {row("at", 50, 9), row("up", 100, 30), row("down", 60), row("refonly", 500)}, 5000, 500);
    KeywordListParams p;
    p.keyword_measure = "Chi-Squared";
    p.source = "Word";
    p.tar_source_signature = "{\"t\":1}";
    p.ref_source_signature = "{\"r\":2}";
    Run r = run(p, tar, ref);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(tableRows("SELECT type, freq_tar, freq_ref, range_tar, range_ref, likelihood FROM "
                        "keywordlist"),
              QStringList({"up 50 100 20 30 30.769", "solo 3 0 1 0 15.008", "at 10 50 2 9 0"}));
    EXPECT_EQ(r.result->token_count, 63);
    EXPECT_EQ(r.result->type_count, 3);
    EXPECT_EQ(r.times, QStringList({"Time taken (creating keyword list)"}));
    EXPECT_EQ(r.progress.last(), 100);
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(tableRows("SELECT * FROM keywordlist_info"),
              QStringList({target + " ref.db Chi-Squared Dice All values All values 3 0 5 1000 "
                                    "100 4 5000 500 Word Word {\"t\":1} {\"r\":2}"}));
    EXPECT_EQ(tableRows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                        "'keywordlist' ORDER BY name"),
              QStringList({"keywordlist_effect_idx", "keywordlist_likelihood_idx"}));

    // The item at its expected frequency has keyness 0 and leaves under a p.
    p.keyness_measure_threshold = "p<0.05 (3.84)";
    r = run(p, tar, ref);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(tableRows("SELECT type FROM keywordlist"), QStringList({"up", "solo"}));

    p.keyness_measure_threshold = "All values";
    p.show_negative_keywords = true;
    r = run(p, tar, ref);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(tableRows("SELECT type, freq_tar, freq_ref FROM keywordlist"),
              QStringList({"down 1 60"}));
}

// Both token totals 0: no sign is defined, no row, both tables written.
// An empty target list: the info row alone.
TEST_F(CreateKeywordListTest, EmptyTotalsAndEmptyTarget)
{
    Run r = run({}, list({row("a", 0)}, 0, 0), list({row("a", 0)}, 0, 0));
    ASSERT_TRUE(r.result);
    EXPECT_TRUE(r.result->rows.isEmpty());
    EXPECT_TRUE(tableRows().isEmpty());
    EXPECT_EQ(tableRows("SELECT count(*) FROM keywordlist_info"), QStringList({"1"}));

    r = run({}, list({}, 100, 1), list({row("a", 5)}, 100, 1));
    ASSERT_TRUE(r.result);
    EXPECT_TRUE(tableRows().isEmpty());
    EXPECT_EQ(tableRows("SELECT count(*) FROM keywordlist_info"), QStringList({"1"}));
    EXPECT_TRUE(r.warnings.isEmpty());
}

// Keyness cut-offs: the chi-square (1 df) critical values, solved here from
// the survival function erfc(sqrt(x / 2)) by bisection, Bonferroni over the
// candidates (0.05 / 1000); top N on effect.
TEST_F(CreateKeywordListTest, Thresholds)
{
    struct Case
    {
        const char *text;
        int64_t candidates;
        double cutOff;
    };
    for (const Case &c : std::vector<Case>{{"p<0.05 (3.84)", 5, 3.841459},
                                           {"p<0.01 (6.63)", 5, 6.634897},
                                           {"p<0.001 (10.83)", 5, 10.827566},
                                           {"p<0.0001 (15.13)", 5, 15.136705},
                                           {"p<0.05 (3.84 with Bonferroni)", 1000, 16.448110},
                                           {"p<0.05 (3.84 with Bonferroni)", 0, 0},
                                           {"All values", 5, 0}}) {
        const std::optional<double> cut = keynessCutOff(c.text, c.candidates);
        ASSERT_TRUE(cut) << c.text;
        EXPECT_NEAR(*cut, c.cutOff, 1e-6) << c.text;
    }
    EXPECT_EQ(effectThresholdTopN("top 100"), 100);
    EXPECT_FALSE(effectThresholdTopN("top 0"));
    EXPECT_FALSE(effectThresholdTopN("top 2.5"));
    EXPECT_FALSE(keynessThresholdP("p<1.5"));

    // Top N: four rows left under "top 10" all stay; "top 2" keeps the two
    // highest effects, still ordered by keyness.
    const KeywordSourceList tar =
        list({row("a", 40), row("b", 30), row("c", 20), row("d", 10)}, 1000, 1);
    const KeywordSourceList ref =
        list({row("a", 10), row("b", 1), row("c", 30), row("d", 1)}, 1000, 1);
    KeywordListParams p;
    p.keyword_measure = "Chi-Squared";
    p.effect_size_measure = "RRF";
    p.effect_size_measure_threshold = "top 10";
    Run r = run(p, tar, ref);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(tableRows("SELECT type FROM keywordlist"), QStringList({"b", "a", "d"}));
    p.effect_size_measure_threshold = "top 2";
    r = run(p, tar, ref);
    EXPECT_EQ(tableRows("SELECT type, effect FROM keywordlist"), QStringList({"b 30", "d 10"}));
}

// Texts outside the closed lists end the run with a warning, before the
// previous tables are touched.
TEST_F(CreateKeywordListTest, RefusedSettingsKeepPreviousTables)
{
    const KeywordSourceList tar = list({row("a", 40)}, 1000, 1);
    const KeywordSourceList ref = list({row("a", 10)}, 1000, 1);
    ASSERT_TRUE(run({}, tar, ref).result);
    struct Case
    {
        QString KeywordListParams::*field;
        const char *value;
    };
    for (const Case &c :
         std::vector<Case>{{&KeywordListParams::keyword_measure, "Fisher"},
                           {&KeywordListParams::effect_size_measure, "Odds"},
                           {&KeywordListParams::keyness_measure_threshold, "p<1.5 (0)"},
                           {&KeywordListParams::keyness_measure_threshold, "significant"},
                           {&KeywordListParams::effect_size_measure_threshold, "top 0"},
                           {&KeywordListParams::effect_size_measure_threshold, "top 2.5"}}) {
        KeywordListParams p;
        p.*(c.field) = c.value;
        const Run r = run(p, tar, ref);
        EXPECT_FALSE(r.result) << c.value;
        EXPECT_EQ(r.warnings.size(), 1) << c.value;
        EXPECT_EQ(r.finished, 1);
        EXPECT_EQ(r.progress.last(), 100);
        EXPECT_TRUE(r.times.isEmpty());
        EXPECT_EQ(tableRows("SELECT type FROM keywordlist"), QStringList({"a"})) << c.value;
    }
}

// Rounding halves to even on the double's exact value: 0.125 and 0.375 are
// exact halves at two decimals.
TEST_F(CreateKeywordListTest, RoundingHalvesToEven)
{
    // DRF = a/R1 - b/R2 with R1 = 8 and b = 0 gives a / 8 exactly.
    const KeywordSourceList tar = list({row("x", 1), row("y", 3)}, 8, 1);
    const KeywordSourceList ref = list({}, 1000000, 1);
    KeywordListParams p;
    p.effect_size_measure = "DRF";
    p.float_precision = 2;
    const Run r = run(p, tar, ref);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(tableRows("SELECT type, effect FROM keywordlist ORDER BY type"),
              QStringList({"x 0.12", "y 0.38"}));
}

} // namespace
} // namespace lexmera
