// The collocate list run: tables, window statements, counting, corpus
// frequencies, measures, thresholds and the written rows.
#include "tools/collocate/engine/create_collocate_list.h"

#include "corpus/store/connection.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tokens/text_case.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"
#include "search/sql_term_guard.h"
#include "search/statistics.h"
#include "search/statistics_table.h"
#include "tools/ngram/engine/lexical_rows.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/plot/engine/plot_stats.h"
#include "tools/word/engine/searcher_wordlist.h"
#include "tools/word/engine/wordlist_tables.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

namespace lexmera {

namespace {

// kTool, kAction and kOtherError fill reportFailure's message for unexpected failures;
// kWindowError heads the warning when hits or windows cannot be read, with the parser's or the
// database's error after it.
const QString kTool = QStringLiteral("Collocates");
const QString kAction = QStringLiteral("build the collocate list");
const QString kOtherError = QStringLiteral("Error creating collocate database entries.");
const QString kWindowError = QStringLiteral("Error creating the database entries. Check that "
                                            "your search query is valid. See the error below:");

// The counts of one window text.
struct WindowCounts
{
    // left and right count how often the text fills a position of a left or right window.
    int64_t left = 0;
    int64_t right = 0;
    // lastDoc is the last document pushed onto docs, so docs grows only when the document changes.
    // Hits of other plans can return to an earlier document, so docs can still repeat.
    int64_t lastDoc = -1;
    std::vector<int64_t> docs; // duplicates removed when the row is made
};

// Counts the windows of hits. A window position is the non-blank token of
// the hit's document whose doc_lex_token_id differs from the hit's first
// token's by the position; a side counts only when every one of its
// positions exists, so no window crosses a document. The rows come from the
// shared row reader (rowid ranges around the hits, looked up position by
// position where the layout asks for it); window texts are numbered as they
// are first met, NULL and the empty text never counted.
class WindowCounter
{
public:
    // build checks list_type with isPlainListType before it constructs this counter, and the
    // dereferenced result of slotValueSql relies on that check. The column mapper is left as the
    // identity.
    WindowCounter(SqliteDb &db, const CollocateParams &p)
        : m_p(p), m_reader(db,
                           *lexslots::slotValueSql(p.list_type, p.search_with_case,
                                                   [](const QString &column) { return column; }),
                           false, p.reference_route)
    {
    }

    // prepare must succeed before count is called; build calls them in that order.
    Status prepare() { return m_reader.prepare(); }

    // Counts the windows of HITS on both sides. STOP ends it early.
    Status count(std::vector<lexrows::Hit> hits, const std::function<bool()> &stop)
    {
        // maxQ is the longest hit in tokens, or 1 with no hits; it sets how far past a hit's first
        // token the right windows can reach.
        const int maxQ =
            hits.empty()
                ? 1
                : std::max_element(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
                      return a.q < b.q;
                  })->q;
        // Offsets are relative to the hit's first token. Example: span_left 3, span_right 5 and a
        // longest hit of 2 tokens give offsets -3 to 6. A right span of 0 keeps the upper bound at
        // 0.
        const int minOffset = -m_p.span_left;
        const int maxOffset = m_p.span_right > 0 ? maxQ + m_p.span_right - 1 : 0;
        return m_reader.forEachHit(
            std::move(hits), minOffset, maxOffset,
            [this](const lexrows::Hit &, const lexrows::Token &token, size_t index) {
                return countHit(token, index);
            },
            stop);
    }

