// The Plot search worker; see searcher_plot.h.
#include "tools/plot/engine/searcher_plot.h"

#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "search/full_regex_processor.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <random>
#include <tuple>

namespace lexmera {

// The tab labels its own timing signal with this text too, so the worker's and the widget's
// reports carry one label.
const char *const kPlotTimeLabel = "Time taken (creating plot results): ";
// The prefix of every warning for a failed hit query, whether it failed in planning, preparing or
// stepping; the detail follows after a newline.
const char *const kPlotQueryFailed = "Error creating the database entries. Check that your search "
                                     "query is valid. The error is shown below:";

namespace {

// Only warned: the `plots` rows are already committed by then and stay, and the results are still
// read.
const QString kInfoFailed = QStringLiteral("Error inserting data into the info database. Check "
                                           "that the database is correct. The error is shown "
                                           "below:");

// Plan, meta and context bind values are joined into one list, in the same order their conditions
// are added to the WHERE clause.
QVariantList toVariants(const QStringList &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString &v : values)
        list << v;
    return list;
}

// One hit of a random set before grouping.
struct SampledHit
{
    // Together these give the range start to start + size, end exclusive; start is the row's
    // offset in its document.
    int64_t doc_id;
    int64_t start;
    int64_t size;

    // Ordering by document, then start, then size lets sort and unique drop a hit found twice, and
    // leaves the hits in document order.
    bool operator<(const SampledHit &o) const
    {
        return std::tie(doc_id, start, size) < std::tie(o.doc_id, o.start, o.size);
    }
    bool operator==(const SampledHit &o) const
    {
        return doc_id == o.doc_id && start == o.start && size == o.size;
    }
};

// groupByDocument fills a document's name and token count from this; a hit whose doc_id has no
// entry is dropped.
struct DocInfo
{
    QString doc_file_name;
    int64_t token_count = 0;
};

// The documents by their closed corpus-id ranges, in id order. A row's
// document and doc_token_id follow from its id alone (the schema's rows of a
// document are consecutive ids from corpus_id_from, doc_token_id from 0), so
// the hit query can read ids from an index without visiting the rows.
struct DocSpan
{
    int64_t from = 0;
    int64_t to = 0;
    int64_t doc_id = 0;
    QString doc_file_name;
    int64_t token_count = 0;
};

// The spans are sorted by corpus_id_from because spanOf searches them by binary search. A step
// error discards the spans read so far.
Result<QVector<DocSpan>> readDocSpans(SqliteDb &db)
{
    Result<Statement> read = db.prepare(QStringLiteral(
        "SELECT corpus_id_from, corpus_id_to, doc_id, doc_file_name, token_count FROM docs "
        "ORDER BY corpus_id_from"));
    if (!read)
        return read.error();
    QVector<DocSpan> spans;
    Statement::Step step;
    while ((step = read->step()) == Statement::Step::Row)
        spans << DocSpan{read->int64(0), read->int64(1), read->int64(2), read->text(3),
                         read->int64(4)};
    if (step == Statement::Step::Error)
        return makeError(QStringLiteral("The documents could not be read."), db.errorMessage());
    return spans;
}

// The span holding corpus row ID, or -1; HINT is the last answer (hits come
// in id order within a query, so it is usually right).
int spanOf(const QVector<DocSpan> &spans, int64_t id, int hint)
{
    // Fast path: consecutive hits usually fall in the same document. With spans 0-9 and 10-24,
    // hint 1 and id 12, this returns 1 without searching.
    if (hint >= 0 && hint < spans.size() && spans[hint].from <= id && id <= spans[hint].to)
        return hint;
    // Finds the first span starting after ID; only the span before it can hold ID. For id 12 that
    // is span 1, since 12 <= 24. An id before the first span, or past the `to` of the span before
    // it, gives -1.
    auto it = std::upper_bound(spans.begin(), spans.end(), id,
                               [](int64_t v, const DocSpan &d) { return v < d.from; });
    if (it == spans.begin())
        return -1;
    --it;
    return id <= it->to ? int(it - spans.begin()) : -1;
}

// Groups HITS by document in the order of first appearance; a document's
// ranges are its distinct (start, end) pairs.
QVector<PlotDocHits> groupByDocument(const QVector<SampledHit> &hits,
                                     const QHash<int64_t, DocInfo> &info)
{
    // INDEX maps a doc_id to its slot in DOCS; SEEN holds each slot's ranges so far, which drops
    // duplicates and keeps first-seen order.
    QVector<PlotDocHits> docs;
    QHash<int64_t, int> index;
    QVector<QSet<QPair<qint64, qint64>>> seen;
    for (const SampledHit &hit : hits) {
        auto it = index.find(hit.doc_id);
        if (it == index.end()) {
            const auto found = info.constFind(hit.doc_id);
            if (found == info.constEnd())
                continue;
            PlotDocHits doc;
            doc.doc_id = hit.doc_id;
            doc.doc_file_name = found->doc_file_name;
            doc.token_count = found->token_count;
            it = index.insert(hit.doc_id, docs.size());
            docs << doc;
            seen << QSet<QPair<qint64, qint64>>();
        }
        // End exclusive: start 5 and size 3 give the range 5-8.
        const QPair<qint64, qint64> range(hit.start, hit.start + hit.size);
        if (!seen[*it].contains(range)) {
            seen[*it].insert(range);
            docs[*it].ranges << PlotRange{range.first, range.second};
        }
    }
    return docs;
}

// A uniformly random subset of exactly SETSIZE items (all when fewer),
// from an engine without a fixed seed, so that runs differ.
template <typename T> QVector<T> drawSample(const QVector<T> &items, int64_t setSize)
{
    // A negative SETSIZE means all hits. A set no larger than SETSIZE is returned unchanged and in
    // its own order.
    if (setSize < 0 || items.size() <= setSize)
        return items;
    QVector<T> sample;
    sample.reserve(int(setSize));
    std::mt19937_64 engine{std::random_device{}()};
    // std::sample keeps the relative order of the items it picks. A sorted input therefore gives a
    // sorted sample.
    std::sample(items.begin(), items.end(), std::back_inserter(sample), setSize, engine);
    return sample;
}

} // namespace

