// The Full Regex fill and the collocate view's fill of `kwic`.
#include "tools/kwic/engine/kwic_other_fills.h"

#include "search/full_regex_processor.h"
#include "tools/kwic/engine/kwic_results.h"
#include "tools/kwic/engine/kwic_sampling.h"
#include "tools/kwic/engine/kwic_sort.h"
#include "tools/kwic/engine/kwic_tables.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace lexmera {
namespace kwic {

namespace {

// The heading that stepError shows above the database's text when either fill fails to write its
// rows.
const char *const kEntriesError = "Error creating the database entries. Check that your search "
                                  "query is valid. The error is shown below:";

// id is the corpus rowid; lexId is absent when doc_lex_token_id is NULL; hasType is false when
// type is NULL, and such a token gives an empty sort key.
struct DocToken
{
    int64_t id = 0;
    std::optional<int64_t> lexId;
    QString type;
    QString typeLc;
    bool hasType = false;
};

// The tokens of one document, by doc_token_id and by doc_lex_token_id.
struct DocTokens
{
    int64_t docId = -1;
    QHash<int64_t, DocToken> byTokenId;
    // Maps a doc_lex_token_id to its doc_token_id; QHash::insert replaces, so if two rows share
    // one, the later row in doc_token_id order wins.
    QHash<int64_t, int64_t> tokenIdByLexId;
};

// Clears OUT first and then fills it with the rows of DOC_ID, read in doc_token_id order.
Status loadDocTokens(SqliteDb &db, int64_t docId, DocTokens &out)
{
    out = DocTokens();
    out.docId = docId;
    auto stmt = db.prepare(QStringLiteral("SELECT id, doc_token_id, doc_lex_token_id, type, "
                                          "type_lc FROM corpus WHERE doc_id = ? ORDER BY "
                                          "doc_token_id"));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, int64_t(docId));
    for (;;) {
        const auto step = stmt->step();
        if (step == Statement::Step::Done)
            return Status::success();
        if (step == Statement::Step::Error)
            return dbError(db);
        DocToken t;
        t.id = stmt->int64(0);
        const int64_t tokenId = stmt->int64(1);
        if (!stmt->isNull(2)) {
            t.lexId = stmt->int64(2);
            out.tokenIdByLexId.insert(*t.lexId, tokenId);
        }
        t.hasType = !stmt->isNull(3);
        t.type = stmt->text(3);
        // A NULL type_lc falls back to the lowercased type.
        t.typeLc = stmt->isNull(4) ? t.type.toLower() : stmt->text(4);
        out.byTokenId.insert(tokenId, t);
    }
}

// Document columns are answered directly; a slot column with offset d maps the first token to its
// lex id L, takes the token at lex id L + d, and gives its type. An empty string comes back for
// any other column, or when the first token has no lex id, L + d is not in the document, or that
// token has no type.
QVariant fullRegexSortKey(const QString &column, const KwicParams &params, int64_t docId,
                          int64_t firstToken, const QString &fileName, const DocTokens &tokens)
{
    if (column == QLatin1String("doc_id"))
        return QVariant::fromValue<qlonglong>(docId);
    if (column == QLatin1String("doc_token_id"))
        return QVariant::fromValue<qlonglong>(firstToken);
    if (column == QLatin1String("doc_file_name"))
        return fileName;
    const auto offset = slotOffset(column);
    if (!offset)
        return QString();
    auto first = tokens.byTokenId.constFind(firstToken);
    if (first == tokens.byTokenId.constEnd() || !first->lexId)
        return QString();
    auto target = tokens.tokenIdByLexId.constFind(*first->lexId + *offset);
    if (target == tokens.tokenIdByLexId.constEnd())
        return QString();
    const DocToken &t = tokens.byTokenId.value(*target);
    if (!t.hasType)
        return QString();
    return params.search_with_case ? t.type : t.typeLc;
}

struct DocInfo
{
    QString fileName;
};

} // namespace

