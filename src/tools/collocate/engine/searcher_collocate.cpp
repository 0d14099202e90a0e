// The Collocate run: the list builder, then the ranked read of its table.
#include "tools/collocate/engine/searcher_collocate.h"

#include "base/global.h"
#include "tools/collocate/engine/create_collocate_list.h"

namespace lexmera {

namespace {

// The tool name, action and fallback message, given both to reportFailure for a builder's database
// failure and to finishRun for the read, so either failure is reported in the same words.
const QString kTool = QStringLiteral("Collocates");
const QString kAction = QStringLiteral("build the collocate list");
const QString kOtherError = QStringLiteral("Error creating collocate database entries.");

} // namespace

// Fixes two run-wide inputs in PARAMS before the worker starts: the global useQueryAST switch,
// which is true when the setting gives none, and the document filter manager's current snapshot.
void takeCollocateRunCopies(CollocateParams &params)
{
    params.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    params.doc_filters = doc_filter_manager().snapshot();
}

// Looks up a field by the column name read() uses. Counts come back as qlonglong and the measures
// as doubles; any other name gives an invalid QVariant.
QVariant CollocateRow::value(const QString &name) const
{
    if (name == QLatin1String("type"))
        return type;
    if (name == QLatin1String("rank"))
        return qlonglong(rank);
    if (name == QLatin1String("freq_s"))
        return qlonglong(freq_s);
    if (name == QLatin1String("freq_lr"))
        return qlonglong(freq_lr);
    if (name == QLatin1String("freq_l"))
        return qlonglong(freq_l);
    if (name == QLatin1String("freq_r"))
        return qlonglong(freq_r);
    if (name == QLatin1String("range"))
        return qlonglong(range);
    if (name == QLatin1String("likelihood"))
        return likelihood;
    if (name == QLatin1String("effect"))
        return effect;
    if (name == QLatin1String("ids"))
        return ids;
    return {};
}

// Only the eight known keys reach SQL, each as fixed text, so sortBy is never pasted into the
// query unmatched. Text keys default to ascending and numeric keys to descending (largest first),
// and INVERT flips either. For example, ("likelihood", false) gives "likelihood" DESC, and
// ("type_end", true) gives STR_REV(type) DESC. Numeric names are double-quoted as identifiers, as
// the SELECT also does for "range".
std::optional<QString> collocateOrderSql(const QString &sortBy, bool invert)
{
    static const QStringList numeric{QStringLiteral("freq_s"), QStringLiteral("freq_lr"),
                                     QStringLiteral("freq_l"), QStringLiteral("freq_r"),
                                     QStringLiteral("range"),  QStringLiteral("likelihood"),
                                     QStringLiteral("effect")};
    QString key;
    bool ascending;
    if (sortBy == QLatin1String("type")) {
        key = QStringLiteral("type");
        ascending = true;
    } else if (sortBy == QLatin1String("type_end")) {
        key = QStringLiteral("STR_REV(type)");
        ascending = true;
    } else if (numeric.contains(sortBy)) {
        key = QLatin1Char('"') + sortBy + QLatin1Char('"');
        ascending = false;
    } else {
        return std::nullopt;
    }
    if (invert)
        ascending = !ascending;
    return key + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

SearcherCollocate::SearcherCollocate(CollocateParams params, ContextParams context, SQLParams sql)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql))
{
    qRegisterMetaType<CollocateResult>();
}

std::optional<CollocateResult> SearcherCollocate::start()
{
    const QString timeLabel = QStringLiteral("Time taken (creating collocate list)");
    beginRun();
    // An unknown sort key skips the builder altogether. read() then refuses the run with its own
    // message, so no list is built for an order that cannot be shown.
    if (collocateOrderSql(m_params.sort_by, m_params.invert_order)) {
        CreateCollocateList builder(m_params, m_context, m_sql);
        connect(&builder, &SearchWorker::signalStatus, this,
                [this](const QString &t) { emit signalStatus(t); });
        connect(&builder, &SearchWorker::signalWarning, this,
                [this](const QString &w) { emit signalWarning(w); });
        // The builder's step times are kept for builderTimes() and are not emitted again by this
        // worker.
        connect(&builder, &SearchWorker::signalTime, this,
                [this](const QString &label, double s) { m_builderTimes[label] = s; });
        {
            // The braces end the InnerRun as soon as the builder returns, before its figures and
            // any failure are taken.
            const InnerRun inner(*this, builder); // a stop reaches the builder
            builder.start();
        }
        // Copied whatever the outcome, so a failed run still reports what the builder counted.
        m_windowTokens = builder.windowTokenCount();
        m_hits = builder.hitCount();
        // A busy or damaged database that ended the builder (or the word
        // list it ran) ends this run, told as Collocate's own failure.
        if (std::optional<Error> failed = takeInnerFailure()) {
            reportFailure(*failed, kTool, kAction, kOtherError);
            endRun(timeLabel);
            return std::nullopt;
        }
        // A builder that failed otherwise before it rebuilt the tables (a
        // refused record) has said why; the tables still hold an earlier
        // run's list, which must not come back as this run's.
        if (!builder.tablesRebuilt()) {
            endRun(timeLabel);
            return std::nullopt;
        }
    }
    // Reached after a rebuilt table or an unknown sort key. The lambda emits a read record, and
    // the three strings serve a failed read.
    return finishRun<CollocateResult>(
        read(), [this](const CollocateResult &r) { emit signalResult(r); }, kTool, kAction,
        kOtherError, timeLabel);
}

Result<CollocateResult> SearcherCollocate::read()
{
    const std::optional<QString> order = collocateOrderSql(m_params.sort_by, m_params.invert_order);
    if (!order)
        return workerRefusal(QStringLiteral("Unknown sort order: \"%1\". The collocate list was "
                                            "not built.")
                                 .arg(m_params.sort_by));
    // A stop asked for during the builder ends the read before the database is opened.
    if (stopRequested())
        return makeError(QStringLiteral("stopped"));
    Status s = openConnection(m_params.corpus_path, m_params.search_with_case);
    if (!s)
        return s.error();
    // RANK() gives tied values the same rank and skips past the tie: likelihood values 9, 9 and 4
    // under DESC rank 1, 1 and 3. Ordering by rowid after rank keeps tied rows in table order.
    Result<Statement> select = db().prepare(
        QStringLiteral("SELECT type, RANK() OVER (ORDER BY %1) AS rank, freq_s, freq_lr, "
                       "freq_l, freq_r, \"range\", likelihood, effect, ids FROM collocates "
                       "ORDER BY rank, rowid")
            .arg(*order));
    if (!select)
        return select.error();
    CollocateResult result;
    for (;;) {
        const Statement::Step step = select->step();
        if (step == Statement::Step::Done)
            break;
        // A step error drops the rows already read, so no partial list is returned.
        if (step == Statement::Step::Error)
            return makeError(db().errorMessage());
        CollocateRow row;
        row.type = select->text(0);
        row.rank = select->int64(1);
        row.freq_s = select->int64(2);
        row.freq_lr = select->int64(3);
        row.freq_l = select->int64(4);
        row.freq_r = select->int64(5);
        row.range = select->int64(6);
        row.likelihood = select->real(7);
        row.effect = select->real(8);
        row.ids = select->text(9);
        // token_count is the sum of freq_lr over every row, and type_count is the number of rows.
        result.token_count += row.freq_lr;
        result.rows.push_back(std::move(row));
    }
    emit signalProgress(-1);
    result.type_count = result.rows.size();
    return result;
}

} // namespace lexmera