    const std::vector<QByteArray> &texts() const { return m_reader.texts(); }
    std::vector<WindowCounts> counts; // by key (grown as texts are met)
    // Every counted token in the order counted: its key and corpus id. The
    // ids are gathered per collocate only for the rows that are written.
    std::vector<int> tokenKeys;
    std::vector<int64_t> tokenIds;
    int64_t windowTokens = 0; // counted positions, both sides
    int64_t hits = 0;         // hits whose windows were read

private:
    Status countHit(const lexrows::Token &token, size_t index)
    {
        // Every hit the reader hands over counts, even when neither of its sides is complete.
        ++hits;
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 1;
            const int span = right ? m_p.span_right : m_p.span_left;
            // A zero span skips its side: no rows are read and nothing is counted there.
            if (span == 0)
                continue;
            // Left positions are -span to -1; right positions start just past the hit, at q, and
            // run to q+span-1. Example: q 2 and span 3 give positions 2, 3 and 4.
            const int first = right ? token.q : -span;
            const int last = right ? token.q + span - 1 : -1;
            // rowsAt fills m_window; false means the side is not complete (it would cross the
            // document's edge), so that side counts nothing, while an error ends the count.
            Result<bool> found = m_reader.rowsAt(token, index, first, last, m_window);
            if (!found)
                return found.error();
            if (!*found)
                continue;
            const std::vector<QByteArray> &texts = m_reader.texts();
            // The reader's text list grows as it meets new texts, so counts is grown to give every
            // new key a slot.
            if (counts.size() < texts.size())
                counts.resize(texts.size());
            for (const lexrows::Row &r : m_window) {
                // A negative key stands for NULL; NULL and empty texts are never counted.
                if (r.key < 0 || texts[size_t(r.key)].isEmpty())
                    continue;
                WindowCounts &c = counts[size_t(r.key)];
                ++(right ? c.right : c.left);
                // A document is pushed once for each run of consecutive hits in it, so range needs
                // only a final pass through distinct.
                if (c.lastDoc != token.doc) {
                    c.docs.push_back(token.doc);
                    c.lastDoc = token.doc;
                }
                // Every counted position is recorded, so an id can appear twice where two windows
                // overlap; joinedIds removes the repeats.
                tokenKeys.push_back(r.key);
                tokenIds.push_back(r.id);
                ++windowTokens;
            }
        }
        return Status();
    }

    const CollocateParams &m_p;
    lexrows::RowReader m_reader;
    std::vector<lexrows::Row> m_window;
};

// VALUES sorted, without duplicates.
std::vector<int64_t> distinct(std::vector<int64_t> values)
{
    // Example: {3, 1, 3} becomes {1, 3}.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The frequency-list key of ROW for LISTTYPE, built like the window text.
QString corpusKey(const WordListRow &row, const QString &listType, bool caseSensitive)
{
    // The key must equal the window text byte for byte, or the candidate is dropped for lack of a
    // corpus frequency; a case-insensitive run lowercases the type as the window text is built.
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
    // Parts are joined with "_", so a list type whose parts are type and pos gives keys such as
    // "dog_NN".
    return parts.join(QLatin1Char('_'));
}

Status recreateTables(SqliteDb &db)
{
    // Both tables are dropped and made again in one write transaction, which is committed only
    // when every step succeeds.
    Transaction transaction(db, true);
    if (Status begun = transactionBegun(transaction, db); !begun)
        return begun;
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS collocates; "
                                      "DROP TABLE IF EXISTS collocates_info;"));
    // freq_s will hold the expected count c1, not the corpus frequency itself. "range" is quoted
    // because it is an SQL keyword.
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
    Transaction transaction(db, true);
    if (Status begun = transactionBegun(transaction, db); !begun)
        return begun;
    // There are 25 placeholders, and the order of bindAll's values must follow collocates_info's
    // columns exactly.
    Result<Statement> insert = db.prepare(QStringLiteral(
        "INSERT INTO collocates_info VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    if (!insert)
        return insert.error();
    // Flags are stored as 0 or 1 in the INTEGER columns.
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
    // A failed insert returns before the commit, so no info row is written.
    if (!insert->run())
        return makeError(db.errorMessage());
    return transaction.commit();
}

// One collocate on its way to the table.
struct Candidate
{
    QByteArray type; // UTF-8
    // c1 is the text's corpus frequency times the span size (its expected share of window
    // positions); o11 is its observed count, left plus right.
    int64_t c1 = 0;
    int64_t o11 = 0;
    int64_t left = 0;
    int64_t right = 0;
    int64_t range = 0;
    double likelihood = 0;
    double effect = 0;
    int key = 0;              // the window text's key
    std::vector<int64_t> ids; // as counted: unsorted, repeated where windows overlap
};

// IDS ascending and distinct, in decimal, joined with ",". IDS is sorted in
// place.
QByteArray joinedIds(std::vector<int64_t> &ids)
{
    // Example: {7, 3, 7} gives "3,7".
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // 21 bytes per id is room for the longest int64 in decimal, 20 characters with a minus sign,
    // plus its comma, so to_chars never runs out of room; the array is cut back to what was
    // written.
    QByteArray out(int(ids.size()) * 21, Qt::Uninitialized);
    char *at = out.data();
    char *const end = at + out.size();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            *at++ = ',';
        at = std::to_chars(at, end, ids[i]).ptr;
    }
    out.truncate(int(at - out.data()));
    return out;
}

