// The n-gram run: cache check, statistics per plan and open-slot
// combination, corpus counts (held per cache, Case option and document set),
// file count and the ranked read into column-wise rows.
#include "tools/ngram/engine/searcher_ngram.h"

#include "base/global.h"
#include "corpus/store/connection.h"
#include "search/bar_split.h"
#include "search/query_parser_ast.h"
#include "search/query_planner.h"
#include "tools/ngram/engine/create_ngram_list.h"
#include "tools/ngram/engine/distinct_ngrams.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/ngram/engine/ngram_functions.h"
#include "tools/ngram/engine/ngram_stats_memory.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lexmera {

namespace {

// The tool name, action text and error text that start() hands to finishRun together with each
// run's outcome.
const QString kTool = QStringLiteral("N-Gram");
const QString kAction = QStringLiteral("build the n-gram list");
const QString kError = QStringLiteral("Error creating N-Gram database entries.");

// Builds a slot column name from the slot number and a column suffix; for example slot 2 with
// "entropy" gives "S2_entropy", and slot 0 with "type_id" gives "S0_type_id".
QString slotName(int slot, const char *column)
{
    return QStringLiteral("S%1_%2").arg(slot).arg(QString::fromLatin1(column));
}

// Recursively picks LEFT ascending values from FROM to TO into CURRENT and appends each full pick
// to OUT. The loop stops at TO-LEFT+1 so that enough values stay for the picks still to come.
// Example: FROM 1, TO 3, LEFT 2: x=1 recurses with FROM 2 and gives [1,2] and [1,3]; x=2 recurses
// with FROM 3 and gives [2,3]; x stops there, because 3 would leave nothing for the second pick.
void combine(int from, int to, int left, QVector<int> &current, QVector<QVector<int>> &out)
{
    // The base case comes before the loop, so a call with LEFT 0 adds exactly one empty
    // combination, even when TO is below FROM.
    if (left == 0) {
        out << current;
        return;
    }
    for (int x = from; x <= to - left + 1; ++x) {
        current << x;
        combine(x + 1, to, left - 1, current, out);
        // Undoes this pick, so the next x replaces the last value instead of adding to it.
        current.removeLast();
    }
}

} // namespace

// Only the inner slots 1 to SIZE-2 can be open, so the first and last slots are always closed.
// Example: SIZE 5 and OPENSLOTS 2 choose from slots 1 to 3 and give [1,2], [1,3] and [2,3].
QVector<QVector<int>> openSlotCombinations(int size, int openSlots)
{
    QVector<QVector<int>> out;
    // std::max keeps the bound at 0 for sizes 1 and 2, so those sizes only accept OPENSLOTS 0.
    // Then combine(1, size-2, 0, ...) still returns the single empty combination through its base
    // case.
    if (openSlots < 0 || openSlots > std::max(0, size - 2))
        return out;
    QVector<int> current;
    combine(1, size - 2, openSlots, current, out);
    return out;
}

// A blank role falls back to the target role; any other role is trimmed and lowercased. The last
// argument is true only for the target role. The condition names the column S0_doc_id, so it only
// fits statements where that column is in scope: the cache table, or the docs subquery in
// corpusCounts().
QString docFilterCondition(const NgramParams &params)
{
    const QString role = params.doc_filter_role.trimmed().isEmpty()
                             ? QString::fromLatin1(kDocFilterRoleTarget)
                             : params.doc_filter_role.trimmed().toLower();
    return params.doc_filters.build_doc_id_condition(params.corpus_path,
                                                     QStringLiteral("S0_doc_id"), role,
                                                     role == QLatin1String(kDocFilterRoleTarget));
}

// Takes the query-AST setting (true when it is unset) and a snapshot of the document filters at
// call time, so the run works from these copies and not from the live settings.
void takeNgramRunCopies(NgramParams &ngram, NgramSearchParams &search)
{
    search.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    ngram.doc_filters = doc_filter_manager().snapshot();
}

