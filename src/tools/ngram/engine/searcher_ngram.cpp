// The n-gram run: cache check, statistics per plan and open-slot
// combination, corpus counts, file count and the ranked read.
#include "tools/ngram/engine/searcher_ngram.h"

#include "app/global.h"
#include "search/query_planner.h"
#include "tools/ngram/engine/create_ngram_list.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/ngram/engine/ngram_functions.h"
#include "tools/word/engine/wordlist_functions.h"

#include <QRegularExpression>

namespace lexmera {

namespace {

const QString kTool = QStringLiteral("N-Gram");
const QString kAction = QStringLiteral("build the n-gram list");
const QString kError = QStringLiteral("Error creating N-Gram database entries.");
const char kRefused[] = "n-gram run refused";

QString slotName(int slot, const char *column)
{
    return QStringLiteral("S%1_%2").arg(slot).arg(QString::fromLatin1(column));
}

void combine(int from, int to, int left, QVector<int> &current, QVector<QVector<int>> &out)
{
    if (left == 0) {
        out << current;
        return;
    }
    for (int x = from; x <= to - left + 1; ++x) {
        current << x;
        combine(x + 1, to, left - 1, current, out);
        current.removeLast();
    }
}

} // namespace

QVector<QVector<int>> openSlotCombinations(int size, int openSlots)
{
    QVector<QVector<int>> out;
    if (openSlots < 0 || openSlots > std::max(0, size - 2))
        return out;
    QVector<int> current;
    combine(1, size - 2, openSlots, current, out);
    return out;
}

QString docFilterCondition(const NgramParams &params)
{
    const QString role = params.doc_filter_role.trimmed().isEmpty()
                             ? QString::fromLatin1(kDocFilterRoleTarget)
                             : params.doc_filter_role.trimmed().toLower();
    return params.doc_filters.build_doc_id_condition(params.corpus_path,
                                                     QStringLiteral("S0_doc_id"), role,
                                                     role == QLatin1String(kDocFilterRoleTarget));
}

void takeNgramRunCopies(NgramParams &ngram, NgramSearchParams &search)
{
    search.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    ngram.doc_filters = doc_filter_manager().snapshot();
}

QVariant NgramResult::value(int row, const QString &name) const
{
    const int column = columns.indexOf(name);
    return column < 0 ? QVariant() : rows.at(row).at(column);
}

SearcherNgram::SearcherNgram(NgramParams ngram, NgramSearchParams params)
    : m_ngram(std::move(ngram)), m_params(std::move(params))
{
    qRegisterMetaType<NgramResult>();
}

std::optional<NgramResult> SearcherNgram::start()
{
    beginRun();
    std::optional<NgramResult> result;
    Result<NgramResult> built = build();
    if (built) {
        result = std::move(*built);
        emit signalResult(*result);
    } else if (built.error().message == QLatin1String(kRefused)) {
        emit signalWarning(built.error().detail);
    } else {
        reportFailure(built.error(), kTool, kAction, kError);
    }
    endRun(QStringLiteral("Time taken (creating ngram list)"));
    return result;
}

Result<NgramResult> SearcherNgram::build()
{
    const NgramParams &np = m_ngram;
    const NgramSearchParams &p = m_params;
    const int n = np.ngram_size;
    if (!lexslots::isPlainListType(np.list_type))
        return makeError(QString::fromLatin1(kRefused),
                         QStringLiteral("Unknown list type: \"%1\". The n-gram list was not "
                                        "built.")
                             .arg(np.list_type));
    if (n < 1 || n > 25)
        return makeError(QString::fromLatin1(kRefused),
                         QStringLiteral("The n-gram size must be a whole number from 1 to 25. "
                                        "The n-gram list was not built."));

    const QVector<QVector<int>> combinations = openSlotCombinations(n, p.open_slots);
    const bool measures = p.open_slots >= 1 && p.open_slots <= n - 2;

    // The sort key: a closed table, or a measure column of this run's table.
    QString sortBy = p.sort_by;
    static const QRegularExpression measure(QStringLiteral("^S(\\d+)_(entropy|ttratio)$"));
    const QRegularExpressionMatch m = measure.match(sortBy);
    const bool measureKey = m.hasMatch() && measures && m.captured(1).toInt() >= 1 &&
                            m.captured(1).toInt() <= n - 2 &&
                            QString::number(m.captured(1).toInt()) == m.captured(1);
    const QStringList plainKeys = {QStringLiteral("type"), QStringLiteral("type_end"),
                                   QStringLiteral("freq"), QStringLiteral("range")};
    if (!measureKey && !plainKeys.contains(sortBy)) {
        emit signalWarning(QStringLiteral("Unknown sort order: \"%1\". The n-grams are sorted by "
                                          "frequency.")
                               .arg(sortBy));
        sortBy = QStringLiteral("freq");
    }

    CreateNGramList builder(np);
    struct CloseBuilder
    {
        CreateNGramList &b;
        ~CloseBuilder() { b.close_connection(); }
    } closeBuilder{builder};

    Status s = openConnection(np.corpus_path, p.search_with_case);
    if (s)
        s = ngram::registerNgramFunctions(db());
    if (!s)
        return s.error();

    if (builder.check_for_matching_ngram_list()) {
        emit signalStatus(QStringLiteral("Using N-Gram list cache"));
    } else {
        emit signalStatus(QString());
        builder.start();
    }
    emit signalStatus(QString());
    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));

    const QString cache = ngramTable(n);
    const QString stats = ngramTable(n, "_stats");
    const QString statsInfo = ngramTable(n, "_stats_info");
    auto valueOf = [&](int x) {
        return *lexslots::slotValueSql(
            np.list_type, p.search_with_case, [&](const QString &column) {
                return QStringLiteral("%1.S%2_%3").arg(cache).arg(x).arg(column);
            });
    };

    // Tables.
    QStringList definitions = {QStringLiteral("\"freq\" INTEGER"),
                               QStringLiteral("\"range\" INTEGER")};
    for (int x = 0; x < n; ++x) {
        definitions << slotName(x, "type") + QStringLiteral(" TEXT")
                    << slotName(x, "type_id") + QStringLiteral(" TEXT");
        if (measures && x >= 1 && x <= n - 2)
            definitions << slotName(x, "types") + QStringLiteral(" TEXT")
                        << slotName(x, "entropy") + QStringLiteral(" FLOAT")
                        << slotName(x, "ttratio") + QStringLiteral(" FLOAT");
    }
    {
        Transaction transaction(db());
        s = db().exec(
            QStringLiteral(
                "DROP TABLE IF EXISTS %1; DROP TABLE IF EXISTS %2; CREATE TABLE %1 (%3); "
                "CREATE TABLE %2 (use_case INTEGER, only_true_ngrams INTEGER, ngram_size INTEGER, "
                "open_slots INTEGER, float_precision INTEGER, min_freq INTEGER, min_range "
                "INTEGER, search_query TEXT, search_with_words INTEGER, search_with_case "
                "INTEGER, search_with_regex INTEGER, list_type TEXT, doc_filter_condition TEXT);")
                .arg(stats, statsInfo, definitions.join(QStringLiteral(", "))));
        if (s)
            s = transaction.commit();
        if (!s)
            return s.error();
    }

    // Plans: an empty query matches every n-gram.
    QVector<QueryPlan> plans;
    if (p.search_query.trimmed().isEmpty()) {
        plans << QueryPlan{};
    } else {
        FallbackReporter reporter;
        reporter.status = [this](const QString &t) { emit signalStatus(t); };
        reporter.warning = [this](const QString &t) { emit signalWarning(t); };
        Result<QVector<QueryPlan>> made = get_main_query_plans(p, p.use_query_ast, reporter);
        if (!made)
            return made.error();
        plans = std::move(*made);
    }

    const QString filter = docFilterCondition(np);
    const QString delimiter = QString::fromLatin1(wordlist::kDelimiter);
    for (const QueryPlan &plan : plans) {
        // An alternative longer than the n-gram cannot match one.
        if (plan.query_components.size() > n)
            continue;
        QStringList joins;
        for (int i = 0; i < plan.query_components.size(); ++i) {
            if (plan.query_components.at(i) != QLatin1String("+"))
                joins << QStringLiteral(
                             "INNER JOIN lexicon AS LEX%1 ON LEX%1.type_id = %2.S%1_type_id")
                             .arg(i)
                             .arg(cache);
        }
        QStringList where = plan.sql_where_elements;
        where << filter;
        for (const QVector<int> &open : combinations) {
            if (stopRequested())
                return makeError(QStringLiteral("Stopped."));
            QStringList columns = {QStringLiteral("\"freq\""), QStringLiteral("\"range\"")};
            QStringList values = {QStringLiteral("COUNT(*)"),
                                  QStringLiteral("COUNT(DISTINCT %1.S0_doc_id)").arg(cache)};
            QStringList group, anyOpen;
            QVariantList binds;
            for (const QString &v : plan.sql_bind_values)
                binds << v;
            for (int x = 0; x < n; ++x) {
                const QString v = valueOf(x);
                if (open.contains(x)) {
                    const QString concat =
                        QStringLiteral("GROUP_CONCAT(%1, '%2')").arg(v, delimiter);
                    columns << slotName(x, "types") << slotName(x, "entropy")
                            << slotName(x, "ttratio");
                    values << QStringLiteral("COUNT_SLOT_TYPES(%1)").arg(concat)
                           << QStringLiteral("ROUND(ENTROPY(COUNT(%1), %2), %3)")
                                  .arg(v, concat)
                                  .arg(p.float_precision)
                           << QStringLiteral("ROUND(TTRATIO(COUNT(DISTINCT %1), COUNT(%1)), %2)")
                                  .arg(v)
                                  .arg(p.float_precision);
                    anyOpen << QStringLiteral("COUNT(%1) > 0").arg(v);
                } else {
                    columns << slotName(x, "type") << slotName(x, "type_id");
                    values << v << QStringLiteral("MIN(%1.S%2_type_id)").arg(cache).arg(x);
                    group << v;
                }
            }
            QStringList having;
            if (!anyOpen.isEmpty())
                having << anyOpen.join(QStringLiteral(" OR "));
            if (p.min_freq > 1) {
                having << QStringLiteral("COUNT(*) >= ?");
                binds << p.min_freq;
            }
            if (p.min_range > 1) {
                having << QStringLiteral("COUNT(DISTINCT %1.S0_doc_id) >= ?").arg(cache);
                binds << p.min_range;
            }
            QString sql =
                QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 %5")
                    .arg(stats, columns.join(QStringLiteral(", ")),
                         values.join(QStringLiteral(", ")), cache, joins.join(QLatin1Char(' ')));
            const QString condition = and_joined_conditions(where);
            if (!condition.isEmpty())
                sql += QStringLiteral(" WHERE ") + condition;
            sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
            if (!having.isEmpty())
                sql += QStringLiteral(" HAVING ") + and_joined_conditions(having);
            Transaction transaction(db());
            Result<Statement> statement = db().prepare(sql);
            if (!statement)
                return statement.error();
            if (!statement->bindAll(binds).run())
                return makeError(db().errorMessage());
            s = transaction.commit();
            if (!s)
                return s.error();
        }
    }

    {
        Transaction transaction(db());
        Result<Statement> insert = db().prepare(
            QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(statsInfo));
        if (!insert)
            return insert.error();
        const auto flag = [](bool on) { return on ? 1 : 0; };
        if (!insert
                 ->bindAll({flag(p.use_case), flag(np.only_true_ngrams), n, p.open_slots,
                            p.float_precision, p.min_freq, p.min_range, p.search_query,
                            flag(p.search_with_words), flag(p.search_with_case),
                            flag(p.search_with_regex), np.list_type, filter})
                 .run())
            return makeError(db().errorMessage());
        s = transaction.commit();
        if (!s)
            return s.error();
    }

    NgramResult result;
    result.ngram_size = n;
    Result<QVariant> files =
        filter.isEmpty()
            ? db().scalar(QStringLiteral("SELECT file_count FROM corpus_info LIMIT 1"))
            : db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT doc_id AS S0_doc_id FROM "
                                         "docs) WHERE ") +
                          filter);
    if (!files)
        return files.error();
    result.corpus_file_count = files->isNull() ? 0 : files->toLongLong();

    QStringList texts;
    for (int x = 0; x < n; ++x)
        texts << valueOf(x);
    Result<Statement> totals =
        db().prepare(QStringLiteral("SELECT COUNT(DISTINCT %1), COUNT(*) FROM %2%3")
                         .arg(texts.join(QStringLiteral(" || ' ' || ")), cache,
                              filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter));
    if (!totals)
        return totals.error();
    if (totals->step() != Statement::Step::Row)
        return makeError(db().errorMessage());
    result.corpus_type_count = totals->int64(0);
    result.corpus_token_count = totals->int64(1);

    // The ranked read.
    bool ascending = sortBy == QLatin1String("type") || sortBy == QLatin1String("type_end");
    if (p.invert_order)
        ascending = !ascending;
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QStringList keys;
    if (sortBy == QLatin1String("type") || sortBy == QLatin1String("type_end")) {
        for (int x = 0; x < n; ++x) {
            const QString column = slotName(x, "type");
            keys << (sortBy == QLatin1String("type")
                         ? column
                         : QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE STR_REV(%1) END")
                               .arg(column)) +
                        direction;
        }
    } else {
        keys << QLatin1Char('"') + sortBy + QLatin1Char('"') + direction; // checked above
    }
    Result<Statement> read = db().prepare(
        QStringLiteral("SELECT rowid, RANK() OVER (ORDER BY %1) AS rank, * FROM %2 ORDER BY "
                       "rank, rowid")
            .arg(keys.join(QStringLiteral(", ")), stats));
    bool readFailed = !read;
    if (read) {
        const int count = read->columnCount();
        for (int i = 0; i < count; ++i)
            result.columns << read->columnName(i);
        for (;;) {
            const Statement::Step step = read->step();
            if (step == Statement::Step::Done)
                break;
            if (step == Statement::Step::Error) {
                readFailed = true;
                break;
            }
            QVector<QVariant> row(count);
            for (int i = 0; i < count; ++i)
                row[i] = read->value(i);
            result.rows.push_back(std::move(row));
        }
    }
    if (readFailed) {
        if (stopRequested())
            return makeError(QStringLiteral("Stopped."));
        emit signalWarning(QStringLiteral("Error creating the database entries. Check that your "
                                          "search query is valid. The error is shown below:\n") +
                           db().errorMessage());
        result.rows.clear();
    }
    result.search_type_count = result.rows.size();
    const int freq = result.columns.indexOf(QStringLiteral("freq"));
    for (const QVector<QVariant> &row : result.rows)
        result.search_token_count += row.at(freq).toLongLong();
    return result;
}

} // namespace lexmera