// Compiles the pattern, reads the file names of all documents, then walks the matches document by
// document: without a random set each document's matches are inserted at once; with one they are
// drawn into a reservoir and inserted after the walk. An invalid pattern only warns and stores
// nothing.
Status add_kwic_to_kwic_table_full_regex(const KwicRunContext &ctx, const KwicParams &params)
{
    auto pattern =
        FullRegexProcessor::compile_pattern(params.search_query, params.search_with_case);
    if (!pattern) {
        ctx.warning(pattern.error().text());
        return Status::success();
    }

    // Matches in a document missing from this map never become hits.
    QHash<int64_t, DocInfo> docs;
    {
        auto stmt = ctx.db.prepare(QStringLiteral("SELECT doc_id, doc_file_name FROM docs"));
        if (!stmt)
            return stmt.error();
        for (;;) {
            const auto step = stmt->step();
            if (step == Statement::Step::Done)
                break;
            if (step == Statement::Step::Error)
                return dbError(ctx.db);
            docs.insert(stmt->int64(0), DocInfo{stmt->text(1)});
        }
    }

    // The seven values are the four fixed ones (doc_id, corpus id, doc_token_id, hit size)
    // followed by the three sort keys.
    auto insert =
        ctx.db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
                           .arg(QString::fromLatin1(kKwicStage), get_col_names().join(',')));
    if (!insert)
        return insert.error();

    // Set when any match was dropped for its length; it triggers the warning at the end.
    bool skipped = false;
    // Whether a match becomes a hit: its document is known and it fits the
    // context. A random set is drawn among these only, so it is never short
    // while enough of them exist.
    auto shown = [&](const FullRegexMatch &m) {
        if (!docs.contains(m.doc_id))
            return false;
        // With span_size 5, a match over tokens 10..15 spans 6 tokens and is skipped.
        if (m.token_end - m.token_start + 1 > params.span_size) {
            skipped = true;
            return false;
        }
        return true;
    };
    // Holds the first failure inside insertMatches; the lambda returns false and this says why.
    Status insertStatus;
    // A cache of one document's tokens that is reloaded only when doc_id changes, so matches are
    // inserted grouped by document.
    DocTokens tokens;
    auto byPosition = [](const FullRegexMatch &a, const FullRegexMatch &b) {
        return std::tie(a.doc_id, a.token_start, a.token_end) <
               std::tie(b.doc_id, b.token_start, b.token_end);
    };
    // Inserts the matches of one document, sorted, as hits.
    auto insertMatches = [&](QVector<FullRegexMatch> matches) -> bool {
        // Sorts its own copy of the matches, so the caller's vector is left as it is.
        std::sort(matches.begin(), matches.end(), byPosition);
        for (const FullRegexMatch &m : qAsConst(matches)) {
            if (ctx.stopped()) {
                insertStatus = makeError(QString::fromLatin1(kKwicRunStopped));
                return false;
            }
            if (!shown(m))
                continue;
            auto doc = docs.constFind(m.doc_id);
            if (tokens.docId != m.doc_id) {
                Status s = loadDocTokens(ctx.db, m.doc_id, tokens);
                if (!s) {
                    insertStatus = s;
                    return false;
                }
            }
            const int64_t hitSize = m.token_end - m.token_start + 1;
            auto first = tokens.byTokenId.constFind(m.token_start);
            // -1 when the first token has no corpus row.
            const int64_t corpusId = first == tokens.byTokenId.constEnd() ? -1 : first->id;
            QVariantList values{QVariant::fromValue<qlonglong>(m.doc_id),
                                QVariant::fromValue<qlonglong>(corpusId),
                                QVariant::fromValue<qlonglong>(m.token_start),
                                QVariant::fromValue<qlonglong>(hitSize)};
            for (const QString &column : {params.sort_1, params.sort_2, params.sort_3})
                values << fullRegexSortKey(column, params, m.doc_id, m.token_start, doc->fileName,
                                           tokens);
            // Reset before each row's binds so the prepared insert can be reused.
            insert->reset();
            insert->bindAll(values);
            if (!insert->run()) {
                insertStatus = dbError(ctx.db);
                return false;
            }
        }
        return true;
    };

    if (Status begun = beginIfNeeded(ctx.db); !begun)
        return begun;
    // Only a positive set size draws; -1 and 0 both insert every match.
    const bool sampling = params.results_set > 0;
    ReservoirSampler sampler(params.results_set, params.random_seed);
    QVector<FullRegexMatch> sample;
    FullRegexRunOptions options;
    auto outcome = FullRegexProcessor::forEachDocMatches(
        ctx.db, *pattern, options, [&](int64_t, const QVector<FullRegexMatch> &matches) -> bool {
            if (!sampling)
                return insertMatches(matches);
            for (const FullRegexMatch &m : matches) {
                if (!shown(m))
                    continue;
                // A slot equal to the sample size appends the match, another non-negative slot
                // replaces that entry, and a negative slot drops the match.
                const int64_t slot = sampler.offer();
                if (slot == sample.size())
                    sample.push_back(m);
                else if (slot >= 0)
                    sample[int(slot)] = m;
            }
            return !ctx.stopped();
        });
    // An insert failure is checked before the walk's outcome; a stop in either form becomes the
    // plain stop error, anything else goes to stepError.
    if (!insertStatus) {
        commitStep(ctx);
        if (ctx.stopped() || isStopError(insertStatus.error()))
            return makeError(QString::fromLatin1(kKwicRunStopped));
        return stepError(ctx, QString::fromLatin1(kEntriesError), insertStatus.error());
    }
    // A walk that failed without a stop only warns; the rows inserted so far are committed and
    // kept.
    if (!outcome) {
        commitStep(ctx);
        if (ctx.stopped())
            return makeError(QString::fromLatin1(kKwicRunStopped));
        ctx.warning(outcome.error().text());
        return Status::success();
    }
    for (const QString &w : FullRegexProcessor::corpusOutcomeWarnings(*outcome))
        ctx.warning(w);
    // The reservoir holds matches in draw order; sorting by position brings each document's
    // matches together again.
    if (sampling) {
        std::sort(sample.begin(), sample.end(), byPosition);
        // Group by document so each document's tokens are read once.
        int begin = 0;
        while (begin < sample.size() && insertStatus.ok()) {
            int end = begin;
            while (end < sample.size() && sample[end].doc_id == sample[begin].doc_id)
                ++end;
            // The return value is not needed here: the loop condition stops on insertStatus.
            insertMatches(sample.mid(begin, end - begin));
            begin = end;
        }
        // A stop error after sampling is returned as it is, without the entries warning.
        if (!insertStatus) {
            commitStep(ctx);
            if (isStopError(insertStatus.error()))
                return insertStatus;
            return stepError(ctx, QString::fromLatin1(kEntriesError), insertStatus.error());
        }
    }
    if (skipped)
        ctx.warning(QStringLiteral(
            "Some Full Regex hits were skipped because they exceed the current context size."));
    commitStep(ctx);
    return Status::success();
}

