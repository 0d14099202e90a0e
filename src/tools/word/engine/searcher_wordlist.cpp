// The frequency-list engine: the run, the grouped statement and the choice
// of the counting road.
#include "tools/word/engine/searcher_wordlist.h"

#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/tables/corpus_info.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"
#include "search/sql_term_guard.h"
#include "tools/word/engine/wordlist_counting.h"
#include "tools/word/engine/wordlist_functions.h"
#include "tools/word/engine/wordlist_tables.h"

#include <QRegularExpression>

namespace lexmera {

namespace {

const QString kTool = QStringLiteral("Word List");
const QString kAction = QStringLiteral("build the word list");
const QString kOtherError = QStringLiteral("Error creating the word list database entries.");
const QString kPlanError = QStringLiteral("Error creating the database entries. Check that your "
                                          "search query is valid. See the error below:");

Error dbError(SqliteDb &db)
{
    return makeError(db.errorMessage());
}

// A condition that tests a corpus row (R0, R1, ...) rather than the lexicon.
bool testsCorpusRows(const QStringList &conditions)
{
    // Matches "R" plus digits and a dot only where no letter, digit or underscore comes right
    // before it: "R0.doc_id" and "(R12.pos" match, while "LEXR0.x" and "XR1.y" do not, so lexicon
    // conditions on LEX aliases never count as corpus tests.
    static const QRegularExpression corpusAlias(QStringLiteral("(?<![A-Za-z0-9_])R\\d+\\."));
    for (const QString &c : conditions) {
        if (corpusAlias.match(c).hasMatch())
            return true;
    }
    return false;
}

// The SELECT of the lexicon rows (LEXICON's row columns) that PLAN's
// conditions accept, every component testing the same row. PLAN has
// conditions.
QString candidateSql(const QueryPlan &plan, const wordlist::Lexicon &lexicon)
{
    // Every component other than "+" has its own lexicon alias. For components {"a", "+", "b"} the
    // positions are {0, 2}, giving FROM lexicon AS LEX0 INNER JOIN lexicon AS LEX2 ON LEX2.type_id
    // = LEX0.type_id. If all components are "+", LEX0 is still used so that the conditions have an
    // alias to name.
    QVector<int> positions;
    for (int i = 0; i < plan.query_components.size(); ++i) {
        if (plan.query_components.at(i) != QLatin1String("+"))
            positions << i;
    }
    if (positions.isEmpty())
        positions << 0;
    const QString base = QStringLiteral("LEX%1").arg(positions.first());
    QString sql =
        QStringLiteral("SELECT %1 FROM lexicon AS %2").arg(lexicon.rowColumns(base), base);
    for (int i = 1; i < positions.size(); ++i)
        sql += QStringLiteral(" INNER JOIN lexicon AS LEX%1 ON LEX%1.type_id = %2.type_id")
                   .arg(positions.at(i))
                   .arg(base);
    // The caller passes only plans with conditions, so the WHERE here is never left empty.
    return sql + QStringLiteral(" WHERE ") + and_joined_conditions(plan.sql_where_elements);
}

// For the type column, R0.type is used when the search is case sensitive or the list type asks for
// the exact type, and the lowercased R0.type_lc otherwise. Every other column is read from the
// corpus row under its own name.
QString columnExpression(const wordlist::ListTypeSpec &spec, const QString &column,
                         bool caseSensitive)
{
    if (column == QLatin1String("type"))
        return caseSensitive || spec.exactType ? QStringLiteral("R0.type")
                                               : QStringLiteral("R0.type_lc");
    return QStringLiteral("R0.") + column;
}

} // namespace

// The run works from these copies, taken once when it is set up: the query-AST switch from the
// general settings and a snapshot of the document filters.
void takeRunCopies(WordListParams &params)
{
    params.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"));
    params.doc_filters = doc_filter_manager().snapshot();
}

// rank, freq and range are answered for any result. A text column gives a null QVariant unless it
// is listed in columns. Any listed name other than type or pos is read from the row's headword.
QVariant WordListResult::value(int row, const QString &name) const
{
    const WordListRow &r = rows.at(row);
    if (name == QLatin1String("rank"))
        return qlonglong(r.rank);
    if (name == QLatin1String("freq"))
        return qlonglong(r.freq);
    if (name == QLatin1String("range"))
        return qlonglong(r.range);
    if (!columns.contains(name))
        return QVariant();
    if (name == QLatin1String("type"))
        return r.type;
    if (name == QLatin1String("pos"))
        return r.pos;
    return r.headword;
}

SearcherWordList::SearcherWordList(WordListParams params, ContextParams context, SQLParams sql)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql))
{
    // Registering the type lets a WordListResult travel in queued signal connections.
    qRegisterMetaType<WordListResult>();
}

