// The n-gram cache build and its match test.
#include "tools/ngram/engine/create_ngram_list.h"

#include "corpus/store/connection.h"
#include "search/query_planner.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/ngram/engine/ngram_cache_fill.h"

namespace lexmera {

namespace {

// The tool, action and message passed to reportFailure when a build fails.
const QString kTool = QStringLiteral("N-Gram");
const QString kAction = QStringLiteral("build the n-gram list");
const QString kError = QStringLiteral("Error creating N-Gram database entries.");

QString slotName(int slot, const QString &column)
{
    // slotName(2, "type_id") gives "S2_type_id".
    return QStringLiteral("S%1_%2").arg(slot).arg(column);
}

} // namespace

QString ngramTable(int size, const char *suffix)
{
    // ngramTable(3, "_info") gives "ngram_3_info"; the empty default suffix gives "ngram_3".
    return QStringLiteral("ngram_%1%2").arg(size).arg(QString::fromLatin1(suffix));
}

QStringList ngramSlotTextColumns(const QString &listType)
{
    QStringList columns;
    // Each part is kept in order, with "type" followed by "type_lc": parts type and pos give type,
    // type_lc, pos.
    for (const QString &part : lexslots::listTypeParts(listType)) {
        columns << part;
        if (part == QLatin1String("type"))
            columns << QStringLiteral("type_lc");
    }
    return columns;
}

CreateNGramList::CreateNGramList(NgramParams params) : m_params(std::move(params))
{
    // A failed open is kept in m_opened, so start() reports it instead of building.
    m_opened = openConnection(m_params.corpus_path, true, true, false);
    // The per-slot indexes sort every row of the cache; helper threads
    // shorten those sorts. The page cache stays at its default: a larger
    // one makes SQLite sort in memory, which is slower here.
    if (m_opened)
        m_opened = db().exec(QStringLiteral("PRAGMA threads = 4"));
}

bool CreateNGramList::check_for_matching_ngram_list()
{
    // Without a connection or a cache table there is nothing to match.
    if (!m_opened || !db().tableExists(ngramTable(m_params.ngram_size)))
        return false;
    Result<Statement> read = db().prepare(
        QStringLiteral("SELECT only_true_ngrams, ngram_size, list_type FROM %1 LIMIT 1")
            .arg(ngramTable(m_params.ngram_size, "_info")));
    // A missing info row, as after a failed or stopped build, means no match.
    if (!read || read->step() != Statement::Step::Row)
        return false;
    // The whitespace option is stored as 1 or 0.
    return read->int64(0) == (m_params.only_true_ngrams ? 1 : 0) &&
           read->int64(1) == m_params.ngram_size && read->text(2) == m_params.list_type;
}

bool CreateNGramList::start()
{
    beginRun();
    // A connection that failed to open is returned as the build's status; endRun runs either way.
    Status s = m_opened ? build() : m_opened;
    if (!s)
        reportFailure(s.error(), kTool, kAction, kError);
    endRun(QStringLiteral("Time taken (creating ngram list)"));
    return s.ok();
}

Status CreateNGramList::build()
{
    const int n = m_params.ngram_size;
    const QString table = ngramTable(n);
    const QString info = ngramTable(n, "_info");
    const QStringList textColumns = ngramSlotTextColumns(m_params.list_type);
    // An empty column list stands for a list type that has no text columns.
    if (textColumns.isEmpty() || n < 1 || n > 25)
        return makeError(kError, QStringLiteral("Unknown list type or n-gram size."));

    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));
    QStringList definitions, selected;
    // Definitions and selected columns follow the same order, slot by slot (text columns, then
    // doc_id and type_id), so the INSERT ... SELECT fills the table by position. With n=2 and
    // columns type, type_lc: S0_type, S0_type_lc, S0_doc_id, S0_type_id, then the same for S1.
    for (int x = 0; x < n; ++x) {
        const QString alias = QStringLiteral("S%1").arg(x);
        for (const QString &column : textColumns) {
            definitions << slotName(x, column) + QStringLiteral(" TEXT");
            selected << alias + QLatin1Char('.') + column;
        }
        definitions << slotName(x, QStringLiteral("doc_id")) + QStringLiteral(" INTEGER")
                    << slotName(x, QStringLiteral("type_id")) + QStringLiteral(" INTEGER");
        selected << alias + QStringLiteral(".doc_id") << alias + QStringLiteral(".type_id");
    }
    {
        // Each phase commits in its own transaction, so a stop between phases keeps the earlier
        // work but never reaches the info row.
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun;
        // The counts held for the old cache go with it.
        Status s = db().exec(QStringLiteral("DROP TABLE IF EXISTS %1; DROP TABLE IF EXISTS %2; "
                                            "DROP TABLE IF EXISTS %4; "
                                            "CREATE TABLE %1 (%3); CREATE TABLE %2 "
                                            "(only_true_ngrams INTEGER NOT NULL, ngram_size "
                                            "INTEGER NOT NULL, list_type TEXT NOT NULL);")
                                 .arg(table, info, definitions.join(QStringLiteral(", ")),
                                      ngramTable(n, "_totals")));
        // The info table is dropped here and written only at the very end, so a cache left half
        // built never matches.
        if (s)
            s = transaction.commit();
        if (!s)
            return s;
    }

    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));
    // One join for each slot after the first, each built from its offset x relative to S0.
    QStringList joins;
    for (int x = 1; x < n; ++x)
        joins << build_relative_lex_corpus_join(QStringLiteral("S%1").arg(x), x,
                                                QStringLiteral("S0"));
    // Only the first and last slots are required to have a non-empty type here, and the first must
    // have a lexical token id.
    QStringList where = {QStringLiteral("S0.type != ''"),
                         QStringLiteral("S0.doc_lex_token_id IS NOT NULL"),
                         QStringLiteral("S%1.type != ''").arg(n - 1)};
    // For true n-grams, each slot except the last must be followed by a whitespace separator.
    if (m_params.only_true_ngrams) {
        for (int x = 0; x + 1 < n; ++x)
            where << lexslots::whitespaceSeparatorCondition(QStringLiteral("S%1.type_ws").arg(x));
    }
    // The fill in memory, or, for the reference route and for corpora whose
    // rows are not laid out for it, the grouped statement.
    bool filled = false;
    // The reference route always uses the grouped statement.
    if (!m_params.reference_route) {
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun;
        const Result<bool> inMemory =
            ngram::fillCacheInMemory(db(), table, n, textColumns, m_params.only_true_ngrams,
                                     [this] { return stopRequested(); });
        if (!inMemory)
            return inMemory.error();
        // A false result means the fill in memory could not handle this corpus; its transaction is
        // left uncommitted and the grouped statement runs instead.
        if (*inMemory) {
            const Status s = transaction.commit();
            if (!s)
                return s;
            filled = true;
        }
    }
    if (!filled) {
        // In corpus order, as the fill in memory writes them: the open-slot
        // statistics list the fillers by document and cache row.
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun;
        Status s =
            db().exec(QStringLiteral("INSERT INTO %1 SELECT %2 FROM corpus AS S0 %3 WHERE %4 "
                                     "ORDER BY S0.doc_id, S0.doc_lex_token_id")
                          .arg(table, selected.join(QStringLiteral(", ")),
                               joins.join(QLatin1Char(' ')), where.join(QStringLiteral(" AND "))));
        if (s)
            s = transaction.commit();
        if (!s)
            return s;
    }
    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));
    {
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun;
        Status s;
        // One index on type_id per slot; the loop stops at the first failure.
        for (int x = 0; s && x < n; ++x)
            s = db().exec(QStringLiteral("CREATE INDEX %1_S%2_type_id_index ON %1 (S%2_type_id)")
                              .arg(table)
                              .arg(x));
        // A sample of each index gives the planner its figures; reading all
        // of them would add seconds for the same choice of plan.
        if (s)
            s = db().exec(QStringLiteral("PRAGMA analysis_limit = 1000; ANALYZE %1").arg(table));
        if (s)
            s = transaction.commit();
        if (!s)
            return s;
    }
    if (stopRequested())
        return makeError(QStringLiteral("Stopped."));
    // The info row comes last, in its own transaction; the bound values follow the info table's
    // column order.
    Transaction transaction(db(), true);
    if (Status begun = transactionBegun(transaction, db()); !begun)
        return begun;
    Result<Statement> insert =
        db().prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(info));
    if (!insert)
        return insert.error();
    // A failed insert reports the connection's error message.
    if (!insert->bindAll({m_params.only_true_ngrams ? 1 : 0, n, m_params.list_type}).run())
        return makeError(db().errorMessage());
    return transaction.commit();
}

} // namespace lexmera