SearcherPlot::SearcherPlot(PlotParams params, ContextParams context, SQLParams sql,
                           OrderParams order)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql)),
      m_order(std::move(order))
{
    // The type is registered so signalResult can carry it through the queued connection to the
    // tab's thread.
    qRegisterMetaType<PlotSearchResult>();
}

std::optional<PlotSearchResult> SearcherPlot::start()
{
    beginRun();
    std::optional<PlotSearchResult> outcome;
    Result<PlotSearchResult> built = build();
    if (built) {
        outcome = std::move(*built);
        // The result is emitted before endRun, so a receiver has it before the run's end is
        // reported.
        emit signalResult(*outcome);
    } else {
        reportFailure(built.error(), QStringLiteral("Plot"),
                      QStringLiteral("create the plot results"),
                      QStringLiteral("The plot results could not be created."));
    }
    endRun(QString::fromLatin1(kPlotTimeLabel));
    return outcome;
}

// Returns the first error that ends the run; a failed hit query only warns and writes no rows, and
// the stored rows are read back either way.
Result<PlotSearchResult> SearcherPlot::build()
{
    // If the connection cannot be opened, the run fails before any table is touched.
    if (Status s = openConnection(m_params.corpus_path, m_params.search_with_case, true, false); !s)
        return s.error();
    emit signalStatus(QString());

    // A new table is made for every run except a non-Full-Regex overlay whose existing table
    // check_for_existing_table accepts, so an overlay over a Full Regex run always starts afresh.
    bool rebuilt = true;
    if (!m_params.search_with_full_regex && m_params.overlay) {
        Result<bool> reusable = check_for_existing_table(db());
        if (!reusable)
            return reusable.error();
        rebuilt = !*reusable;
    }
    // The tables are created and committed before the search, so a later failure leaves empty
    // tables rather than a half-made schema.
    if (rebuilt) {
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun.error();
        if (Status s = create_tables(db()); !s)
            return s.error();
        if (Status s = transaction.commit(); !s)
            return s.error();
    }

    QVector<PlotDocHits> docs;
    if (m_params.search_with_full_regex) {
        Result<QVector<PlotDocHits>> found = get_hits_in_corpus_full_regex();
        if (!found)
            return found.error();
        docs = std::move(*found);
    } else {
        Result<QVector<PlotDocHits>> found = get_hits_in_corpus();
        if (!found)
            return found.error();
        docs = std::move(*found);
    }
    // For a new table the rows are inserted; for an overlay each row gets an entry in
    // m_params.color.
    if (Status s = add_rows_to_table(docs, rebuilt); !s)
        return s.error();
    // The dropped plot's pages that the new one did not take go back to the
    // file system (after the fill, so that it reuses them first).
    if (rebuilt)
        freeDroppedPages(db());

    // Only a new table gets a `plots_info` record; an overlay keeps the record of the run that
    // built the rows.
    if (rebuilt) {
        Transaction transaction(db(), true);
        Status s = transactionBegun(transaction, db());
        if (s)
            s = add_info_to_info_table(db(), m_params, m_context, m_sql);
        if (s)
            s = transaction.commit();
        // An error that ends the worker run fails the build. Any other failure becomes a warning,
        // unless a stop was asked for, and the rows are still returned.
        if (!s && endsWorkerRun(s.error()))
            return s.error();
        if (!s && !stopRequested())
            emit signalWarning(kInfoFailed + QLatin1Char('\n') +
                               (s.error().detail.isEmpty() ? s.error().message : s.error().detail));
    }
    // Every row of `plots` in the order of m_order, whether or not this run added hits.
    return get_results(db(), m_order, [this](const QString &w) { emit signalWarning(w); });
}

