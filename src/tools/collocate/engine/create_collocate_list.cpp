// The collocate list run: tables, window statements, counting, corpus
// frequencies, measures, thresholds and the written rows.
#include "tools/collocate/engine/create_collocate_list.h"

#include "corpus/tokens/text_case.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"
#include "search/sql_term_guard.h"
#include "search/statistics.h"
#include "search/statistics_table.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/plot/engine/plot_stats.h"
#include "tools/word/engine/searcher_wordlist.h"

#include <QHash>

#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace lexmera {

namespace {

const QString kTool = QStringLiteral("Collocates");
const QString kAction = QStringLiteral("build the collocate list");
const QString kOtherError = QStringLiteral("Error creating collocate database entries.");
const QString kWindowError = QStringLiteral("Error creating the database entries. Check that "
                                            "your search query is valid. See the error below:");

struct BoundSql
{
    QString sql;
    QVariantList values;
};

// The window offsets of a side relative to the hit's first token, for a plan
// of Q components: -1 .. -SPANLEFT on the left, Q .. Q + SPANRIGHT - 1 on the
// right. The aliases Ln (left, n the distance) and Rn (right, n the offset)
// never clash with the plan's own R0 .. R(Q-1).
QVector<int> windowOffsets(bool right, int q, const CollocateParams &p)
{
    QVector<int> out;
    if (right) {
        for (int k = 0; k < p.span_right; ++k)
            out << q + k;
    } else {
        for (int k = 1; k <= p.span_left; ++k)
            out << -k;
    }
    return out;
}

QString windowAlias(int offset)
{
    return offset < 0 ? QStringLiteral("L%1").arg(-offset) : QStringLiteral("R%1").arg(offset);
}

// SELECT R0.doc_id, then text and id of every window position of the side.
BoundSql windowStatement(const QueryPlan &plan, bool right, const CollocateParams &p,
                         const QStringList &sqlRestrictions,
                         const std::optional<ContextCondition> &context)
{
    const QVector<int> offsets = windowOffsets(right, plan.query_components.size(), p);
    QStringList columns{QStringLiteral("R0.doc_id")};
    QStringList joins = plan_position_joins(plan);
    for (int offset : offsets) {
        const QString a = windowAlias(offset);
        columns << *lexslots::slotValueSql(
                       p.list_type, p.search_with_case,
                       [&](const QString &column) { return a + QLatin1Char('.') + column; })
                << a + QStringLiteral(".id");
        joins << build_relative_lex_corpus_join(a, offset);
    }
    BoundSql out;
    QStringList where = plan.sql_where_elements;
    for (const QString &v : plan.sql_bind_values)
        out.values << v;
    where << sqlRestrictions;
    if (context) {
        where << context->sql;
        for (const QString &v : context->bind_values)
            out.values << v;
    }
    where << QStringLiteral("R0.doc_lex_token_id IS NOT NULL");
    out.sql = QStringLiteral("SELECT %1 FROM corpus AS R0 %2 WHERE %3")
                  .arg(columns.join(QStringLiteral(", ")), joins.join(QLatin1Char(' ')),
                       and_joined_conditions(where));
    return out;
}

// The counts of one window text.
struct WindowCounts
{
    int64_t left = 0;
    int64_t right = 0;
    std::vector<int64_t> docs; // duplicates removed when the row is made
    std::vector<int64_t> ids;  // duplicates removed when the row is written
};

// VALUES sorted, without duplicates.
std::vector<int64_t> distinct(std::vector<int64_t> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The frequency-list key of ROW for LISTTYPE, built like the window text.
QString corpusKey(const WordListRow &row, const QString &listType, bool caseSensitive)
{
    const QString type = caseSensitive ? row.type : unicodeLower(row.type);
    QStringList parts;
    for (const QString &part : lexslots::listTypeParts(listType)) {
        if (part == QLatin1String("type"))
            parts << type;
        else if (part == QLatin1String("pos"))
            parts << row.pos;
        else
            parts << row.headword;
    }
    return parts.join(QLatin1Char('_'));
}

Status recreateTables(SqliteDb &db)
{
    Transaction transaction(db);
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS collocates; "
                                      "DROP TABLE IF EXISTS collocates_info;"));
    if (s)
        s = db.exec(QStringLiteral(
            "CREATE TABLE collocates (type TEXT NOT NULL, freq_s INTEGER NOT NULL, "
            "freq_lr INTEGER NOT NULL, freq_l INTEGER NOT NULL, freq_r INTEGER NOT NULL, "
            "\"range\" INTEGER NOT NULL, likelihood FLOAT NOT NULL, effect FLOAT NOT NULL, "
            "ids TEXT NOT NULL)"));
    if (s)
        s = db.exec(QStringLiteral(
            "CREATE TABLE collocates_info (search_query TEXT, search_with_words INTEGER NOT NULL, "
            "search_with_case INTEGER NOT NULL, search_with_regex INTEGER NOT NULL, "
            "span_left INTEGER NOT NULL, span_right INTEGER NOT NULL, "
            "min_freq INTEGER NOT NULL, min_range INTEGER NOT NULL, "
            "likelihood_measure TEXT NOT NULL, likelihood_measure_threshold TEXT NOT NULL, "
            "effect_size_measure TEXT NOT NULL, effect_size_measure_threshold TEXT NOT NULL, "
            "float_precision INTEGER NOT NULL, use_context INTEGER NOT NULL, "
            "use_sql INTEGER NOT NULL, context_search_query TEXT, "
            "context_search_with_words INTEGER, context_search_with_case INTEGER, "
            "context_search_with_regex INTEGER, context_span_left INTEGER, "
            "context_span_right INTEGER, context_not_in_context INTEGER, "
            "context_or_condition INTEGER, search_sql_query TEXT, list_type TEXT)"));
    if (s)
        s = transaction.commit();
    return s;
}

