/*
 * Builds a keyword list: the target and reference source lists are joined by key, each joined row
 * is kept or dropped by the sign of its deviation from the expected target frequency, and the rows
 * are scored by the chosen significance and effect-size measures. They are then filtered by the
 * keyness cut-off and the effect top-N and written to the keywordlist and keywordlist_info tables
 * of the target corpus. start wraps build and turns its outcome into a result signal, a warning
 * for a refused parameter text, or a reported failure. build checks every parameter text before
 * the corpus is opened, so fillTables can take the parsed thresholds for granted.
 */
#include "tools/keyword/engine/create_keyword_list.h"

#include "corpus/store/connection.h"
#include "search/statistics.h"
#include "search/statistics_table.h"
#include "tools/plot/engine/plot_stats.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace lexmera {

namespace {

const QString kTool = QStringLiteral("Keyword List");
const QString kAction = QStringLiteral("build the keyword list");
const QString kError = QStringLiteral("Error creating keyword list database entries.");

// One entry of the join: the target row's texts and both sides' counts.
struct Entry
{
    QString type, pos, headword;
    // o11 and o21 are the word's frequencies in target and reference; they become the table's o11
    // and o21 columns, and their sum its C1.
    int64_t o11 = 0, range_tar = 0, o21 = 0, range_ref = 0;
};

// The first run of digits and points in TEXT, or an empty text.
QString firstNumber(const QString &text)
{
    // Compiled once. For "p < 0.05" the match is "0.05"; for "Top 100" it is "100"; a minus sign
    // is not part of the run, so "-5" gives "5".
    static const QRegularExpression number(QStringLiteral("[0-9.]+"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Any text containing "All values" switches its threshold off, and is checked before any number is
// read.
bool keepsAll(const QString &text)
{
    return text.contains(QLatin1String("All values"));
}

// Whether O11 lies below (-1), at (0) or above (+1) its expected target
// frequency R1 C1 / N, compared exactly on integers; nothing when N is 0.
std::optional<int> signOf(int64_t o11, int64_t R1, int64_t C1, int64_t N)
{
    if (N <= 0)
        return std::nullopt;
    // Both sides are multiplied out in 128 bits, so products of two 64-bit counts cannot overflow
    // and no division rounds. Example: o11 3, R1 10, C1 4, N 20 gives 60 against 40, so +1.
    const __int128 observed = static_cast<__int128>(o11) * N;
    const __int128 expected = static_cast<__int128>(R1) * C1;
    return observed < expected ? -1 : observed > expected ? 1 : 0;
}

// A row without a text stores the empty text, never NULL.
QString textOrEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

Error statementError(SqliteDb &db)
{
    return makeError(QStringLiteral("A database statement failed."), db.errorMessage());
}

} // namespace

// The number must lie strictly between 0 and 1: "0.05" gives 0.05, while "1", "0", no number or an
// unparsable run such as "0.0.5" give nothing.
std::optional<double> keynessThresholdP(const QString &text)
{
    bool ok = false;
    const double p = firstNumber(text).toDouble(&ok);
    if (!ok || !(p > 0 && p < 1))
        return std::nullopt;
    return p;
}

// The chi-squared critical value with one degree of freedom for the parsed p; "All values" gives 0
// and a text without a valid p gives nothing.
std::optional<double> keynessCutOff(const QString &text, int64_t candidates)
{
    if (keepsAll(text))
        return 0.0;
    const std::optional<double> p = keynessThresholdP(text);
    if (!p)
        return std::nullopt;
    // Bonferroni divides p by the candidates: p 0.05 with 10 candidates uses 0.005. With no
    // candidates no row is tested, and 0 is returned rather than dividing by zero.
    if (text.contains(QLatin1String("Bonferroni"))) {
        if (candidates <= 0)
            return 0.0;
        return stats::chiSquaredCriticalValue(*p / double(candidates), 1);
    }
    return stats::chiSquaredCriticalValue(*p, 1);
}

std::optional<int64_t> effectThresholdTopN(const QString &text)
{
    const QString number = firstNumber(text);
    bool ok = false;
    // Only whole numbers parse: "Top 10.5" captures "10.5", which toLongLong refuses; 0 is refused
    // too.
    const qlonglong n = number.toLongLong(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return int64_t(n);
}

// The two source lists are the only rows the join reads; TAR and REF supply the corpus written to
// and the paths and list type stored with the result.
CreateKeywordList::CreateKeywordList(KeywordSideParams tar, KeywordSideParams ref,
                                     KeywordListParams params,
                                     KeywordSourceList tar_results_override,
                                     KeywordSourceList ref_results_override)
    : m_tar(std::move(tar)), m_ref(std::move(ref)), m_params(std::move(params)),
      m_tarList(std::move(tar_results_override)), m_refList(std::move(ref_results_override))
{
}

std::optional<KeywordListResult> CreateKeywordList::start()
{
    beginRun();
    std::optional<KeywordListResult> record;
    Result<KeywordListResult> built = build();
    if (built) {
        record = std::move(*built);
        emit signalResult(*record);
    } else if (isWorkerRefusal(built.error())) {
        emit signalWarning(built.error().detail);
    } else {
        reportFailure(built.error(), kTool, kAction, kError);
    }
    // The time is reported only for a computation that reached its tables.
    endRun(record ? QStringLiteral("Time taken (creating keyword list)") : QString());
    return record;
}

Result<KeywordListResult> CreateKeywordList::build()
{
    // Texts outside the closed lists end the run before the corpus is touched.
    if (!keywordKeynessChoices().contains(m_params.keyword_measure))
        return workerRefusal(
            QStringLiteral("Unknown keyness measure: \"%1\".").arg(m_params.keyword_measure));
    if (!effectSizeChoices().contains(m_params.effect_size_measure))
        return workerRefusal(QStringLiteral("Unknown effect size measure: \"%1\".")
                                 .arg(m_params.effect_size_measure));
    // These two checks are what make the dereferences of keynessCutOff and effectThresholdTopN in
    // fillTables always hold a value.
    if (!keepsAll(m_params.keyness_measure_threshold) &&
        !keynessThresholdP(m_params.keyness_measure_threshold))
        return workerRefusal(
            QStringLiteral("The keyness threshold \"%1\" does not name a p value between 0 and 1.")
                .arg(m_params.keyness_measure_threshold));
    if (!keepsAll(m_params.effect_size_measure_threshold) &&
        !effectThresholdTopN(m_params.effect_size_measure_threshold))
        return workerRefusal(QStringLiteral("The effect size threshold \"%1\" does not name a "
                                            "positive whole number of rows.")
                                 .arg(m_params.effect_size_measure_threshold));

    Status s = openConnection(m_tar.corpus_path, true, false, false);
    if (!s)
        return s.error();
    // Both tables are dropped and recreated outside the fill's transaction, so the previous list
    // is already gone when the fill starts.
    s = db().exec(QStringLiteral(
        "DROP TABLE IF EXISTS keywordlist; "
        "CREATE TABLE keywordlist (type TEXT, pos TEXT, headword TEXT, freq_tar INTEGER, "
        "freq_ref INTEGER, range_tar INTEGER, range_ref INTEGER, likelihood FLOAT, effect FLOAT); "
        "DROP TABLE IF EXISTS keywordlist_info; "
        "CREATE TABLE keywordlist_info (tar_corpus_path TEXT, ref_corpus_path TEXT, "
        "keyword_measure TEXT, effect_size_measure TEXT, keyness_measure_threshold TEXT, "
        "effect_size_measure_threshold TEXT, float_precision INTEGER, show_negative_keywords "
        "INTEGER, tar_type_count INTEGER, tar_token_count INTEGER, tar_file_count INTEGER, "
        "ref_type_count INTEGER, ref_token_count INTEGER, ref_file_count INTEGER, list_type TEXT, "
        "source TEXT, tar_source_signature TEXT, ref_source_signature TEXT);"));
    if (!s)
        return s.error();
    KeywordListResult result;
    s = fillTables(result);
    if (!s)
        return s.error();
    // The replaced list's pages that the new one did not take go back to the
    // file system (after the fill, so that it reuses them first).
    freeDroppedPages(db());
    return result;
}

Status CreateKeywordList::fillTables(KeywordListResult &result)
{
    // 0, 25 and 50 are sent back to back before any work; 75 follows the join.
    emit signalProgress(0);
    emit signalProgress(25);
    emit signalProgress(50);

    // Join by key: a later target row replaces an entry in the first one's
    // place; reference rows only fill entries the target made.
    std::vector<Entry> entries;
    // Maps a key to its entry's position. Keys a, b, a give two entries, [a, b], the first holding
    // the second a row's values; duplicate frequencies are replaced, never summed. A reference key
    // the target lacks is ignored, and a repeated reference key keeps its last row.
    QHash<QString, std::size_t> index;
    entries.reserve(std::size_t(m_tarList.rows.size()));
    for (const KeywordSourceRow &row : m_tarList.rows) {
        Entry e{textOrEmpty(row.type),
                textOrEmpty(row.pos),
                textOrEmpty(row.headword),
                row.freq,
                row.range,
                0,
                0};
        auto it = index.find(row.key);
        if (it == index.end()) {
            index.insert(row.key, entries.size());
            entries.push_back(std::move(e));
        } else {
            entries[*it] = std::move(e);
        }
    }
    for (const KeywordSourceRow &row : m_refList.rows) {
        auto it = index.constFind(row.key);
        if (it != index.constEnd()) {
            entries[*it].o21 = row.freq;
            entries[*it].range_ref = row.range;
        }
    }
    emit signalProgress(75);

    // Sign filter, decided exactly; with both totals 0 no sign is defined and
    // no row stays.
    const int64_t R1 = m_tarList.token_count;
    const int64_t R2 = m_refList.token_count;
    const int64_t N = R1 + R2;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<int> sign =
            signOf(entries[i].o11, R1, entries[i].o11 + entries[i].o21, N);
        if (!sign)
            continue;
        // Negative keywords keep rows below expectation; otherwise rows at or above it stay.
        // Example: R1 100, R2 300, o11 5, o21 15 gives C1 20 and expected 100 × 20 / 400 = 5, sign
        // 0, kept only without negatives.
        if (m_params.show_negative_keywords ? *sign < 0 : *sign >= 0)
            kept.push_back(i);
    }

    const std::size_t n = kept.size();
    StatsTable table(n);
    std::vector<double> o11(n), o21(n), r1(n, double(R1)), r2(n, double(R2)), c1(n),
        total(n, double(N)), rangeTar(n), rangeRef(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Entry &e = entries[kept[k]];
        o11[k] = double(e.o11);
        o21[k] = double(e.o21);
        c1[k] = double(e.o11 + e.o21);
        rangeTar[k] = double(e.range_tar);
        rangeRef[k] = double(e.range_ref);
    }
    table.setColumn("o11", std::move(o11));
    table.setColumn("o21", std::move(o21));
    table.setColumn("R1", std::move(r1));
    table.setColumn("R2", std::move(r2));
    table.setColumn("C1", std::move(c1));
    table.setColumn("N", std::move(total));
    table.setColumn("range_tar", std::move(rangeTar));
    table.setColumn("range_ref", std::move(rangeRef));
    // The significance measure fills the "likelihood" column read below; the effect measure
    // returns the name of the column it filled.
    applySignificanceMeasure(m_params.keyword_measure, table, double(m_tarList.file_count),
                             double(m_refList.file_count));
    const std::string effectColumn = applyEffectSizeMeasure(m_params.effect_size_measure, table);
    const std::vector<double> likelihood = table.column("likelihood");
    const std::vector<double> effect = table.column(effectColumn);

    // Keyness threshold: strictly above the cut-off; Bonferroni counts the
    // candidates of the chosen sign.
    const double cutOff = *keynessCutOff(m_params.keyness_measure_threshold, int64_t(n));
    std::vector<std::size_t> rows; // positions in the working table
    for (std::size_t k = 0; k < n; ++k) {
        // The comparison is strict, and a NaN likelihood fails it, so such a row stays only with
        // "All values".
        if (keepsAll(m_params.keyness_measure_threshold) || likelihood[k] > cutOff)
            rows.push_back(k);
    }
    // Effect threshold: the N highest effects; among equal effects the
    // earlier rows stay.
    if (!keepsAll(m_params.effect_size_measure_threshold)) {
        const int64_t topN = *effectThresholdTopN(m_params.effect_size_measure_threshold);
        if (int64_t(rows.size()) > topN) {
            // Example with effects 2, 5, 5, 1 and top 2: the stable sort gives positions 1, 2, 0,
            // 3, the resize keeps 1 and 2, and the plain sort restores join order.
            std::stable_sort(rows.begin(), rows.end(),
                             [&](std::size_t a, std::size_t b) { return effect[a] > effect[b]; });
            rows.resize(std::size_t(topN));
            std::sort(rows.begin(), rows.end());
        }
    }
    // Highest keyness first; equal values keep the join order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return likelihood[a] > likelihood[b]; });

    // Rounding happens once, half to even, and the same rounded values go to both the table and
    // result.rows.
    const int precision = m_params.float_precision;
    Transaction transaction(db(), true);
    if (!transaction.begun())
        return statementError(db());
    Result<Statement> insert =
        db().prepare(QStringLiteral("INSERT INTO keywordlist VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    result.rows.reserve(int(rows.size()));
    for (std::size_t k : rows) {
        if (stopRequested())
            return makeError(kError); // not reported: the run was stopped
        const Entry &e = entries[kept[k]];
        const QVariantList values = {e.type,
                                     e.pos,
                                     e.headword,
                                     qlonglong(e.o11),
                                     qlonglong(e.o21),
                                     qlonglong(e.range_tar),
                                     qlonglong(e.range_ref),
                                     roundHalfEven(likelihood[k], precision),
                                     roundHalfEven(effect[k], precision)};
        insert->reset();
        if (!insert->bindAll(values).run())
            return statementError(db());
        result.token_count += e.o11;
        ++result.type_count; // every row has a type text
        result.rows.push_back(values);
    }
    Result<Statement> info = db().prepare(QStringLiteral(
        "INSERT INTO keywordlist_info VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)"));
    if (!info)
        return info.error();
    if (!info->bindAll({m_tar.corpus_path, m_ref.corpus_path, m_params.keyword_measure,
                        m_params.effect_size_measure, m_params.keyness_measure_threshold,
                        m_params.effect_size_measure_threshold, precision,
                        m_params.show_negative_keywords ? 1 : 0, qlonglong(m_tarList.type_count),
                        qlonglong(m_tarList.token_count), qlonglong(m_tarList.file_count),
                        qlonglong(m_refList.type_count), qlonglong(m_refList.token_count),
                        qlonglong(m_refList.file_count), m_tar.list_type, m_params.source,
                        m_params.tar_source_signature, m_params.ref_source_signature})
             .run())
        return statementError(db());
    // The indexes are built after the inserts and in the same transaction; ANALYZE then refreshes
    // the planner statistics for the table.
    Status s = db().exec(QStringLiteral(
        "CREATE INDEX keywordlist_likelihood_idx ON keywordlist (likelihood DESC); "
        "CREATE INDEX keywordlist_effect_idx ON keywordlist (effect DESC); ANALYZE keywordlist;"));
    if (!s)
        return s;
    return transaction.commit();
}

} // namespace lexmera