// Maps a column name to the value of ROW. The four fixed names come first; any other name must
// match the slot-column pattern. For example, "S2_entropy" gives slot 2 and column "entropy".
QVariant NgramResult::value(int row, const QString &name) const
{
    if (name == QLatin1String("rowid"))
        return QVariant(qlonglong(rows.rowid(row)));
    if (name == QLatin1String("rank"))
        return QVariant(qlonglong(rows.rank(row)));
    if (name == QLatin1String("freq"))
        return QVariant(qlonglong(rows.freq(row)));
    if (name == QLatin1String("range"))
        return QVariant(qlonglong(rows.range(row)));
    // The slot number must be 0 or start with 1 to 9, so a name such as "S01_type" matches nothing
    // and yields an invalid QVariant.
    static const QRegularExpression slotColumn(
        QStringLiteral("^S(0|[1-9]\\d*)_(type|type_id|types|entropy|ttratio)$"));
    const QRegularExpressionMatch m = slotColumn.match(name);
    const int x = m.hasMatch() ? m.captured(1).toInt() : -1;
    // A name that does not match gives x = -1. Like a slot past the n-gram size, it returns an
    // invalid QVariant.
    if (x < 0 || x >= rows.ngramSize())
        return QVariant();
    const QString column = m.captured(2);
    if (column == QLatin1String("type")) {
        const QString type = rows.slotType(row, x);
        // A slot with no type comes back as a null QVariant of string type, not an invalid one, so
        // callers can still tell the column exists.
        return type.isNull() ? QVariant(QVariant::String) : QVariant(type);
    }
    if (column == QLatin1String("type_id"))
        return rows.slotTypeId(row, x);
    // Measure columns exist only when the rows hold measures, and only for inner slots. With size
    // 4, for example, S3_types is invalid even when measures are on.
    if (!rows.hasMeasures() || x < 1 || x > rows.ngramSize() - 2)
        return QVariant();
    if (column == QLatin1String("types"))
        return rows.slotTypes(row, x);
    // Only "entropy" and "ttratio" are left at this point, because the regular expression admits
    // no other suffix.
    return column == QLatin1String("entropy") ? rows.slotEntropy(row, x) : rows.slotTtratio(row, x);
}

SearcherNgram::SearcherNgram(NgramParams ngram, NgramSearchParams params)
    : m_ngram(std::move(ngram)), m_params(std::move(params))
{
    // Registers NgramResult with Qt's meta-type system, which signalResult needs when it is
    // delivered across threads through queued connections.
    qRegisterMetaType<NgramResult>();
}

std::optional<NgramResult> SearcherNgram::start()
{
    // Cleared first, so that cacheBuildSeconds() only reflects this run; only the builder's
    // signalTime sets it again.
    m_cacheBuildSeconds.reset();
    beginRun();
    // The stop check comes after build(), so a stop that lands late still replaces a finished
    // result with an error.
    Result<NgramResult> built = build();
    // A stopped run reports nothing, whatever it had reached.
    if (stopRequested())
        built = makeError(QStringLiteral("Stopped."));
    return finishRun<NgramResult>(
        std::move(built), [this](const NgramResult &r) { emit signalResult(r); }, kTool, kAction,
        kError, QStringLiteral("Time taken (creating ngram list)"));
}