Status writeInfo(SqliteDb &db, const CollocateParams &p, const ContextParams &c,
                 const SQLParams &sql)
{
    Transaction transaction(db);
    Result<Statement> insert = db.prepare(QStringLiteral(
        "INSERT INTO collocates_info VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    if (!insert)
        return insert.error();
    const auto flag = [](bool on) { return on ? 1 : 0; };
    insert->bindAll({p.search_query,
                     flag(p.search_with_words),
                     flag(p.search_with_case),
                     flag(p.search_with_regex),
                     p.span_left,
                     p.span_right,
                     p.min_freq,
                     p.min_range,
                     p.likelihood_measure,
                     p.likelihood_measure_threshold,
                     p.effect_size_measure,
                     p.effect_size_measure_threshold,
                     p.float_precision,
                     flag(p.use_context),
                     flag(p.use_sql),
                     c.search_query,
                     flag(c.search_with_words),
                     flag(c.search_with_case),
                     flag(c.search_with_regex),
                     c.span_left,
                     c.span_right,
                     flag(c.not_in_context),
                     flag(c.or_condition),
                     sql.search_query,
                     p.list_type});
    if (!insert->run())
        return makeError(db.errorMessage());
    return transaction.commit();
}

// One collocate on its way to the table.
struct Candidate
{
    QString type;
    int64_t c1 = 0;
    int64_t o11 = 0;
    int64_t left = 0;
    int64_t right = 0;
    int64_t range = 0;
    double likelihood = 0;
    double effect = 0;
    QString ids;
};

QString joinedIds(std::vector<int64_t> ids)
{
    ids = distinct(std::move(ids));
    QString out;
    out.reserve(int(ids.size()) * 8);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(ids[i]);
    }
    return out;
}

} // namespace

namespace collocate {

Result<LikelihoodThreshold> parseLikelihoodThreshold(const QString &text)
{
    LikelihoodThreshold out;
    if (text == QLatin1String("All values"))
        return out;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]+")).match(text);
    bool ok = false;
    const double p = m.hasMatch() ? m.captured(0).toDouble(&ok) : 0;
    if (!ok || !(p > 0 && p < 1))
        return workerRefusal(QStringLiteral("Unknown likelihood threshold: \"%1\". The "
                                            "threshold must name a p value between 0 and 1. "
                                            "The collocate list was not built.")
                                 .arg(text));
    out.all = false;
    out.p = p;
    out.bonferroni = text.contains(QLatin1String("Bonferroni"));
    return out;
}