// Blank text gives an empty list; "3, 17" gives {3, 17}, while "3,,4" fails on its empty piece.
Result<QVector<int64_t>> parseCollocateIds(const QString &text)
{
    QVector<int64_t> ids;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ids;
    for (const QString &piece : trimmed.split(QLatin1Char(','))) {
        bool ok = false;
        const QString digits = piece.trimmed();
        const qlonglong id = digits.toLongLong(&ok);
        // Checked on top of toLongLong so that signs are rejected and at most 18 digits fit an
        // int64_t without overflow.
        static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,18}$"));
        if (!ok || !decimal.match(digits).hasMatch())
            return makeError(QStringLiteral("The collocate ids are not a list of corpus ids."),
                             digits.left(40));
        ids << id;
    }
    return ids;
}

// Optionally shuffles and truncates the ids, stores them in a temp table under their order, copies
// the matching corpus rows into the stage with one INSERT ... SELECT, then drops the temp table
// and either commits or rolls back.
Status add_collocate_results_to_kwic_table(const KwicRunContext &ctx, const KwicParams &params,
                                           const QVector<int64_t> &givenIds)
{
    QVector<int64_t> ids = givenIds;
    // Draws only when a non-negative set size is smaller than the number of ids: 10 ids with
    // results_set 3 keep 3 ids in shuffled order, and 0 keeps none.
    if (params.results_set != -1 && params.results_set >= 0 && params.results_set < ids.size()) {
        auto engine = makeRandomEngine(params.random_seed);
        std::shuffle(ids.begin(), ids.end(), engine);
        ids.resize(params.results_set);
    }

    const QString table = QStringLiteral("tmp_kwic_collocate_ids");
    // Dropped first so that a table left behind by an earlier run cannot clash with this one.
    Status s = execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
    if (s)
        s = execSql(ctx.db, QStringLiteral("CREATE TEMP TABLE %1 (ord INTEGER PRIMARY KEY, id "
                                           "INTEGER NOT NULL)")
                                .arg(table));
    if (s) {
        // A corpus that stays busy ends the run with the busy message.
        if (Status begun = beginIfNeeded(ctx.db); !begun) {
            // The temp table is dropped even when the transaction could not begin.
            execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
            return begun;
        }
    }
    if (s) {
        auto insert =
            ctx.db.prepare(QStringLiteral("INSERT INTO temp.%1 (id) VALUES (?)").arg(table));
        if (!insert)
            s = insert.error();
        // ord is an INTEGER PRIMARY KEY filled in insertion order, so it records the given order
        // of the ids.
        for (int i = 0; s && i < ids.size(); ++i) {
            insert->reset();
            insert->bind(1, int64_t(ids.at(i)));
            if (!insert->run())
                s = dbError(ctx.db);
        }
    }
    if (s) {
        // Each hit is one token: doc_id, corpus id, doc_token_id and hit size 1.
        QStringList selects{QStringLiteral("R0.doc_id"), QStringLiteral("R0.id"),
                            QStringLiteral("R0.doc_token_id"), QStringLiteral("1")};
        for (const QString &column : {params.sort_1, params.sort_2, params.sort_3}) {
            const auto offset = slotOffset(column);
            // A slot with a non-zero offset reads its neighbour through slotKeyExpression; other
            // columns, and offset 0, take sortKeyExpression.
            selects << (offset && *offset != 0
                            ? slotKeyExpression(column, *offset, params.search_with_case)
                            : sortKeyExpression(column, params.search_with_case));
        }
        QStringList joins;
        // The join is added only when a sort key needs docs; being an inner join, it also drops
        // ids whose document is missing.
        if (sortKeysRequireDocs(params))
            joins << QStringLiteral("INNER JOIN docs AS D ON D.doc_id = R0.doc_id");
        s = execSql(ctx.db,
                    QStringLiteral("INSERT INTO %5 (%1) SELECT %2 FROM temp.%3 AS I CROSS JOIN "
                                   "corpus AS R0 ON R0.id = I.id %4 ORDER BY I.ord")
                        .arg(get_col_names().join(','), selects.join(QStringLiteral(", ")), table,
                             joins.join(QLatin1Char(' ')), QString::fromLatin1(kKwicStage)));
    }
    // Dropped on both the success and the failure path.
    execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
    if (!s) {
        // A failure rolls back the transaction begun above, so none of this fill's rows are kept.
        execSql(ctx.db, QStringLiteral("ROLLBACK"));
        return stepError(ctx, QString::fromLatin1(kEntriesError), s.error());
    }
    commitStep(ctx);
    return Status::success();
}

} // namespace kwic
} // namespace lexmera