// Checks the request, ensures the cache exists, then recreates the stats table and its record.
// Next it fills the stats, either in memory or with one grouped INSERT per plan and combination.
// Finally it counts the corpus under the filter and reads the rows in rank order. Each failure
// returns an error before any later step runs.
Result<NgramResult> SearcherNgram::build()
{
    const NgramParams &np = m_ngram;
    const NgramSearchParams &p = m_params;
    const int n = np.ngram_size;
    // Both checks come before any connection opens or any statement runs.
    if (!lexslots::isPlainListType(np.list_type))
        return workerRefusal(
            QStringLiteral("Unknown list type: \"%1\". The n-gram list was not built.")
                .arg(np.list_type));
    if (n < 1 || n > 25)
        return workerRefusal(QStringLiteral("The n-gram size must be a whole number from 1 to 25. "
                                            "The n-gram list was not built."));

    // An open_slots value out of range gives no combinations, so the grouped loop inserts no rows
    // for it.
    const QVector<QVector<int>> combinations = openSlotCombinations(n, p.open_slots);
    // The same bounds under which openSlotCombinations yields non-empty combinations; measure
    // columns exist only in that case.
    const bool measures = p.open_slots >= 1 && p.open_slots <= n - 2;

    // The sort key: a closed table, or a measure column of this run's table.
    QString sortBy = p.sort_by;
    // A measure key must name an inner slot of this run while measures are on. The
    // number-to-string round trip rejects leading zeros: with size 5 and open slots, "S2_entropy"
    // passes, while "S01_entropy" and "S4_entropy" do not.
    static const QRegularExpression measure(QStringLiteral("^S(\\d+)_(entropy|ttratio)$"));
    const QRegularExpressionMatch m = measure.match(sortBy);
    const bool measureKey = m.hasMatch() && measures && m.captured(1).toInt() >= 1 &&
                            m.captured(1).toInt() <= n - 2 &&
                            QString::number(m.captured(1).toInt()) == m.captured(1);
    const QStringList plainKeys = {QStringLiteral("type"), QStringLiteral("type_end"),
                                   QStringLiteral("freq"), QStringLiteral("range")};
    // After this check sortBy is one of the four plain keys or a valid measure column. This is
    // what lets it be put into the ranking SQL inside quotes.
    if (!measureKey && !plainKeys.contains(sortBy)) {
        emit signalWarning(QStringLiteral("Unknown sort order: \"%1\". The n-grams are sorted by "
                                          "frequency.")
                               .arg(sortBy));
        sortBy = QStringLiteral("freq");
    }

    // The builder's connection is stopped with the worker's from the moment
    // it exists, and a busy or damaged database that ends its build is this
    // run's failure.
    CreateNGramList builder(np);
    const InnerRun inner(*this, builder);
    // A build that ends reports its time last.
    connect(&builder, &SearchWorker::signalTime,
            [this](const QString &, double seconds) { m_cacheBuildSeconds = seconds; });

    // The worker's connection runs no statement until the cache is ready, so
    // it holds no read while the builder writes.
    Status s = openConnection(np.corpus_path, p.search_with_case);
    if (s)
        s = ngram::registerNgramFunctions(db());
    // Helper threads for the sorts of large groupings and of the ranking.
    if (s)
        s = db().exec(QStringLiteral("PRAGMA threads = 4"));
    if (!s)
        return s.error();

    bool built = true;
    // A matching cache skips the build. In both cases the builder's connection is closed before
    // this connection reads anything.
    if (builder.check_for_matching_ngram_list()) {
        emit signalStatus(QStringLiteral("Using N-Gram list cache"));
    } else {
        emit signalStatus(QString());
        built = builder.start();
    }
    builder.close_connection();
    emit signalStatus(QString());
    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));
    if (!built) {
        // A failure recorded through the inner run takes priority. Otherwise the refusal carries
        // an empty text, because the builder has already warned.
        if (std::optional<Error> failed = takeInnerFailure())
            return *failed;
        return workerRefusal(QString()); // the builder has said why
    }

    const QString cache = ngramTable(n);
    const QString stats = ngramTable(n, "_stats");
    const QString statsInfo = ngramTable(n, "_stats_info");
    // Returns the SQL value expression for slot X, with its columns qualified by the cache table
    // name, for this list type and Case option. The optional is dereferenced directly, relying on
    // the list-type check at the top of build().
    auto valueOf = [&](int x) {
        return *lexslots::slotValueSql(
            np.list_type, p.search_with_case, [&](const QString &column) {
                return QStringLiteral("%1.S%2_%3").arg(cache).arg(x).arg(column);
            });
    };

    // Tables.
    QStringList definitions = {QStringLiteral("\"freq\" INTEGER"),
                               QStringLiteral("\"range\" INTEGER")};
    // Example: size 4 with measures gives freq, range, S0_type, S0_type_id, then S1 and S2 each
    // with type, type_id, types, entropy and ttratio, then S3_type and S3_type_id; that makes 16
    // columns.
    for (int x = 0; x < n; ++x) {
        definitions << slotName(x, "type") + QStringLiteral(" TEXT")
                    << slotName(x, "type_id") + QStringLiteral(" TEXT");
        if (measures && x >= 1 && x <= n - 2)
            definitions << slotName(x, "types") + QStringLiteral(" TEXT")
                        << slotName(x, "entropy") + QStringLiteral(" FLOAT")
                        << slotName(x, "ttratio") + QStringLiteral(" FLOAT");
    }
    {
        // The stats table and its record are dropped and recreated on every run inside one
        // transaction. The record table has 13 columns, which the 13 placeholders of its later
        // INSERT match.
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun.error();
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
        // An empty plan has no components, which also makes it count as one that takes every
        // n-gram in the in-memory check below.
        plans << QueryPlan{};
    } else {
        FallbackReporter reporter;
        reporter.status = [this](const QString &t) { emit signalStatus(t); };
        reporter.warning = [this](const QString &t) { emit signalWarning(t); };
        // The planner drops the alternatives without terms; here such a
        // piece (a trailing "|", or nothing between two) matches every
        // n-gram, so it comes back as a plan without conditions, in its place.
        const QueryParserAST parser;
        // A piece that expands to nothing counts as one termless alternative; otherwise each
        // expanded alternative counts on its own. For example, "the|" splits into "the" and "",
        // which gives [false, true].
        QVector<bool> termless; // per alternative, in the planner's order
        for (const QString &piece : splitAtUnescapedBars(p.search_query)) {
            const QStringList expanded = parser.get_expanded_query_strings(piece);
            if (expanded.isEmpty())
                termless << true;
            for (const QString &alternative : expanded)
                termless << parser.split_components(alternative).isEmpty();
        }
        const int withTerms = int(std::count(termless.begin(), termless.end(), false));
        QVector<QueryPlan> made;
        // The planner only runs when at least one alternative has terms. With none, made stays
        // empty and matches withTerms 0.
        if (withTerms > 0) {
            Result<QVector<QueryPlan>> planned = get_main_query_plans(p, p.use_query_ast, reporter);
            if (!planned)
                return planned.error();
            made = std::move(*planned);
        }
        // When the planner returned one plan per alternative with terms, empty plans are put back
        // at the termless positions. Example: termless [false, true] and made [P] give [P, {}].
        // With withTerms 0, every alternative becomes an empty plan. If the counts differ, the
        // planner's plans are used as they are and no empty plans are added.
        if (made.size() == withTerms) {
            int next = 0;
            for (const bool none : termless)
                plans << (none ? QueryPlan{} : made.at(next++));
        } else {
            plans = std::move(made);
        }
    }

    const QString filter = docFilterCondition(np);
    // Without open slots and without a term that picks tokens (an empty
    // query, or alternatives of "+" alone), the statistics take every n-gram
    // of the cache: they are counted in memory from one pass over it. A term
    // that picks tokens reaches its rows through the per-slot index, which
    // the grouped statements below use, as they serve every other run.
    std::optional<ngram::MemoryStats> inMemory;
    const bool plainKey = sortBy == QLatin1String("type") || sortBy == QLatin1String("type_end") ||
                          sortBy == QLatin1String("freq") || sortBy == QLatin1String("range");
    // all_of is true for an empty component list, so empty plans count as taking every n-gram.
    const bool everyNgram = std::all_of(plans.begin(), plans.end(), [](const QueryPlan &plan) {
        return std::all_of(plan.query_components.begin(), plan.query_components.end(),
                           [](const QString &c) { return c == QLatin1String("+"); });
    });
    // Requires no reference route, no measures, a plain sort key, plans of "+" only, and
    // open_slots 0, which is the one case that gives a single empty combination.
    if (!np.reference_route && !measures && plainKey && everyNgram && combinations.size() == 1 &&
        combinations.first().isEmpty()) {
        ngram::MemoryStatsRun run;
        run.size = n;
        run.listType = np.list_type;
        run.caseSensitive = p.search_with_case;
        run.plans = plans;
        run.docFilter = filter;
        run.minFreq = p.min_freq;
        run.minRange = p.min_range;
        run.sortBy = sortBy;
        run.invert = p.invert_order;
        // The result can hold no stats. In that case inMemory stays empty and the grouped
        // statements below run instead.
        Result<std::optional<ngram::MemoryStats>> counted =
            ngram::countStatsInMemory(db(), run, [this] { return stopRequested(); });
        if (!counted)
            return counted.error();
        inMemory = std::move(*counted);
    }
    // When the stats were counted in memory, the loop runs over an empty list and no grouped
    // statement runs.
    for (const QueryPlan &plan : inMemory ? QVector<QueryPlan>() : plans) {
        // An alternative longer than the n-gram cannot match one.
        if (plan.query_components.size() > n)
            continue;
        QStringList joins;
        // Each position whose component is not "+" joins one lexicon row, aliased LEX<i>, on slot
        // i's type_id; "+" positions add no join.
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
            // The plan's bind values go first because their placeholders sit in the WHERE clause,
            // which comes before HAVING. The frequency and range values are then appended in the
            // same order as their HAVING terms.
            QVariantList binds;
            for (const QString &v : plan.sql_bind_values)
                binds << v;
            for (int x = 0; x < n; ++x) {
                const QString v = valueOf(x);
                // An open slot gets its filler measures instead of being grouped. A closed slot is
                // grouped by its value.
                if (open.contains(x)) {
                    // The fillers in corpus order, so that their list reads
                    // the same in every run, whatever order the grouping
                    // takes the rows in.
                    const QString concat =
                        QStringLiteral("SLOT_FILLERS(%1.S0_doc_id, %1.rowid, %2)").arg(cache, v);
                    columns << slotName(x, "types") << slotName(x, "entropy")
                            << slotName(x, "ttratio");
                    values << QStringLiteral("COUNT_SLOT_TYPES(%1)").arg(concat)
                           << QStringLiteral("ROUND(ENTROPY(COUNT(%1), %2), %3)")
                                  .arg(v, concat)
                                  .arg(p.float_precision)
                           << QStringLiteral("ROUND(TTRATIO(COUNT(DISTINCT %1), COUNT(%1)), %2)")
                                  .arg(v)
                                  .arg(p.float_precision);
                    // COUNT(v) counts only non-null fillers. Joined with OR in HAVING, this keeps
                    // a group only when at least one of its open slots has a filler.
                    anyOpen << QStringLiteral("COUNT(%1) > 0").arg(v);
                } else {
                    columns << slotName(x, "type") << slotName(x, "type_id");
                    // The grouped value can cover rows whose type_id differs, so MIN takes the
                    // smallest one as the group's id.
                    values << v << QStringLiteral("MIN(%1.S%2_type_id)").arg(cache).arg(x);
                    group << v;
                }
            }
            QStringList having;
            if (!anyOpen.isEmpty())
                having << anyOpen.join(QStringLiteral(" OR "));
            // Every group has at least one row, so a minimum of 1 or less would filter nothing and
            // adds no term.
            if (p.min_freq > 1) {
                having << QStringLiteral("COUNT(*) >= ?");
                binds << p.min_freq;
            }
            if (p.min_range > 1) {
                having << QStringLiteral("COUNT(DISTINCT %1.S0_doc_id) >= ?").arg(cache);
                binds << p.min_range;
            }
            // Example: size 3 with open [1] inserts freq, range, S0_type, S0_type_id, S1_types,
            // S1_entropy, S1_ttratio, S2_type and S2_type_id, grouped by the values of slots 0 and
            // 2.
            QString sql =
                QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 %5")
                    .arg(stats, columns.join(QStringLiteral(", ")),
                         values.join(QStringLiteral(", ")), cache, joins.join(QLatin1Char(' ')));
            const QString condition = and_joined_conditions(where);
            if (!condition.isEmpty())
                sql += QStringLiteral(" WHERE ") + condition;
            // The first and last slots are never open, so the group list always has at least one
            // value.
            sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
            if (!having.isEmpty())
                sql += QStringLiteral(" HAVING ") + and_joined_conditions(having);
            // One transaction per combination, so each grouped INSERT commits before the next stop
            // check.
            Transaction transaction(db(), true);
            if (Status begun = transactionBegun(transaction, db()); !begun)
                return begun.error();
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
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun.error();
        Result<Statement> insert = db().prepare(
            QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(statsInfo));
        if (!insert)
            return insert.error();
        // Booleans are stored as 0 or 1. The values are bound in the order of the record table's
        // columns.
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
    // The replaced statistics' pages that the new ones did not take go back
    // to the file system (after the fill, so that it reuses them first).
    freeDroppedPages(db());

    NgramResult result;
    result.ngram_size = n;
    // The in-memory run passes its distinct n-gram and occurrence totals, if it counted any, so
    // corpusCounts() can skip its own scan.
    Result<CorpusCounts> counts = corpusCounts(filter, inMemory ? inMemory->totals : std::nullopt);
    if (!counts)
        return counts.error();
    result.corpus_file_count = counts->files;
    result.corpus_type_count = counts->types;
    result.corpus_token_count = counts->tokens;
    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));

    // The in-memory rows are taken as they are; the ranked read below only runs for the grouped
    // path.
    if (inMemory) {
        result.rows = std::move(inMemory->rows);
        inMemory.reset();
    } else {
        // The ranked read.
        bool ascending = sortBy == QLatin1String("type") || sortBy == QLatin1String("type_end");
        if (p.invert_order)
            ascending = !ascending;
        const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        QStringList keys;
        // "type" ranks by each slot's text from the first slot on. "type_end" ranks by each slot's
        // reversed text through STR_REV, so n-grams group by how their slots end. A NULL slot
        // stays NULL.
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
        // SQLite ranks the rows by their keys, reading only the keys and row
        // ids; the order is rank, then row id. The rows themselves are then read
        // in table order and arranged by that ranking, so no sort carries the
        // wide rows.
        std::vector<std::pair<int64_t, int64_t>> ranked; // (rank, rowid)
        // RANK() gives equal keys the same rank and skips the ranks that follow. For example,
        // descending frequencies 9, 7, 7, 5 get ranks 1, 2, 2, 4. After the sort, ties are ordered
        // by rowid.
        Result<Statement> ranking =
            db().prepare(QStringLiteral("SELECT RANK() OVER (ORDER BY %1), rowid FROM %2")
                             .arg(keys.join(QStringLiteral(", ")), stats));
        // If the ranking cannot be prepared or fails during a step, the row read is skipped by way
        // of a placeholder error.
        bool readFailed = !ranking;
        if (ranking) {
            for (;;) {
                const Statement::Step step = ranking->step();
                if (step == Statement::Step::Done)
                    break;
                if (step == Statement::Step::Error) {
                    readFailed = true;
                    break;
                }
                ranked.emplace_back(ranking->int64(0), ranking->int64(1));
            }
            std::sort(ranked.begin(), ranked.end());
        }
        // The read list repeats the table definition's column order; the column index c below
        // walks it in that order.
        QStringList read = {QStringLiteral("rowid"), QStringLiteral("\"freq\""),
                            QStringLiteral("\"range\"")};
        for (int x = 0; x < n; ++x) {
            read << slotName(x, "type") << slotName(x, "type_id");
            if (measures && x >= 1 && x <= n - 2)
                read << slotName(x, "types") << slotName(x, "entropy") << slotName(x, "ttratio");
        }
        result.rows.reset(n, measures);
        std::vector<int64_t> tableIds;
        Result<Statement> select =
            readFailed ? Result<Statement>(makeError(QStringLiteral("Not read.")))
                       : db().prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                          .arg(read.join(QStringLiteral(", ")), stats));
        readFailed = readFailed || !select;
        if (!readFailed) {
            sqlite3_stmt *st = select->handle();
            const auto text = [st](int i) {
                return reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            };
            // A NULL measure becomes NaN, so an empty value stays apart from a real 0.
            const auto real = [st](int i) {
                return sqlite3_column_type(st, i) == SQLITE_NULL ? std::nan("")
                                                                 : sqlite3_column_double(st, i);
            };
            tableIds.reserve(ranked.size());
            for (;;) {
                const Statement::Step step = select->step();
                if (step == Statement::Step::Done)
                    break;
                if (step == Statement::Step::Error) {
                    readFailed = true;
                    break;
                }
                // ORDER BY rowid keeps tableIds ascending, which the lower_bound search below
                // relies on.
                tableIds.push_back(sqlite3_column_int64(st, 0));
                // The rank is left at 0 here; arrange() sets each row's rank from the ranking
                // later.
                result.rows.beginRow(tableIds.back(), 0, sqlite3_column_int64(st, 1),
                                     sqlite3_column_int64(st, 2));
                // Columns 0 to 2 are rowid, freq and range. Each slot then takes two columns, and
                // each measured inner slot three more. Example: size 3 with measures puts slot 0
                // at columns 3 and 4, slot 1 at 5 and 6 plus 7 to 9, and slot 2 at 10 and 11.
                int c = 3;
                for (int x = 0; x < n; ++x) {
                    const char *type = text(c);
                    const int bytes = sqlite3_column_bytes(st, c);
                    // A NULL type_id is stored as -1.
                    const int64_t id = sqlite3_column_type(st, c + 1) == SQLITE_NULL
                                           ? -1
                                           : sqlite3_column_int64(st, c + 1);
                    result.rows.setSlot(type, bytes, id);
                    c += 2;
                    if (measures && x >= 1 && x <= n - 2) {
                        const char *types = text(c);
                        result.rows.setMeasures(types, sqlite3_column_bytes(st, c), real(c + 1),
                                                real(c + 2));
                        c += 3;
                    }
                }
            }
        }
        if (!readFailed) {
            // Both reads saw the same table: every ranked id is a read row.
            std::vector<int> order(ranked.size());
            std::vector<int64_t> ranks(ranked.size());
            for (size_t i = 0; i < ranked.size(); ++i) {
                ranks[i] = ranked[i].first;
                // order[i] is the read position of the i-th ranked row. Example: tableIds [1,2,3]
                // with ranked [(1,3),(2,1),(3,2)] gives order [2,0,1] and ranks [1,2,3].
                order[i] =
                    int(std::lower_bound(tableIds.begin(), tableIds.end(), ranked[i].second) -
                        tableIds.begin());
            }
            // Frees the pairs before arrange() runs, so both copies are not held at the same time.
            ranked = {};
            result.rows.arrange(order, ranks);
        }
        // A stop ends the run, and so does an error that endsWorkerRun accepts. Any other read
        // error only warns, and the run returns a result with no rows.
        if (readFailed) {
            if (stopRequested())
                return makeError(QStringLiteral("Stopped."));
            if (const Error error = makeError(db().errorMessage()); endsWorkerRun(error))
                return error;
            emit signalWarning(
                QStringLiteral("Error creating the database entries. Check that your "
                               "search query is valid. The error is shown below:\n") +
                db().errorMessage());
            result.rows.clear();
        }
    }
    result.rows.finish();
    // The search counts cover the rows kept: one type per row, and tokens as the sum of their
    // frequencies.
    result.search_type_count = result.rows.size();
    for (int r = 0; r < result.rows.size(); ++r)
        result.search_token_count += result.rows.freq(r);
    return result;
}