Status SearcherPlot::add_rows_to_table(const QVector<PlotDocHits> &docs, bool rebuilt)
{
    // Two transactions: the hit rows are committed first, so a failure while adding the no-hit
    // rows leaves them in place.
    Transaction transaction(db(), true);
    if (Status begun = transactionBegun(transaction, db()); !begun)
        return begun;
    Status s = rebuilt ? insert_into_table(db(), docs, m_params)
                       : update_current_table(db(), docs, m_params.color,
                                              [this](const QString &w) { emit signalWarning(w); });
    if (!s)
        return s;
    if (s = transaction.commit(); !s)
        return s;
    if (m_params.show_all) {
        Transaction more(db(), true);
        if (Status begun = transactionBegun(more, db()); !begun)
            return begun;
        if (s = add_no_hit_rows(db()); !s)
            return s;
        return more.commit();
    }
    return Status::success();
}

Result<QVector<PlotDocHits>> SearcherPlot::get_hits_in_corpus()
{
    // Negative for "All hits", in which case the hits go into documents directly and no sample is
    // drawn.
    const int64_t setSize = plotSetSize(m_params.results_set);
    const auto queryFailed = [this](const QString &text) {
        emit signalWarning(QString::fromLatin1(kPlotQueryFailed) + QLatin1Char('\n') + text);
    };

    FallbackReporter reporter;
    reporter.status = [this](const QString &t) { emit signalStatus(t); };
    reporter.warning = [this](const QString &t) { emit signalWarning(t); };
    Result<QVector<QueryPlan>> plans =
        get_main_query_plans(m_params, m_params.use_query_ast, reporter);
    // A planning failure is warned and gives no documents, which is a success for build, so it
    // goes on with an empty result.
    if (!plans) {
        queryFailed(plans.error().text());
        return QVector<PlotDocHits>();
    }

    SqlFragments meta;
    if (m_params.use_sql) {
        QueryProcessorASTProcessor facade{QueryRecord(m_sql)};
        facade.set_fallback_reporter(this);
        // Meta conditions test alias R0, the first token's row, as the hit query below does.
        meta = facade.build_meta_filter_fragments(db(), QStringLiteral("R0"));
    }
    std::optional<ContextCondition> context;
    if (m_params.use_context) {
        QueryProcessorASTProcessor facade{QueryRecord(m_context)};
        facade.set_fallback_reporter(this);
        Result<ContextCondition> condition =
            facade.build_context_filter_fragment(QStringLiteral("R0"));
        if (!condition) {
            emit signalWarning(QStringLiteral("Invalid context query:\n\n") +
                               condition.error().text());
            return QVector<PlotDocHits>();
        }
        context = *condition;
    }

    Result<QVector<DocSpan>> spans = readDocSpans(db());
    if (!spans)
        return spans.error();

    // All hits are put into per-document ranges as they arrive. A sample needs every hit first,
    // deduplicated, so the draw is uniform over distinct hits.
    const bool allHits = setSize < 0;
    QVector<SampledHit> sampled;
    // All hits: per document its ranges over all plans, in first-seen order.
    QVector<PlotDocHits> docs;
    QHash<int64_t, int> docIndex;

    for (const QueryPlan &plan : qAsConst(*plans)) {
        // A hit of this plan covers one row per query component.
        const int64_t size = plan.query_components.size();
        if (size == 0)
            continue;
        // Positions are corpus rows by id, blank rows included, and each stays
        // in the first token's document. A "+" joins nothing, a last one
        // included: the range of a hit at the document's last token still
        // ends at start + size.
        QStringList from{QStringLiteral("corpus AS R0")};
        from << plan_position_joins(plan, LastWildcard::JoinsNothing, PositionRows::CorpusRows);
        from << meta.joins;
        QStringList where = plan.sql_where_elements + meta.conditions;
        // A hit starts on a word. A first "+" has no lexicon row that would
        // keep it off a blank row (such as the one that opens a document).
        if (plan.query_components.first() == QLatin1String("+"))
            where << QStringLiteral("R0.type != ''");
        QVariantList binds = toVariants(plan.sql_bind_values) + toVariants(meta.bind_values);
        if (context) {
            where << context->sql;
            binds << toVariants(context->bind_values);
        }
        const QString whereSql =
            where.isEmpty() ? QString()
                            : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        // Only the first row's id: the document and position follow from the
        // spans, and a single-word query then reads a covering index.
        const QString sql =
            QStringLiteral("SELECT R0.id FROM ") + from.join(QLatin1Char(' ')) + whereSql;
        Result<Statement> query = db().prepare(sql);
        // A stop or a fatal error ends the run. Any other prepare failure is warned and gives no
        // documents, even if earlier plans found hits.
        if (!query) {
            if (stopRequested() || endsWorkerRun(query.error()))
                return query.error();
            queryFailed(query.error().detail.isEmpty() ? query.error().message
                                                       : query.error().detail);
            return QVector<PlotDocHits>();
        }
        query->bindAll(binds);
        Statement::Step step;
        // SPAN is the hint for spanOf. DOCSLOT and SLOTDOCID cache the current document's slot, so
        // hits in a row from one document skip the hash lookup.
        int span = -1;
        int docSlot = -1;
        int64_t slotDocId = -1;
        while ((step = query->step()) == Statement::Step::Row) {
            const int64_t id = query->int64(0);
            span = spanOf(*spans, id, span);
            if (span < 0)
                continue;
            const DocSpan &doc = spans->at(span);
            // With corpus_id_from 100 and id 104 the hit starts at doc_token_id 4, and its range
            // is 4 to 4 + size.
            const int64_t start = id - doc.from;
            if (!allHits) {
                sampled << SampledHit{doc.doc_id, start, size};
                continue;
            }
            if (doc.doc_id != slotDocId) {
                auto it = docIndex.find(doc.doc_id);
                if (it == docIndex.end()) {
                    PlotDocHits hits;
                    hits.doc_id = doc.doc_id;
                    hits.doc_file_name = doc.doc_file_name;
                    hits.token_count = doc.token_count;
                    it = docIndex.insert(doc.doc_id, docs.size());
                    docs << hits;
                }
                docSlot = *it;
                slotDocId = doc.doc_id;
            }
            docs[docSlot].ranges << PlotRange{start, start + size};
        }
        if (step == Statement::Step::Error) {
            // A step error after a stop request is reported as the stop, not as a bad query.
            if (stopRequested())
                return makeError(QStringLiteral("The search was stopped."));
            if (const Error error = makeError(db().errorMessage()); endsWorkerRun(error))
                return error;
            queryFailed(db().errorMessage());
            return QVector<PlotDocHits>();
        }
    }

    QHash<int64_t, DocInfo> info;
    if (!allHits) {
        for (const DocSpan &doc : qAsConst(*spans))
            info.insert(doc.doc_id, DocInfo{doc.doc_file_name, doc.token_count});
        // One hit found by two plans (or twice through a join) is drawn once.
        std::sort(sampled.begin(), sampled.end());
        sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());
    }
    if (!allHits)
        return groupByDocument(drawSample(sampled, setSize), info);
    // Plans of different sizes can give one start twice; equal ranges count once.
    for (PlotDocHits &doc : docs) {
        // Only identical ranges merge: plans "a b" and "a" at start 4 give 4-6 and 4-5, and both
        // stay.
        std::sort(doc.ranges.begin(), doc.ranges.end());
        doc.ranges.erase(std::unique(doc.ranges.begin(), doc.ranges.end()), doc.ranges.end());
    }
    return docs;
}

