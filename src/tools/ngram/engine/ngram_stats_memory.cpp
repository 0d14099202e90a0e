// The in-memory n-gram statistics; see ngram_stats_memory.h.
#include "tools/ngram/engine/ngram_stats_memory.h"

#include "corpus/store/connection.h"
#include "tools/ngram/engine/batch_insert.h"
#include "tools/ngram/engine/create_ngram_list.h"
#include "tools/ngram/engine/lexical_rows.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/ngram/engine/tuple_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace lexmera {
namespace ngram {

namespace {

// The name under which the row function is registered on the connection for the scan, and removed
// again afterwards.
constexpr char kStatsFunction[] = "LEXMERA_NGRAM_STAT";
// Type ids below this bound (16,777,216) are cached by direct index in keyOfType. A filtered
// document id must also fall below it, or the run gives up the in-memory route.
constexpr int64_t kDenseIds = int64_t(1) << 24;
// Marks a type id in keyOfType whose text key has not been looked up yet. It differs from -1,
// which keyOf gives for a NULL value.
constexpr int kUnknown = -2;
// The starting minimum of each slot's type id, so that any real id replaces it. If it is still in
// place at writing time, no non-negative id was seen, and the column is written as NULL.
constexpr int32_t kNoTypeId = std::numeric_limits<int32_t>::max();

// One alternative: its number of components, all "+".
struct PlanSets
{
    // q is the number of "+" components. It is read only to skip a plan longer than the n-gram.
    int q = 0;
};

// The groups of one plan.
struct Groups
{
    // index maps a tuple of n text keys to a group number. freq, range and lastDoc are indexed by
    // that number, and minTypeId holds n entries per group.
    explicit Groups(int n) : index(n) {}
    TupleIndex index;
    std::vector<int64_t> freq;
    std::vector<int32_t> range, lastDoc;
    std::vector<int32_t> minTypeId; // n per group; kNoTypeId for none
};

// The state of one scan. SQLite hands a pointer to it back through the user data, and row runs
// once for each row of the cache.
struct Counter
{
    int n = 2;
    std::vector<PlanSets> plans;
    std::vector<Groups> groups;
    std::vector<uint8_t> docAllowed; // empty: every document
    bool filtered = false;
    // Caches the text key of each dense type id, so each type's text is hashed only once. The
    // cache relies on a type id always carrying the same text.
    std::vector<int> keyOfType;
    lexrows::TextKeys texts;
    std::vector<int32_t> tuple;
    std::vector<int64_t> typeIds;
    int64_t occurrences = 0;
    int64_t lastDoc = std::numeric_limits<int64_t>::min();
    bool unsuitable = false; // documents out of order, ids too large

    int keyOf(sqlite3_value *value)
    {
        // A NULL value is an open slot and takes key -1. Downstream, -1 sorts first and is written
        // as NULL.
        if (sqlite3_value_type(value) == SQLITE_NULL)
            return -1;
        return texts.keyOf(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                           sqlite3_value_bytes(value));
    }

    static void call(sqlite3_context *context, int, sqlite3_value **argv)
    {
        static_cast<Counter *>(sqlite3_user_data(context))->row(argv);
        // COUNT skips NULLs, so the statement's value is always 0. Only the side effect in row
        // matters.
        sqlite3_result_null(context);
    }