Result<SearcherNgram::CorpusCounts>
SearcherNgram::corpusCounts(const QString &filter,
                            const std::optional<std::pair<int64_t, int64_t>> &known)
{
    const NgramParams &np = m_ngram;
    const int n = np.ngram_size;
    CorpusCounts counts;

    // The document set that the filter admits: its size is the file count,
    // and its fingerprint keys the held n-gram counts (so a changed document
    // or metadata row never meets counts of another set).
    QString documents = QStringLiteral("all");
    // With no filter, the file count comes from corpus_info (NULL counts as 0) and the document
    // key stays "all".
    if (filter.isEmpty()) {
        Result<QVariant> files =
            db().scalar(QStringLiteral("SELECT file_count FROM corpus_info LIMIT 1"));
        if (!files)
            return files.error();
        counts.files = files->isNull() ? 0 : files->toLongLong();
    } else {
        // The subquery renames doc_id to S0_doc_id so that the filter's column name resolves
        // against docs.
        Result<Statement> ids = db().prepare(
            QStringLiteral("SELECT S0_doc_id FROM (SELECT doc_id AS S0_doc_id FROM docs) WHERE ") +
            filter + QStringLiteral(" ORDER BY S0_doc_id"));
        if (!ids)
            return ids.error();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (;;) {
            const Statement::Step step = ids->step();
            if (step == Statement::Step::Error)
                return makeError(db().errorMessage());
            if (step == Statement::Step::Done)
                break;
            // The ids arrive sorted, and each is followed by a comma. The same set therefore
            // always hashes the same, and ids 1 and 23 ("1,23,") cannot collide with 12 and 3
            // ("12,3,").
            hash.addData(QByteArray::number(qlonglong(ids->int64(0))) + ',');
            ++counts.files;
        }
        documents = QString::fromLatin1(hash.result().toHex());
    }

    // The counts depend on the cache (dropped with it), the slot values (the
    // Case option where the list type has a type part) and the documents.
    const bool caseKey = lexslots::listTypeParts(np.list_type).contains(QStringLiteral("type")) &&
                         m_params.search_with_case;
    const QString held = ngramTable(n, "_totals");
    // The primary key on use_case and documents allows one entry per pair, which the INSERT OR
    // REPLACE below overwrites.
    Status s = db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (use_case INTEGER NOT NULL, "
                                        "documents TEXT NOT NULL, corpus_type_count INTEGER NOT "
                                        "NULL, corpus_token_count INTEGER NOT NULL, PRIMARY KEY "
                                        "(use_case, documents))")
                             .arg(held));
    if (!s)
        return s.error();
    {
        Result<Statement> look = db().prepare(
            QStringLiteral("SELECT corpus_type_count, corpus_token_count FROM %1 WHERE use_case "
                           "= ? AND documents = ?")
                .arg(held));
        if (!look)
            return look.error();
        look->bindAll({caseKey ? 1 : 0, documents});
        const Statement::Step found = look->step();
        if (found == Statement::Step::Error)
            return makeError(db().errorMessage());
        // A held entry returns at once, with the file count already taken above, and no scan of
        // the cache runs.
        if (found == Statement::Step::Row) {
            counts.types = look->int64(0);
            counts.tokens = look->int64(1);
            return counts;
        }
    }

    // One pass over the cache counts both; the statement that joins the
    // values serves only where a value holds a space (there two different
    // n-grams can join to one text).
    const QString cache = ngramTable(n);
    // The column names stay unqualified because each statement below reads the cache table alone.
    QStringList texts;
    for (int x = 0; x < n; ++x)
        texts << *lexslots::slotValueSql(
            np.list_type, m_params.search_with_case,
            [&](const QString &column) { return QStringLiteral("S%1_%2").arg(x).arg(column); });
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter;
    // Totals passed in by the in-memory run skip the scan; they are still stored below.
    bool counted = bool(known);
    if (known) {
        counts.types = known->first;
        counts.tokens = known->second;
    } else {
        Result<Statement> scan =
            db().prepare(QStringLiteral("SELECT %1 FROM %2%3")
                             .arg(texts.join(QStringLiteral(", ")), cache, where));
        if (!scan)
            return scan.error();
        DistinctNgrams distinct(n);
        std::vector<const char *> slotText(static_cast<size_t>(n));
        std::vector<int> slotBytes(static_cast<size_t>(n));
        sqlite3_stmt *st = scan->handle();
        for (;;) {
            const Statement::Step step = scan->step();
            if (step == Statement::Step::Error)
                return makeError(db().errorMessage());
            if (step == Statement::Step::Done)
                break;
            for (int x = 0; x < n; ++x) {
                slotText[size_t(x)] = reinterpret_cast<const char *>(sqlite3_column_text(st, x));
                slotBytes[size_t(x)] = sqlite3_column_bytes(st, x);
            }
            distinct.add(slotText.data(), slotBytes.data());
            // The scan stops at the first ambiguous row. counted then stays false, so the SQL
            // count below runs.
            if (distinct.ambiguous())
                break;
        }
        if (!distinct.ambiguous()) {
            counts.types = distinct.distinct();
            counts.tokens = distinct.occurrences();
            counted = true;
        }
    }
    if (!counted) {
        // Slot values are joined with a single space. An aggregate without GROUP BY yields exactly
        // one row, so any other step result is treated as an error.
        Result<Statement> totals =
            db().prepare(QStringLiteral("SELECT COUNT(DISTINCT %1), COUNT(*) FROM %2%3")
                             .arg(texts.join(QStringLiteral(" || ' ' || ")), cache, where));
        if (!totals)
            return totals.error();
        if (totals->step() != Statement::Step::Row)
            return makeError(db().errorMessage());
        counts.types = totals->int64(0);
        counts.tokens = totals->int64(1);
    }

    // The counts are stored whether they were held by the caller, scanned, or counted in SQL, so
    // the next run with this key can read them.
    Transaction transaction(db(), true);
    if (Status begun = transactionBegun(transaction, db()); !begun)
        return begun.error();
    Result<Statement> keep =
        db().prepare(QStringLiteral("INSERT OR REPLACE INTO %1 VALUES (?, ?, ?, ?)").arg(held));
    if (!keep)
        return keep.error();
    if (!keep->bindAll(
                 {caseKey ? 1 : 0, documents, qlonglong(counts.types), qlonglong(counts.tokens)})
             .run())
        return makeError(db().errorMessage());
    s = transaction.commit();
    if (!s)
        return s.error();
    return counts;
}

} // namespace lexmera