std::optional<WordListResult> SearcherWordList::start()
{
    // build does all the work. The lambda emits signalResult with the built result, and finishRun
    // gets the texts for errors and for the timing line.
    beginRun();
    return finishRun(
        build(), [this](const WordListResult &r) { emit signalResult(r); }, kTool, kAction,
        kOtherError, QStringLiteral("Time taken (creating word list)"));
}

Result<WordListResult> SearcherWordList::build()
{
    const WordListParams &p = m_params;
    // An unknown list type or sort key ends the run before any database is opened.
    const Result<wordlist::ListRequest> request =
        wordlist::checkListRequest(p.list_type, p.sort_by, QStringLiteral("built"));
    if (!request)
        return request.error();
    const wordlist::ListTypeSpec *spec = &request->listType;
    const QString sortKey = request->sortKey;

    // The word-list SQL functions are registered only on an opened connection. A failure in either
    // step ends the run.
    Status s = openConnection(p.corpus_path, p.search_with_case);
    if (s)
        s = wordlist::registerWordListFunctions(db());
    if (!s)
        return s.error();

    // 2. The corpus, its documents and the documents searched.
    Result<CorpusInfoRecord> info = readCorpusInfo(db());
    if (!info)
        return info.error();
    // A corpus imported from word lists is refused rather than counted.
    if (info->text(QString::fromLatin1(info_key::format)) == QLatin1String(kFormatWordList))
        return workerRefusal(QStringLiteral("This corpus was imported from word lists: its stored "
                                            "word list is shown as it is and is never rebuilt."));
    WordListResult result;
    result.columns = spec->columns;
    result.total_file_count = info->integer(QString::fromLatin1(info_key::file_count));
    result.corpus_file_count = result.total_file_count;

    // An empty or blank role means the target role. Any other role is trimmed and lowercased, and
    // the fallback flag is set only for the target role.
    const QString role = p.doc_filter_role.trimmed().isEmpty()
                             ? QString::fromLatin1(kDocFilterRoleTarget)
                             : p.doc_filter_role.trimmed().toLower();
    const bool fallback = role == QLatin1String(kDocFilterRoleTarget);
    const QString filterOnR0 = p.doc_filters.build_doc_id_condition(
        p.corpus_path, QStringLiteral("R0.doc_id"), role, fallback);
    GuardedSqlTerms onCorpus, onDocs;
    // The guarded SQL search is built twice from the same query: once for the corpus table and
    // once for docs. Only the corpus pass's warnings are emitted.
    if (p.use_sql) {
        onCorpus = guardSqlSearchTerms(db(), m_sql.search_query, QStringLiteral("R0"),
                                       QStringLiteral("corpus"));
        for (const QString &w : onCorpus.warnings)
            emit signalWarning(w);
        onDocs = guardSqlSearchTerms(db(), m_sql.search_query, QStringLiteral("R0"),
                                     QStringLiteral("docs"));
    }
    // The documents searched are the distinct docs rows that pass the SQL docs restrictions and
    // the document filter. The query has no WHERE when neither adds a condition.
    const QString searchedDocs = QStringLiteral("SELECT DISTINCT R0.doc_id FROM docs AS R0") + [&] {
        const QString where =
            and_joined_conditions(onDocs.fragments.restrictions + QStringList{filterOnR0});
        return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    }();
    // With no SQL search and no filter, the searched file count is the corpus file count.
    // Otherwise the rows of searchedDocs are counted.
    const bool docsRestricted = p.use_sql || !filterOnR0.isEmpty();
    result.file_count = result.total_file_count;
    if (docsRestricted) {
        Result<QVariant> n =
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(searchedDocs));
        if (!n)
            return n.error();
        result.file_count = n->toLongLong();
    }

    // 3 and 4. Lexicon and documents for the totals and the counting pass.
    Result<bool> lexiconRanges = wordlist::Lexicon::hasRangeColumns(db());
    if (!lexiconRanges)
        return lexiconRanges.error();
    // Whether the lexicon stores range columns decides below whether the counting pass can be used
    // at all.
    wordlist::Lexicon lexicon(*lexiconRanges);
    Result<wordlist::DocMap> docMap = wordlist::loadDocMap(db());
    if (!docMap)
        return docMap.error();
    const DocsWhereClause filterClause =
        p.doc_filters.get_docs_where_clause_and_params(p.corpus_path, role, fallback);
    // filterDocs stays empty when the filter gives no clause. Later code reads that as "no
    // filter", both for loading the lexicon and for the corpus totals.
    std::vector<char> filterDocs;
    if (!filterClause.clause.isEmpty()) {
        Result<std::vector<char>> set = wordlist::loadDocSet(
            db(), QStringLiteral("SELECT doc_id FROM docs ") + filterClause.clause,
            filterClause.params, docMap->docCount);
        if (!set)
            return set.error();
        filterDocs = std::move(*set);
    }

    // 5. The tables.
    emit signalStatus(QString());
    // The old list is dropped and rebuilt inside this transaction, so the replacement only takes
    // effect at the commit after ANALYZE.
    Transaction transaction(db(), true);
    if (Status begun = transactionBegun(transaction, db()); !begun)
        return begun.error();
    s = wordlist::recreateWordListTable(db());
    if (!s)
        return s.error();

    // 6. The plans.
    QVector<QueryPlan> plans;
    QString planFailure;
    // An empty query gives one plan without conditions, which accepts every type. If planning
    // fails, plans stays empty, nothing is inserted, and the failure is warned about once the road
    // is chosen.
    if (p.search_query.trimmed().isEmpty()) {
        plans << QueryPlan{};
    } else {
        FallbackReporter reporter;
        reporter.status = [this](const QString &t) { emit signalStatus(t); };
        reporter.warning = [this](const QString &t) { emit signalWarning(t); };
        Result<QVector<QueryPlan>> made = get_main_query_plans(p, p.use_query_ast, reporter);
        if (made)
            plans = std::move(*made);
        else
            planFailure = made.error().text();
    }

    // 7. The entries of each alternative.
    bool countingPass = p.counting != WordListParams::Counting::GroupedStatement &&
                        !p.use_context && lexicon.hasRanges();
    for (const SqlSearchTerm &term : onCorpus.terms) {
        if (term.join_column.compare(QLatin1String("doc_id"), Qt::CaseInsensitive) != 0)
            countingPass = false;
    }
    for (const QueryPlan &plan : plans) {
        if (testsCorpusRows(plan.sql_where_elements))
            countingPass = false;
    }

    auto warnPlan = [this](const QString &text) {
        emit signalWarning(kPlanError + QStringLiteral("\n\n") + text);
    };
    if (!planFailure.isEmpty())
        warnPlan(planFailure);

    // The lexicon rows: every row for an alternative without conditions
    // and for the totals under a document filter, else only the rows the
    // alternatives accept (none for the grouped statement).
    bool everyRow = !filterDocs.empty();
    for (const QueryPlan &plan : plans)
        everyRow = everyRow || (countingPass && plan.sql_where_elements.isEmpty());
    if (everyRow) {
        s = lexicon.loadAll(db());
        if (!s)
            return s.error();
    }
    // There is one entry per plan, in plan order: nullopt stands for all lexicon rows. If reading
    // candidates fails, the run ends when a stop was asked for; otherwise the failure is warned
    // about and the later plans are dropped, so alternatives holds fewer lists than plans.
    QVector<std::optional<std::vector<int64_t>>> candidates;
    if (countingPass) {
        for (const QueryPlan &plan : plans) {
            if (plan.sql_where_elements.isEmpty()) {
                candidates << std::nullopt;
                continue;
            }
            Result<std::vector<int64_t>> ids =
                lexicon.readCandidates(db(), candidateSql(plan, lexicon), plan.sql_bind_values);
            if (!ids) {
                if (stopRequested())
                    return ids.error();
                warnPlan(ids.error().text());
                break;
            }
            candidates << std::move(*ids);
        }
    }
    // The lexicon is sealed after every load. The pass's last flag is true only in EveryToken
    // mode.
    lexicon.seal();
    wordlist::CountingPass pass(db(), lexicon, *docMap, *spec, p.search_with_case,
                                p.counting == WordListParams::Counting::EveryToken);

    if (countingPass) {
        QVector<QVector<wordlist::Entry>> alternatives;
        for (const std::optional<std::vector<int64_t>> &ids : candidates) {
            // A null pointer is passed for a plan without conditions, which stands for every
            // lexicon row.
            Result<QVector<wordlist::Entry>> entries = pass.entriesOf(ids ? &*ids : nullptr);
            if (!entries)
                return entries.error();
            alternatives << std::move(*entries);
        }
        std::vector<char> searched;
        // searched is left empty when documents are not restricted.
        if (docsRestricted) {
            Result<std::vector<char>> set =
                wordlist::loadDocSet(db(), searchedDocs, {}, docMap->docCount);
            if (!set)
                return set.error();
            searched = std::move(*set);
            if (searched.empty())
                searched.assign(1, 0); // restricted to nothing
        }
        s = pass.count(alternatives, searched, filterDocs);
        if (!s)
            return s.error();
        // One insert is prepared and reset for each counted row. rowsOf applies the minimum
        // frequency and range. A column missing from the list type is bound as NULL, at bind
        // indices 1 to 3, with freq and range at 4 and 5.
        Result<Statement> insert =
            db().prepare(QStringLiteral("INSERT INTO wordlist (type, pos, headword, freq, "
                                        "range) VALUES (?, ?, ?, ?, ?)"));
        if (!insert)
            return insert.error();
        const bool hasType = spec->columns.contains(QStringLiteral("type"));
        const bool hasPos = spec->columns.contains(QStringLiteral("pos"));
        const bool hasHeadword = spec->columns.contains(QStringLiteral("headword"));
        for (const QVector<wordlist::Entry> &entries : alternatives) {
            for (const wordlist::CountedRow &row : pass.rowsOf(entries, p.min_freq, p.min_range)) {
                insert->reset();
                const auto text = [&](int i, bool listed, const QByteArray &value) {
                    if (listed)
                        insert->bind(i, value);
                    else
                        insert->bindNull(i);
                };
                text(1, hasType, row.type);
                text(2, hasPos, row.pos);
                text(3, hasHeadword, row.headword);
                insert->bind(4, row.freq).bind(5, row.range);
                // A failed insert returns before the commit, so the previous list is kept.
                if (!insert->run())
                    return dbError(db());
            }
        }
    } else {
        // The grouped statement, one per alternative.
        s = pass.count({}, {}, filterDocs);
        if (!s)
            return s.error();
        std::optional<ContextCondition> context;
        bool contextFailed = false;
        // The context condition is built only when there are plans. If it fails, a warning is
        // emitted and contextFailed stops the loop below before any statement runs, but ANALYZE,
        // the commit and the totals still follow.
        if (p.use_context && !plans.isEmpty()) {
            QueryProcessorASTProcessor facade{QueryRecord(m_context)};
            facade.set_fallback_reporter([this](const QString &t) { emit signalStatus(t); },
                                         [this](const QString &t) { emit signalWarning(t); });
            Result<ContextCondition> built = facade.build_context_filter_fragment();
            if (built) {
                context = *built;
            } else {
                contextFailed = true;
                emit signalWarning(QStringLiteral("Invalid context query:\n\n") +
                                   built.error().text());
            }
        }
        // A summary column is read through the FEATURE_SUMMARY aggregate over R0.id and is left
        // out of GROUP BY, while other columns are both selected and grouped. For columns type and
        // pos with pos a summary, case-insensitive, this gives SELECT R0.type_lc,
        // FEATURE_SUMMARY(R0.id, R0.pos) ... GROUP BY R0.type_lc.
        QStringList select, insertColumns, group;
        for (const QString &column : spec->columns) {
            insertColumns << quoteIdentifier(column);
            const QString expression = columnExpression(*spec, column, p.search_with_case);
            if (spec->summaries.contains(column)) {
                select << QStringLiteral("FEATURE_SUMMARY(R0.id, %1)").arg(expression);
            } else {
                select << expression;
                group << expression;
            }
        }
        // Each group has at least one row in at least one document, so a minimum of 1 needs no
        // HAVING.
        QStringList having;
        if (p.min_freq > 1)
            having << QStringLiteral("COUNT(*) >= %1").arg(p.min_freq);
        if (p.min_range > 1)
            having << QStringLiteral("COUNT(DISTINCT R0.doc_id) >= %1").arg(p.min_range);
        for (int i = 0; !contextFailed && i < plans.size(); ++i) {
            const QueryPlan &plan = plans.at(i);
            QString sql = QStringLiteral("INSERT INTO wordlist (%1, freq, range) SELECT %2, "
                                         "COUNT(*), COUNT(DISTINCT R0.doc_id) FROM corpus AS R0")
                              .arg(insertColumns.join(QStringLiteral(", ")),
                                   select.join(QStringLiteral(", ")));
            // The aliases use the component's index c, as candidateSql does, so they match the LEX
            // names in the plan's conditions. A "+" component leaves a gap in the numbering.
            for (int c = 0; c < plan.query_components.size(); ++c) {
                if (plan.query_components.at(c) != QLatin1String("+"))
                    sql += QStringLiteral(" INNER JOIN lexicon AS LEX%1 ON LEX%1.type_id = "
                                          "R0.type_id")
                               .arg(c);
            }
            // Plan conditions, SQL corpus restrictions, the filter and the context condition are
            // all ANDed. Corpus rows with a NULL type_id never reach the list.
            QStringList where = plan.sql_where_elements;
            where << onCorpus.fragments.restrictions << filterOnR0;
            if (context)
                where << context->sql;
            where << QStringLiteral("R0.type_id IS NOT NULL");
            sql += QStringLiteral(" WHERE ") + and_joined_conditions(where);
            sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
            if (!having.isEmpty())
                sql += QStringLiteral(" HAVING ") + having.join(QStringLiteral(" AND "));
            Result<Statement> statement = db().prepare(sql);
            if (statement) {
                // The bind values follow the order of the placeholders: the plan's values first,
                // then the context's.
                int bind = 1;
                for (const QString &v : plan.sql_bind_values)
                    statement->bind(bind++, v);
                if (context) {
                    for (const QString &v : context->bind_values)
                        statement->bind(bind++, v);
                }
                // A failed statement ends the run when a stop was asked for, or when the database
                // is locked or malformed. Any other failure is warned about and the later plans
                // are skipped, while rows inserted for the earlier plans stay in the list.
                if (statement->run())
                    continue;
            }
            if (stopRequested())
                return dbError(db());
            Error error = dbError(db());
            if (is_database_locked_error(error) || is_database_malformed_error(error))
                return error;
            warnPlan(error.message);
            break;
        }
    }
    // ANALYZE runs inside the same transaction, and the commit happens only if it succeeds.
    s = db().exec(QStringLiteral("ANALYZE wordlist"));
    if (s)
        s = transaction.commit();
    if (!s)
        return s.error();
    // This runs only after the commit has succeeded.
    freeDroppedPages(db()); // the replaced list's pages go back to the file system

    // Totals.
    const Result<std::pair<int64_t, int64_t>> totals = pass.totals();
    if (!totals)
        return totals.error();
    result.total_type_count = totals->first;
    result.total_token_count = totals->second;
    // Without a filter the corpus totals equal the totals. With one, they come from the pass's
    // filtered totals.
    if (filterDocs.empty()) {
        result.corpus_type_count = totals->first;
        result.corpus_token_count = totals->second;
    } else {
        const auto filtered = pass.filteredTotals();
        result.corpus_type_count = filtered.first;
        result.corpus_token_count = filtered.second;
    }

    // 8. The record of the run.
    {
        // The record is written in its own transaction after the list is committed. A failure
        // keeps the list and only warns, unless endsWorkerRun says the error ends the run.
        Transaction infoTransaction(db(), true);
        s = transactionBegun(infoTransaction, db());
        if (s)
            s = wordlist::writeWordListInfo(db(), p, m_context, m_sql, result);
        if (s)
            s = infoTransaction.commit();
        if (!s) {
            if (endsWorkerRun(s.error()))
                return s.error();
            emit signalWarning(QStringLiteral("Error inserting data into the info database. "
                                              "Check that the database is correct. The error is "
                                              "shown below:\n") +
                               s.error().text());
        }
    }

    // 9 and 10. The ranked list.
    Result<QVector<WordListRow>> rows =
        wordlist::readRankedRows(db(), *spec, sortKey, p.invert_order);
    if (!rows)
        return rows.error();
    result.rows = std::move(*rows);
    result.type_count = result.rows.size();
    for (const WordListRow &row : result.rows)
        result.token_count += row.freq;
    return result;
}

} // namespace lexmera