// A frequency list as the collocate run uses it: the rows and their tokens.
struct FrequencyList
{
    QVector<WordListRow> rows;
    int64_t tokens = 0;
};

// The stored `wordlist` in place of the run of WP, when `wordlist_info`
// records exactly that run (its row equal to the one the frequency-list
// engine would write for WP, CONTEXT and SQL) and its rows account for every
// token and type of the corpus, so no document filter narrowed them. WP
// must ask for no SQL term and no document filter. None when any of this
// does not hold, or cannot be read.
std::optional<FrequencyList> storedFrequencyList(SqliteDb &db, const WordListParams &wp,
                                                 const ContextParams &context, const SQLParams &sql)
{
    // An empty role means the target role; otherwise the role is compared trimmed and in lower
    // case.
    const QString role = wp.doc_filter_role.trimmed().isEmpty()
                             ? QString::fromLatin1(kDocFilterRoleTarget)
                             : wp.doc_filter_role.trimmed().toLower();
    // SQL terms or a document filter on this role would narrow the stored list, so the run then
    // builds its own.
    if (wp.use_sql || wp.doc_filters.has_filter(wp.corpus_path, role,
                                                role == QLatin1String(kDocFilterRoleTarget)))
        return std::nullopt;
    if (!db.tableExists(QStringLiteral("wordlist")) ||
        !db.tableExists(QStringLiteral("wordlist_info")))
        return std::nullopt;
    const Result<CorpusInfoRecord> corpus = readCorpusInfo(db);
    // A corpus whose info cannot be read, or whose format is kFormatWordList, is not given a
    // stored list.
    if (!corpus ||
        corpus->text(QString::fromLatin1(info_key::format)) == QLatin1String(kFormatWordList))
        return std::nullopt;

    // The one stored record, and the engine's record of the run written
    // into a scratch database with the stored totals.
    const auto readRecord = [](SqliteDb &from) -> std::optional<QVariantList> {
        Result<Statement> read = from.prepare(QStringLiteral("SELECT * FROM wordlist_info"));
        if (!read || read->step() != Statement::Step::Row)
            return std::nullopt;
        QVariantList values;
        for (int i = 0; i < read->columnCount(); ++i)
            values << read->value(i);
        if (read->step() != Statement::Step::Done)
            return std::nullopt;
        return values;
    };
    const std::optional<QVariantList> stored = readRecord(db);
    // The stored totals are written into the scratch record too, so those columns match and only
    // the run's settings can differ.
    Result<Statement> totalsRead =
        db.prepare(QStringLiteral("SELECT type_count, token_count, file_count FROM wordlist_info"));
    if (!stored || !totalsRead || totalsRead->step() != Statement::Step::Row)
        return std::nullopt;
    WordListResult totals;
    totals.total_type_count = totalsRead->int64(0);
    totals.total_token_count = totalsRead->int64(1);
    totals.total_file_count = totalsRead->int64(2);
    // An in-memory scratch database receives the record the frequency-list engine would write for
    // this run, so the comparison uses the engine's own format.
    Result<SqliteDb> scratch =
        SqliteDb::open(QStringLiteral(":memory:"), SqliteDb::Mode::ReadWriteCreate);
    if (!scratch || !wordlist::writeWordListInfo(*scratch, wp, context, sql, totals))
        return std::nullopt;
    const std::optional<QVariantList> expected = readRecord(*scratch);
    if (!expected || expected->size() != stored->size())
        return std::nullopt;
    for (int i = 0; i < stored->size(); ++i) {
        // Types are compared first because a QVariant comparison can convert between types, which
        // would let, say, an integer match a text.
        if (stored->at(i).userType() != expected->at(i).userType() ||
            stored->at(i) != expected->at(i))
            return std::nullopt;
    }
    // The stored file count must equal the corpus's, so no document filter narrowed the stored
    // list.
    if (totals.total_file_count != corpus->integer(QString::fromLatin1(info_key::file_count)))
        return std::nullopt;

    FrequencyList list;
    Result<Statement> rows =
        db.prepare(QStringLiteral("SELECT type, pos, headword, freq FROM wordlist"));
    if (!rows)
        return std::nullopt;
    // Every stored row is read; a read error gives nothing rather than a partial list.
    for (;;) {
        const Statement::Step step = rows->step();
        if (step == Statement::Step::Done)
            break;
        if (step == Statement::Step::Error)
            return std::nullopt;
        WordListRow row;
        row.type = rows->text(0);
        row.pos = rows->text(1);
        row.headword = rows->text(2);
        row.freq = rows->int64(3);
        list.tokens += row.freq;
        list.rows.push_back(std::move(row));
    }
    // The rows must account for every type and token of the stored totals, or the stored list is
    // not used.
    if (list.rows.size() != totals.total_type_count || list.tokens != totals.total_token_count)
        return std::nullopt;
    return list;
}

} // namespace