Result<QVector<PlotDocHits>> SearcherPlot::get_hits_in_corpus_full_regex()
{
    Result<FullRegexPattern> pattern =
        FullRegexProcessor::compile_pattern(m_params.search_query, m_params.search_with_case);
    // A pattern that does not compile is warned and gives no documents.
    if (!pattern) {
        emit signalWarning(pattern.error().text());
        return QVector<PlotDocHits>();
    }
    Result<FullRegexOutcome> outcome =
        FullRegexProcessor::collect_doc_full_regex_matches(db(), *pattern);
    if (!outcome) {
        if (endsWorkerRun(outcome.error()))
            return outcome.error();
        emit signalWarning(outcome.error().text());
        return QVector<PlotDocHits>();
    }
    for (const QString &warning : FullRegexProcessor::corpusOutcomeWarnings(*outcome))
        emit signalWarning(warning);

    // Names and token counts for every document; groupByDocument drops matches in documents
    // missing here.
    QHash<int64_t, DocInfo> info;
    Result<Statement> read =
        db().prepare(QStringLiteral("SELECT doc_id, doc_file_name, token_count FROM docs"));
    if (!read)
        return read.error();
    Statement::Step step;
    while ((step = read->step()) == Statement::Step::Row)
        info.insert(read->int64(0), DocInfo{read->text(1), read->int64(2)});
    if (step == Statement::Step::Error)
        return makeError(QStringLiteral("The documents could not be read."), db().errorMessage());

    // The sample is drawn from the matches themselves, before any merging into ranges.
    const QVector<FullRegexMatch> matches =
        drawSample(outcome->matches, plotSetSize(m_params.results_set));
    QVector<SampledHit> hits;
    hits.reserve(matches.size());
    QHash<int64_t, int64_t> matchCount;
    for (const FullRegexMatch &m : matches) {
        // token_end is inclusive: start 7 and end 9 give size 3, which is the range 7-10.
        hits << SampledHit{m.doc_id, m.token_start, m.token_end + 1 - m.token_start};
        // Counts every sampled match, even those that merge into one range below.
        matchCount[m.doc_id] += 1;
    }
    QVector<PlotDocHits> docs = groupByDocument(hits, info);
    // Two matches inside one token are one range but two matches.
    for (PlotDocHits &doc : docs)
        doc.freq = matchCount.value(doc.doc_id);
    return docs;
}

} // namespace lexmera