    void row(sqlite3_value **argv)
    {
        const int64_t doc = sqlite3_value_int64(argv[0]);
        // Range counting compares only with each group's last document, so document ids must
        // arrive in non-decreasing order. They must also fit in int32 and be non-negative. Once
        // the counter is unsuitable, every later row is ignored.
        if (doc < lastDoc || doc > std::numeric_limits<int32_t>::max() || doc < 0)
            unsuitable = true;
        lastDoc = doc;
        if (unsuitable)
            return;
        // Rows whose document is outside docAllowed, or not marked in it, are skipped. They add
        // nothing to occurrences or to any group.
        if (filtered && (size_t(doc) >= docAllowed.size() || !docAllowed[size_t(doc)]))
            return;
        ++occurrences;
        for (int x = 0; x < n; ++x) {
            sqlite3_value *id = argv[1 + 2 * x];
            sqlite3_value *value = argv[2 + 2 * x];
            const int64_t typeId =
                sqlite3_value_type(id) == SQLITE_NULL ? -1 : sqlite3_value_int64(id);
            typeIds[size_t(x)] = typeId;
            // Fast path: the text key is looked up once per type id and then read from keyOfType.
            if (typeId >= 0 && typeId < kDenseIds) {
                if (size_t(typeId) >= keyOfType.size())
                    keyOfType.resize(size_t(typeId) + 1, kUnknown);
                int &key = keyOfType[size_t(typeId)];
                if (key == kUnknown)
                    key = keyOf(value);
                tuple[size_t(x)] = key;
            } else {
                // An id of -1 (NULL) looks its text up on every row. An id at or above kDenseIds
                // ends the in-memory route, though the row is still keyed.
                if (typeId >= kDenseIds)
                    unsuitable = true;
                tuple[size_t(x)] = keyOf(value);
            }
        }
        for (size_t p = 0; p < plans.size(); ++p) {
            const PlanSets &plan = plans[p];
            // Apart from this length check q plays no part, so each plan that reaches its length
            // groups every counted row alike.
            if (plan.q > n)
                continue;
            Groups &g = groups[p];
            bool inserted = false;
            // insert gives the group number and sets inserted for a new tuple. All per-group
            // vectors grow together, so they stay indexed alike.
            const int64_t at = g.index.insert(tuple.data(), inserted);
            if (inserted) {
                g.freq.push_back(0);
                g.range.push_back(0);
                g.lastDoc.push_back(-1);
                g.minTypeId.insert(g.minTypeId.end(), size_t(n), kNoTypeId);
            }
            ++g.freq[size_t(at)];
            // Because documents arrive in order, a change of lastDoc means a new document. For
            // example, a tuple seen in documents 3, 3 and 5 gets freq 3 and range 2.
            if (g.lastDoc[size_t(at)] != int32_t(doc)) {
                g.lastDoc[size_t(at)] = int32_t(doc);
                ++g.range[size_t(at)];
            }
            // Keeps, for each slot, the smallest non-negative type id among the group's
            // occurrences. -1 never lowers it.
            int32_t *minimum = &g.minTypeId[size_t(at) * size_t(n)];
            for (int x = 0; x < n; ++x) {
                const int64_t typeId = typeIds[size_t(x)];
                if (typeId >= 0 && typeId < minimum[x])
                    minimum[x] = int32_t(typeId);
            }
        }
    }
};

// PLAN as the counter takes it: only alternatives of "+" alone (or none),
// which take every n-gram of their length; none for any other.
std::optional<PlanSets> planSets(const QueryPlan &plan)
{
    // A plan with a WHERE condition, or with any component other than "+", is left to the grouped
    // statements. The caller then returns none.
    if (!plan.sql_where_elements.isEmpty())
        return std::nullopt;
    for (const QString &component : plan.query_components) {
        if (component != QLatin1String("+"))
            return std::nullopt;
    }
    PlanSets sets;
    sets.q = plan.query_components.size();
    return sets;
}

} // namespace

Result<std::optional<MemoryStats>> countStatsInMemory(SqliteDb &db, const MemoryStatsRun &run,
                                                      const std::function<bool()> &stop)
{
    const int n = run.size;
    // The counter lives on this stack frame and is passed to SQLite by address. It is therefore
    // unregistered below before any return that follows the scan.
    Counter counter;
    counter.n = n;
    counter.tuple.assign(size_t(n), 0);
    counter.typeIds.assign(size_t(n), -1);
    for (const QueryPlan &plan : run.plans) {
        std::optional<PlanSets> sets = planSets(plan);
        if (!sets)
            return std::optional<MemoryStats>();
        counter.plans.push_back(std::move(*sets));
        counter.groups.emplace_back(n);
    }
    if (!run.docFilter.isEmpty()) {
        counter.filtered = true;
        // The inner select names doc_id as S0_doc_id, which is the column the filter text is
        // written against.
        Result<Statement> docs = db.prepare(
            QStringLiteral("SELECT S0_doc_id FROM (SELECT doc_id AS S0_doc_id FROM docs) WHERE ") +
            run.docFilter);
        if (!docs)
            return docs.error();
        for (;;) {
            const Statement::Step step = docs->step();
            if (step == Statement::Step::Error)
                return makeError(db.errorMessage());
            if (step == Statement::Step::Done)
                break;
            const int64_t doc = docs->int64(0);
            // A filtered document id outside 0 to kDenseIds-1 cannot be held in docAllowed, so the
            // run returns none with nothing written.
            if (doc < 0 || doc >= kDenseIds)
                return std::optional<MemoryStats>();
            if (size_t(doc) >= counter.docAllowed.size())
                counter.docAllowed.resize(size_t(doc) + 1, 0);
            counter.docAllowed[size_t(doc)] = 1;
        }
    }
    if (stop())
        return makeError(QStringLiteral("Stopped."));

    // The scan.
    const QString cache = ngramTable(n);
    // The argument order (document, then a type id and a value expression per slot) gives 1+2n
    // arguments. This matches how row reads argv[1+2x] and argv[2+2x].
    QStringList arguments = {QStringLiteral("S0_doc_id")};
    for (int x = 0; x < n; ++x)
        arguments << QStringLiteral("S%1_type_id").arg(x)
                  << *lexslots::slotValueSql(run.listType, run.caseSensitive,
                                             [x](const QString &column) {
                                                 return QStringLiteral("S%1_%2").arg(x).arg(column);
                                             });
    // SQLITE_DIRECTONLY allows the function only in top-level SQL, not inside triggers or views.
    if (sqlite3_create_function_v2(db.handle(), kStatsFunction, 1 + 2 * n,
                                   SQLITE_UTF8 | SQLITE_DIRECTONLY, &counter, &Counter::call,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        return makeError(db.errorMessage());
    Status scanned;
    {
        // The statement lives only in this block, so it is gone before the function is
        // unregistered. The single row of COUNT means every cache row was passed to row.
        Result<Statement> scan = db.prepare(
            QStringLiteral("SELECT COUNT(%1(%2)) FROM %3")
                .arg(QLatin1String(kStatsFunction), arguments.join(QStringLiteral(", ")), cache));
        if (!scan || scan->step() != Statement::Step::Row)
            scanned = makeError(db.errorMessage());
    }
    // Registering a null function removes the name. This runs on success and failure alike, so
    // SQLite never keeps the pointer to counter.
    sqlite3_create_function_v2(db.handle(), kStatsFunction, 1 + 2 * n, SQLITE_UTF8, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    if (!scanned)
        return scanned.error();
    // The route is abandoned before anything is written to the stats table.
    if (counter.unsuitable)
        return std::optional<MemoryStats>();
    if (stop())
        return makeError(QStringLiteral("Stopped."));

    // Each plan's groups in the grouped statement's order, into the table.
    const std::vector<QByteArray> &texts = counter.texts.texts();
    // byBytes ranks each text key by its bytes in ascending order. Both the grouped order and the
    // default ranking use it.
    const std::vector<int> byBytes = lexrows::textRanks(texts, false);
    lexrows::KeyedRows written;
    written.width = n;
    std::vector<int32_t> writtenTypeIds; // n per written row; kNoTypeId for none
    QStringList columns = {QStringLiteral("\"freq\""), QStringLiteral("\"range\"")};
    for (int x = 0; x < n; ++x)
        columns << QStringLiteral("S%1_type").arg(x) << QStringLiteral("S%1_type_id").arg(x);
    const QString stats = ngramTable(n, "_stats");
    for (Groups &g : counter.groups) {
        // The lookup and lastDoc are no longer needed once counting is done, so they are released
        // before sorting.
        g.index.dropLookup();
        g.lastDoc = {};
        std::vector<int64_t> order;
        for (int64_t i = 0; i < g.index.size(); ++i) {
            // A minimum of 1 or less passes every group, so the comparison is skipped.
            if ((run.minFreq > 1 && g.freq[size_t(i)] < run.minFreq) ||
                (run.minRange > 1 && g.range[size_t(i)] < run.minRange))
                continue;
            order.push_back(i);
        }
        std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
            return lexrows::compareKeys(g.index.at(a), g.index.at(b), n, byBytes) < 0;
        });
        // Each plan's groups are written in a transaction of their own. A failure returns with
        // that transaction uncommitted.
        Transaction transaction(db, true);
        if (Status begun = transactionBegun(transaction, db); !begun)
            return begun.error();
        BatchInsert insert(db, stats, columns);
        for (const int64_t i : order) {
            // The bind order follows columns: freq, range, then S{x}_type and S{x}_type_id for
            // each slot.
            insert.bindInt(g.freq[size_t(i)]);
            insert.bindInt(g.range[size_t(i)]);
            const int32_t *keys = g.index.at(i);
            const int32_t *typeIds = &g.minTypeId[size_t(i) * size_t(n)];
            for (int x = 0; x < n; ++x) {
                if (keys[x] < 0)
                    insert.bindNull();
                else
                    insert.bindText(texts[size_t(keys[x])].constData(),
                                    texts[size_t(keys[x])].size());
                if (typeIds[x] == kNoTypeId)
                    insert.bindNull();
                else
                    insert.bindInt(typeIds[x]);
            }
            Status s = insert.endRow();
            if (!s)
                return s.error();
            // written gathers the rows of every plan, so the ranking below spans all plans in
            // insertion order.
            written.freq.push_back(g.freq[size_t(i)]);
            written.range.push_back(g.range[size_t(i)]);
            written.keys.insert(written.keys.end(), keys, keys + n);
            writtenTypeIds.insert(writtenTypeIds.end(), typeIds, typeIds + n);
        }
        Status s = insert.flush();
        if (s)
            s = transaction.commit();
        if (!s)
            return s.error();
        // Replacing the groups frees this plan's memory before the next plan is written.
        g = Groups(n);
        if (stop())
            return makeError(QStringLiteral("Stopped."));
    }

    MemoryStats out;
    // Totals are given only for one plan without components and without minimums. In that case
    // each group is one distinct n-gram, and occurrences counts every filtered row.
    if (run.plans.size() == 1 && run.plans.first().query_components.isEmpty() && run.minFreq <= 1 &&
        run.minRange <= 1) {
        bool spaced = false;
        for (const QByteArray &t : texts)
            spaced = spaced || t.contains(' ');
        // If any text contains a space, totals stay empty.
        if (!spaced) {
            int64_t distinct = 0;
            for (size_t r = 0; r < written.freq.size(); ++r) {
                const int32_t *keys = &written.keys[r * size_t(n)];
                // Only rows without an open slot count as distinct n-grams.
                distinct += std::none_of(keys, keys + n, [](int32_t k) { return k < 0; }) ? 1 : 0;
            }
            out.totals = std::make_pair(distinct, counter.occurrences);
        }
    }

    // The ranked read's order: the keys in their direction, ties in table
    // order, equal keys sharing the first one's rank.
    const size_t rows = written.freq.size();
    // Sorting by "type_end" uses the ranks from textRanks with true. Every other sort key uses
    // byBytes.
    const lexrows::RankedRows ranked = lexrows::rankRows(
        written,
        run.sortBy == QLatin1String("type_end") ? lexrows::textRanks(texts, true) : byBytes,
        run.sortBy, run.invert);

    // The record's rows straight in rank order, each text registered once.
    out.rows.reset(n, false);
    // Maps a text key to its index in out.rows, so each text is registered once, when it is first
    // seen.
    std::vector<int> stringOf(texts.size(), -1);
    for (size_t i = 0; i < rows; ++i) {
        const size_t r = ranked.order[i];
        // The rowid is the row's position in insertion order across all plans, plus 1. For
        // example, the third row written gets rowid 3.
        out.rows.beginRow(int64_t(r) + 1, ranked.ranks[i], written.freq[r], written.range[r]);
        for (int x = 0; x < n; ++x) {
            const int32_t key = written.keys[r * size_t(n) + size_t(x)];
            const int32_t typeId = writtenTypeIds[r * size_t(n) + size_t(x)];
            int string = -1;
            if (key >= 0) {
                int &known = stringOf[size_t(key)];
                if (known < 0)
                    known = out.rows.addString(texts[size_t(key)].constData(),
                                               texts[size_t(key)].size());
                string = known;
            }
            // A slot with no type id seen is stored as -1.
            out.rows.setSlotString(string, typeId == kNoTypeId ? -1 : typeId);
        }
    }
    return std::optional<MemoryStats>(std::move(out));
}

} // namespace ngram
} // namespace lexmera