namespace collocate {

Result<LikelihoodThreshold> parseLikelihoodThreshold(const QString &text)
{
    LikelihoodThreshold out;
    // "All values" returns the default record without a p value.
    if (text == QLatin1String("All values"))
        return out;
    // The first number in the text is taken as p: "p<0.05 (3.84 with Bonferroni)" gives 0.05 with
    // the correction on. A p of 0 or 1 and above is refused.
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
    // 0 means no row limit.
    if (text == QLatin1String("All values"))
        return int64_t(0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]+")).match(text);
    bool ok = false;
    // The first number must be a whole number of at least 1: "top 50" gives 50, while "top 0" and
    // "top 0.5" are refused.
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

// The records are moved in and only read by start().
CreateCollocateList::CreateCollocateList(CollocateParams params, ContextParams context,
                                         SQLParams sql)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql))
{
}

void CreateCollocateList::start()
{
    beginRun();
    emit signalProgress(0);
    // Reset before each build, so the flag reports only whether this run replaced the tables.
    m_tablesRebuilt = false;
    const Status s = build();
    // Refusals of bad settings are shown as warnings; any other error goes to reportFailure.
    // endRun runs in both cases.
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
    // A negative span or two zero spans are refused before the corpus is opened.
    if (p.span_left < 0 || p.span_right < 0 || p.span_left + p.span_right == 0)
        return workerRefusal(QStringLiteral("The spans must not be negative and not both 0. The "
                                            "collocate list was not built."));

    Status s = openConnection(p.corpus_path, p.search_with_case, true, false);
    if (!s)
        return s.error();
    emit signalStatus(QStringLiteral("Creating new table"));
    emit signalStatus(QString());
    // The tables are replaced before any hit is read, so a run that fails later leaves them empty
    // with no info row.
    s = recreateTables(db());
    if (!s)
        return s;
    m_tablesRebuilt = true;
    emit signalTime(QStringLiteral("Time taken (creating collocate tables)"), secondsSinceBegin());

    QStringList sqlRestrictions;
    // SQL restrictions are used only when use_sql is set; the guard's warnings are passed on, and
    // its restriction fragments are added to every hit statement.
    if (p.use_sql) {
        const GuardedSqlTerms guarded = guardSqlSearchTerms(db(), m_sql.search_query);
        for (const QString &w : guarded.warnings)
            emit signalWarning(w);
        sqlRestrictions = guarded.fragments.restrictions;
    }

    // Hits, then their windows.
    WindowCounter windows(db(), p);
    bool countingFailed = false;
    QVector<QueryPlan> plans;
    // An empty query makes no plans and no hits, and the run goes on to write an empty list and
    // its info row.
    if (!p.search_query.trimmed().isEmpty()) {
        FallbackReporter reporter;
        reporter.status = [this](const QString &t) { emit signalStatus(t); };
        reporter.warning = [this](const QString &t) { emit signalWarning(t); };
        Result<QVector<QueryPlan>> made = get_main_query_plans(p, p.use_query_ast, reporter);
        // A query that cannot be planned becomes a warning. countingFailed then skips the
        // remaining reads, and the run ends without error before anything is written.
        if (!made) {
            emit signalWarning(kWindowError + QStringLiteral("\n\n") + made.error().text());
            countingFailed = true;
        } else {
            plans = std::move(*made);
        }
    }
    std::optional<ContextCondition> context;
    // The context condition is built only when it is wanted and there are plans to apply it to.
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
    // One read transaction for the hits and the windows: the corpus is
    // locked and its cache checked once, not once per statement. It ends
    // before the frequency-list run writes through its own connection.
    std::optional<Transaction> reading;
    reading.emplace(db());
    std::vector<lexrows::Hit> hits;
    for (const QueryPlan &plan : plans) {
        // After the first failure, and for plans with no components, no more hits are read.
        if (countingFailed || plan.query_components.isEmpty())
            continue;
        // A last "+" joins nothing: "dog +" also finds a document's last
        // "dog", whose right window, past the end, then counts nothing.
        const lexrows::BoundSql bound =
            lexrows::hitStatement(plan, LastWildcard::JoinsNothing,
                                  lexrows::rarestPosition(db(), plan), sqlRestrictions, context);
        // collectHits appends this plan's hits and returns true on success.
        if (lexrows::collectHits(db(), bound, int(plan.query_components.size()), hits))
            continue;
        // A stop, or an error that endsWorkerRun reports as fatal, aborts the run; any other
        // statement error becomes a warning and counting stops.
        if (const Error error = makeError(db().errorMessage());
            stopRequested() || endsWorkerRun(error))
            return error;
        emit signalWarning(kWindowError + QStringLiteral("\n\n") + db().errorMessage());
        countingFailed = true;
    }
    // Windows are read only when every plan was read and hits were found.
    if (!countingFailed && !hits.empty()) {
        s = windows.prepare();
        if (s)
            s = windows.count(std::move(hits), [this] { return stopRequested(); });
        if (!s) {
            if (stopRequested() || endsWorkerRun(s.error()))
                return s;
            emit signalWarning(kWindowError + QStringLiteral("\n\n") + s.error().text());
            countingFailed = true;
        }
    }
    reading.reset();
    const int64_t windowTokens = windows.windowTokens;
    emit signalTime(QStringLiteral("Time taken (getting collocate spans)"), secondsSinceBegin());
    // The hit and window-token totals are kept even when counting failed or was stopped.
    m_windowTokens = windowTokens;
    m_hits = windows.hits;
    // Failed counting ends the run without error, since the warnings are already out; a stop
    // returns a "stopped" error.
    if (countingFailed || stopRequested())
        return stopRequested() ? makeError(QStringLiteral("stopped")) : Status();

    // Corpus frequencies from one frequency list of the same list type.
    WordListParams wp;
    // The word list shares the run's base settings, then loses the query and context so it covers
    // the corpus under the same document filter. Minimum frequency and range of 1 keep every type.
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
    // A stored list that matches this run is used first; otherwise a word-list run is made here.
    std::optional<FrequencyList> frequencies = storedFrequencyList(db(), wp, m_context, m_sql);
    if (!frequencies) {
        SearcherWordList wordList(wp, m_context, m_sql);
        connect(&wordList, &SearchWorker::signalWarning, this,
                [this](const QString &w) { emit signalWarning(w); });
        std::optional<WordListResult> list;
        {
            const InnerRun inner(*this, wordList); // a stop reaches the word list
            list = wordList.start();
        }
        // If the word list returns nothing and reports no failure, frequencies stay empty and the
        // run ends below without writing rows or the info row.
        if (list)
            frequencies = FrequencyList{std::move(list->rows), list->token_count};
        else if (std::optional<Error> failed = takeInnerFailure())
            return *failed; // a busy or damaged database: this run's failure
    }
    emit signalTime(QStringLiteral("Time taken (getting corpus frequencies)"), secondsSinceBegin());
    if (!frequencies)
        return Status();
    QHash<QByteArray, int64_t> corpusFreq;
    corpusFreq.reserve(frequencies->rows.size());
    for (const WordListRow &row : frequencies->rows)
        corpusFreq[corpusKey(row, p.list_type, p.search_with_case).toUtf8()] += row.freq;
    const double corpusTokens = double(frequencies->tokens);
    // The list is freed once its totals are in the hash.
    frequencies.reset();

    // Candidate table.
    const int64_t spanSize = p.span_left + p.span_right;
    std::vector<Candidate> rows;
    rows.reserve(windows.counts.size());
    for (size_t key = 0; key < windows.counts.size(); ++key) {
        WindowCounts &counted = windows.counts[key];
        if (counted.left + counted.right == 0) // read around a window, never in one
            continue;
        const auto freq = corpusFreq.constFind(windows.texts()[key]);
        // A window text with no corpus frequency is left out.
        if (freq == corpusFreq.constEnd())
            continue;
        Candidate c;
        c.type = windows.texts()[key];
        // Example: corpus frequency 40 with spans 5 and 5 gives c1 = 400.
        c.c1 = *freq * spanSize;
        c.left = counted.left;
        c.right = counted.right;
        c.o11 = c.left + c.right;
        // Range is the number of distinct documents whose windows held the text.
        c.range = int64_t(distinct(std::move(counted.docs)).size());
        c.key = int(key);
        rows.push_back(std::move(c));
    }
    windows.counts.clear();
    emit signalTime(QStringLiteral("Time taken (creating collocate stats table)"),
                    secondsSinceBegin());

    // Measures.
    if (!rows.empty()) {
        // R1 counts all window positions filled, for every text. N is the corpus tokens times the
        // span size: 10000 tokens with spans 5 and 5 give N = 100000, and R2 = N - R1.
        const double r1 = double(windowTokens);
        const double n = corpusTokens * double(spanSize);
        StatsTable table(rows.size());
        std::vector<double> o11(rows.size()), o21(rows.size()), c1(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            o11[i] = double(rows[i].o11);
            c1[i] = double(rows[i].c1);
            // o21 is the expected count minus the observed one.
            o21[i] = c1[i] - o11[i];
        }
        table.setColumn("o11", std::move(o11));
        table.setColumn("o21", std::move(o21));
        table.setColumn("C1", std::move(c1));
        table.setColumn("R1", std::vector<double>(rows.size(), r1));
        table.setColumn("N", std::vector<double>(rows.size(), n));
        table.setColumn("R2", std::vector<double>(rows.size(), n - r1));
        // The significance measure writes the "likelihood" column; the effect measure returns the
        // name of the column it wrote.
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
        // Bonferroni divides p by the rows left after the minimums: p 0.05 over 500 rows gives
        // 0.0001.
        if (likelihoodThreshold->bonferroni)
            pValue /= double(rows.size());
        // The cut-off is the chi-squared critical value with one degree of freedom. A row stays
        // only when its likelihood is strictly greater, so a NaN likelihood is removed too.
        const double cutOff = stats::chiSquaredCriticalValue(pValue, 1);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Candidate &c) { return !(c.likelihood > cutOff); }),
                   rows.end());
    }
    // Rows are ordered by unrounded effect, highest first, with ties broken by the UTF-8 type
    // bytes; this order decides which rows the top-N limit keeps.
    std::sort(rows.begin(), rows.end(), [](const Candidate &a, const Candidate &b) {
        return a.effect != b.effect ? a.effect > b.effect : a.type < b.type;
    });
    // The limit applies only when more rows remain than it allows.
    if (!rows.empty() && *topN > 0 && int64_t(rows.size()) > *topN)
        rows.resize(size_t(*topN));
    for (Candidate &c : rows) {
        // Rounding half to even comes last, so no filter or sort ever sees the rounded values.
        c.likelihood = roundHalfEven(c.likelihood, p.float_precision);
        c.effect = roundHalfEven(c.effect, p.float_precision);
    }

    // The ids of the rows to write.
    {
        // rowOfKey maps a text's key to its written row, or -1. Each recorded token is then handed
        // to its row, so only written rows gather ids.
        std::vector<int> rowOfKey(windows.texts().size(), -1);
        for (size_t i = 0; i < rows.size(); ++i)
            rowOfKey[size_t(rows[i].key)] = int(i);
        for (size_t t = 0; t < windows.tokenKeys.size(); ++t) {
            const int row = rowOfKey[size_t(windows.tokenKeys[t])];
            if (row >= 0)
                rows[size_t(row)].ids.push_back(windows.tokenIds[t]);
        }
        // Assigning empty vectors releases the token lists' memory.
        windows.tokenKeys = {};
        windows.tokenIds = {};
    }

    // The rows, the indexes and the info row.
    {
        // All rows go in inside one write transaction; a failed insert returns before the commit.
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun;
        Result<Statement> insert =
            db().prepare(QStringLiteral("INSERT INTO collocates VALUES (?,?,?,?,?,?,?,?,?)"));
        if (!insert)
            return insert.error();
        for (Candidate &c : rows) {
            // One prepared statement is reset and reused for each row.
            insert->reset();
            // freq_s gets c1 and freq_lr gets o11, with freq_l and freq_r the two sides.
            insert->bind(1, c.type)
                .bind(2, c.c1)
                .bind(3, c.o11)
                .bind(4, c.left)
                .bind(5, c.right)
                .bind(6, c.range)
                .bind(7, c.likelihood)
                .bind(8, c.effect)
                .bind(9, joinedIds(c.ids));
            if (!insert->run())
                return makeError(db().errorMessage());
        }
        s = transaction.commit();
        if (!s)
            return s;
    }
    {
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun;
        // The indexes and ANALYZE run in a second transaction, after the fill.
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
    // The replaced list's pages that the new one did not take go back to the
    // file system (after the fill, so that it reuses them first).
    freeDroppedPages(db());
    emit signalTime(QStringLiteral("Time taken (adding collocates to table)"), secondsSinceBegin());
    // The info row is written last. Its failure ends the run only when endsWorkerRun says so;
    // otherwise it is a warning, unless a stop was asked, and the list stays without its info row.
    s = writeInfo(db(), p, m_context, m_sql);
    if (!s && endsWorkerRun(s.error()))
        return s;
    if (!s && !stopRequested())
        emit signalWarning(QStringLiteral("Error inserting data into the info database. Check "
                                          "that the database is correct. The error is shown "
                                          "below:\n") +
                           s.error().text());
    // Reaching here counts as success even when the info row was not written.
    return Status();
}

} // namespace lexmera