Result<int64_t> parseEffectThreshold(const QString &text)
{
    if (text == QLatin1String("All values"))
        return int64_t(0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]+")).match(text);
    bool ok = false;
    const qlonglong n = m.hasMatch() ? m.captured(0).toLongLong(&ok) : 0;
    if (!ok || n < 1)
        return workerRefusal(QStringLiteral("Unknown effect size threshold: \"%1\". The "
                                            "threshold must be \"All values\" or \"top\" and a "
                                            "positive whole number. The collocate list was not "
                                            "built.")
                                 .arg(text));
    return int64_t(n);
}

} // namespace collocate

CreateCollocateList::CreateCollocateList(CollocateParams params, ContextParams context,
                                         SQLParams sql)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql))
{
}

void CreateCollocateList::start()
{
    beginRun();
    emit signalProgress(0);
    const Status s = build();
    if (!s) {
        if (isWorkerRefusal(s.error()))
            emit signalWarning(s.error().detail);
        else
            reportFailure(s.error(), kTool, kAction, kOtherError);
    }
    endRun(QStringLiteral("Time taken (creating collocate list)"));
}

Status CreateCollocateList::build()
{
    const CollocateParams &p = m_params;
    // Everything the run reads from closed lists is checked before the corpus
    // is touched, so a bad record never reaches a statement.
    if (!lexslots::isPlainListType(p.list_type))
        return workerRefusal(QStringLiteral("Unknown list type: \"%1\". The collocate list was "
                                            "not built.")
                                 .arg(p.list_type));
    if (!collocateLikelihoodChoices().contains(p.likelihood_measure))
        return workerRefusal(QStringLiteral("Unknown likelihood measure: \"%1\". The collocate "
                                            "list was not built.")
                                 .arg(p.likelihood_measure));
    if (!effectSizeChoices().contains(p.effect_size_measure))
        return workerRefusal(QStringLiteral("Unknown effect size measure: \"%1\". The collocate "
                                            "list was not built.")
                                 .arg(p.effect_size_measure));
    const Result<collocate::LikelihoodThreshold> likelihoodThreshold =
        collocate::parseLikelihoodThreshold(p.likelihood_measure_threshold);
    if (!likelihoodThreshold)
        return likelihoodThreshold.error();
    const Result<int64_t> topN = collocate::parseEffectThreshold(p.effect_size_measure_threshold);
    if (!topN)
        return topN.error();
    if (p.span_left < 0 || p.span_right < 0 || p.span_left + p.span_right == 0)
        return workerRefusal(QStringLiteral("The spans must not be negative and not both 0. The "
                                            "collocate list was not built."));

    Status s = openConnection(p.corpus_path, p.search_with_case, true, false);
    if (!s)
        return s.error();
    emit signalStatus(QStringLiteral("Creating new table"));
    emit signalStatus(QString());
    s = recreateTables(db());
    if (!s)
        return s;
    emit signalTime(QStringLiteral("Time taken (creating collocate tables)"), secondsSinceBegin());

    QStringList sqlRestrictions;
    if (p.use_sql) {
        const GuardedSqlTerms guarded = guardSqlSearchTerms(db(), m_sql.search_query);
        for (const QString &w : guarded.warnings)
            emit signalWarning(w);
        sqlRestrictions = guarded.fragments.restrictions;
    }

    // Windows and counting.
    // Keyed by the UTF-8 text as the database returns it, so a window token
    // is counted without a text conversion.
    QHash<QByteArray, WindowCounts> counts;
    int64_t windowTokens = 0;
    bool countingFailed = false;
    QVector<QueryPlan> plans;
    if (!p.search_query.trimmed().isEmpty()) {
        FallbackReporter reporter;
        reporter.status = [this](const QString &t) { emit signalStatus(t); };
        reporter.warning = [this](const QString &t) { emit signalWarning(t); };
        Result<QVector<QueryPlan>> made = get_main_query_plans(p, p.use_query_ast, reporter);
        if (!made) {
            emit signalWarning(kWindowError + QStringLiteral("\n\n") + made.error().text());
            countingFailed = true;
        } else {
            plans = std::move(*made);
        }
    }
    std::optional<ContextCondition> context;
    if (!countingFailed && p.use_context && !plans.isEmpty()) {
        QueryProcessorASTProcessor facade{QueryRecord(m_context)};
        facade.set_fallback_reporter(this);
        Result<ContextCondition> built = facade.build_context_filter_fragment();
        if (!built) {
            emit signalWarning(QStringLiteral("Invalid context query:\n\n") + built.error().text());
            countingFailed = true;
        } else {
            context = *built;
        }
    }
    for (int side = 0; side < 2 && !countingFailed; ++side) {
        const bool right = side == 1;
        if ((right ? p.span_right : p.span_left) == 0)
            continue;
        for (const QueryPlan &plan : plans) {
            if (plan.query_components.isEmpty())
                continue;
            const BoundSql bound = windowStatement(plan, right, p, sqlRestrictions, context);
            Result<Statement> statement = db().prepare(bound.sql);
            bool ok = bool(statement);
            if (ok) {
                statement->bindAll(bound.values);
                const int positions = (statement->columnCount() - 1) / 2;
                for (;;) {
                    const Statement::Step step = statement->step();
                    if (step == Statement::Step::Done)
                        break;
                    if (step == Statement::Step::Error) {
                        ok = false;
                        break;
                    }
                    const int64_t doc = statement->int64(0);
                    for (int i = 0; i < positions; ++i) {
                        const int column = 1 + 2 * i;
                        const int bytes = sqlite3_column_bytes(statement->handle(), column);
                        if (bytes == 0) // NULL or the empty text
                            continue;
                        const QByteArray text = QByteArray::fromRawData(
                            reinterpret_cast<const char *>(
                                sqlite3_column_text(statement->handle(), column)),
                            bytes);
                        auto found = counts.find(text);
                        if (found == counts.end())
                            found = counts.insert(QByteArray(text.constData(), bytes), {});
                        WindowCounts &c = *found;
                        ++(right ? c.right : c.left);
                        if (c.docs.empty() || c.docs.back() != doc)
                            c.docs.push_back(doc);
                        c.ids.push_back(statement->int64(column + 1));
                        ++windowTokens;
                    }
                }
            }
            if (ok)
                continue;
            if (stopRequested())
                return makeError(db().errorMessage());
            emit signalWarning(kWindowError + QStringLiteral("\n\n") + db().errorMessage());
            countingFailed = true;
            break;
        }
    }
    emit signalTime(QStringLiteral("Time taken (getting collocate spans)"), secondsSinceBegin());
    m_windowTokens = windowTokens;
    if (countingFailed || stopRequested())
        return stopRequested() ? makeError(QStringLiteral("stopped")) : Status();

    // Corpus frequencies from one frequency list of the same list type.
    WordListParams wp;
    static_cast<Params &>(wp) = p;
    wp.search_query.clear();
    wp.use_context = false;
    wp.min_freq = 1;
    wp.min_range = 1;
    wp.sort_by = QStringLiteral("freq");
    wp.invert_order = false;
    wp.list_type = p.list_type;
    wp.doc_filter_role = p.doc_filter_role;
    wp.use_query_ast = p.use_query_ast;
    wp.doc_filters = p.doc_filters;
    std::optional<WordListResult> list;
    {
        SearcherWordList wordList(wp, m_context, m_sql);
        connect(&wordList, &SearchWorker::signalWarning, this,
                [this](const QString &w) { emit signalWarning(w); });
        list = wordList.start();
    }
    emit signalTime(QStringLiteral("Time taken (getting corpus frequencies)"), secondsSinceBegin());
    if (!list)
        return Status();
    QHash<QByteArray, int64_t> corpusFreq;
    corpusFreq.reserve(list->rows.size());
    for (const WordListRow &row : list->rows)
        corpusFreq[corpusKey(row, p.list_type, p.search_with_case).toUtf8()] += row.freq;
    const double corpusTokens = double(list->token_count);

    // Candidate table.
    const int64_t spanSize = p.span_left + p.span_right;
    std::vector<Candidate> rows;
    rows.reserve(size_t(counts.size()));
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const auto freq = corpusFreq.constFind(it.key());
        if (freq == corpusFreq.constEnd())
            continue;
        Candidate c;
        c.type = QString::fromUtf8(it.key());
        c.c1 = *freq * spanSize;
        c.left = it->left;
        c.right = it->right;
        c.o11 = c.left + c.right;
        c.range = int64_t(distinct(std::move(it->docs)).size());
        c.ids = joinedIds(std::move(it->ids));
        rows.push_back(std::move(c));
    }
    counts.clear();
    emit signalTime(QStringLiteral("Time taken (creating collocate stats table)"),
                    secondsSinceBegin());

    // Measures.
    if (!rows.empty()) {
        const double r1 = double(windowTokens);
        const double n = corpusTokens * double(spanSize);
        StatsTable table(rows.size());
        std::vector<double> o11(rows.size()), o21(rows.size()), c1(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            o11[i] = double(rows[i].o11);
            c1[i] = double(rows[i].c1);
            o21[i] = c1[i] - o11[i];
        }
        table.setColumn("o11", std::move(o11));
        table.setColumn("o21", std::move(o21));
        table.setColumn("C1", std::move(c1));
        table.setColumn("R1", std::vector<double>(rows.size(), r1));
        table.setColumn("N", std::vector<double>(rows.size(), n));
        table.setColumn("R2", std::vector<double>(rows.size(), n - r1));
        applySignificanceMeasure(p.likelihood_measure, table);
        const std::string effectColumn = applyEffectSizeMeasure(p.effect_size_measure, table);
        const std::vector<double> likelihood = table.column("likelihood");
        const std::vector<double> effect = table.column(effectColumn);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].likelihood = likelihood[i];
            rows[i].effect = effect[i];
        }
    }
    emit signalTime(QStringLiteral("Time taken (populating collocate stats table)"),
                    secondsSinceBegin());

    // Filters, in order, on the unrounded values.
    rows.erase(std::remove_if(
                   rows.begin(), rows.end(),
                   [&](const Candidate &c) { return c.o11 < p.min_freq || c.range < p.min_range; }),
               rows.end());
    if (!rows.empty() && !likelihoodThreshold->all) {
        double pValue = likelihoodThreshold->p;
        if (likelihoodThreshold->bonferroni)
            pValue /= double(rows.size());
        const double cutOff = stats::chiSquaredCriticalValue(pValue, 1);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Candidate &c) { return !(c.likelihood > cutOff); }),
                   rows.end());
    }
    std::sort(rows.begin(), rows.end(), [](const Candidate &a, const Candidate &b) {
        return a.effect != b.effect ? a.effect > b.effect : a.type < b.type;
    });
    if (!rows.empty() && *topN > 0 && int64_t(rows.size()) > *topN)
        rows.resize(size_t(*topN));
    for (Candidate &c : rows) {
        c.likelihood = roundHalfEven(c.likelihood, p.float_precision);
        c.effect = roundHalfEven(c.effect, p.float_precision);
    }

    // The rows, the indexes and the info row.
    {
        Transaction transaction(db());
        Result<Statement> insert =
            db().prepare(QStringLiteral("INSERT INTO collocates VALUES (?,?,?,?,?,?,?,?,?)"));
        if (!insert)
            return insert.error();
        for (const Candidate &c : rows) {
            insert->reset();
            insert->bind(1, c.type)
                .bind(2, c.c1)
                .bind(3, c.o11)
                .bind(4, c.left)
                .bind(5, c.right)
                .bind(6, c.range)
                .bind(7, c.likelihood)
                .bind(8, c.effect)
                .bind(9, c.ids);
            if (!insert->run())
                return makeError(db().errorMessage());
        }
        s = transaction.commit();
        if (!s)
            return s;
    }
    {
        Transaction transaction(db());
        s = db().exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS collocates_type_idx ON collocates (type); "
            "CREATE INDEX IF NOT EXISTS collocates_freq_s_idx ON collocates (freq_s DESC); "
            "CREATE INDEX IF NOT EXISTS collocates_likelihood_idx ON collocates "
            "(likelihood DESC); "
            "CREATE INDEX IF NOT EXISTS collocates_effect_idx ON collocates (effect DESC); "
            "ANALYZE collocates;"));
        if (s)
            s = transaction.commit();
        if (!s)
            return s;
    }
    emit signalTime(QStringLiteral("Time taken (adding collocates to table)"), secondsSinceBegin());
    s = writeInfo(db(), p, m_context, m_sql);
    if (!s && !stopRequested())
        emit signalWarning(QStringLiteral("Error inserting data into the info database. Check "
                                          "that the database is correct. The error is shown "
                                          "below:\n") +
                           s.error().text());
    return Status();
}

} // namespace lexmera
