// The "kwic" subcommand: runs a KWIC search through the search worker on a
// corpus and prints hits, the seconds to a complete sorted result, the
// seconds for the first page, a page deep in the result and the last page
// (all page fetches of the stored hits), and peak memory. A term may name
// words by their share of the corpus's tokens ("@0.05": the word nearest 5%;
// "@0.001:3": its first three letters; "@0.001:-2": its last two, for a
// wildcard word such as "*@0.001:-2") or copy a phrase from the text
// ("@phrase:7": seven tokens from the middle of the middle document), so
// bench/run needs no word list. With --after-whole-corpus a search that
// stores every token of the corpus ("+", unsorted) runs first, and the timed
// search then replaces that result. A search is timed to its hit count and to
// the delivery of its result (the first page); the end of its run, after its
// hits are stored and the last result dropped and its pages freed, is printed
// apart, with the time of freeing them. --sql-fill keeps the search from the
// in-memory fill, for comparison.
//
//   lexmera-bench kwic DB TERM [--sort KEYS] [--page-size N] [--regex] [--case]
//                  [--sql-fill] [--full-regex] [--set N] [--index] [--after-whole-corpus]
//                  [--verbose] [--explain]
// KEYS: "none", "R1,R2,R3" (by value) or "freq:R1,R2,R3".
#include "bench_figures.h"

#include "corpus/store/connection.h"
#include "corpus/tables/corpus_index_state.h"
#include "tools/kwic/engine/searcher_kwic.h"

#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace lexmera::bench {

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The word whose frequency is nearest SHARE of all tokens.
std::optional<QString> wordAtShare(SqliteDb &db, double share)
{
    auto total = db.scalar(QStringLiteral("SELECT SUM(freq) FROM lexicon"));
    if (!total || total->toLongLong() <= 0)
        return std::nullopt;
    auto word = db.scalar(QStringLiteral("SELECT type_lc FROM lexicon GROUP BY type_lc ORDER BY "
                                         "abs(SUM(freq) - ?) LIMIT 1"),
                          {double(total->toLongLong()) * share});
    if (!word || !word->isValid())
        return std::nullopt;
    return word->toString();
}

// N consecutive non-blank tokens (lower case) from the middle of the
// middle document, joined by spaces.
std::optional<QString> phraseFromText(SqliteDb &db, int n)
{
    auto doc = db.scalar(QStringLiteral("SELECT doc_id FROM docs ORDER BY doc_id LIMIT 1 OFFSET "
                                        "(SELECT COUNT(*) / 2 FROM docs)"));
    if (!doc || !doc->isValid())
        return std::nullopt;
    auto middle = db.scalar(
        QStringLiteral("SELECT MAX(doc_lex_token_id) / 2 FROM corpus WHERE doc_id = ?"), {*doc});
    if (!middle || !middle->isValid())
        return std::nullopt;
    auto stmt = db.prepare(QStringLiteral(
        "SELECT type_lc FROM corpus WHERE doc_id = ? AND doc_lex_token_id >= ? ORDER BY "
        "doc_lex_token_id LIMIT ?"));
    if (!stmt)
        return std::nullopt;
    stmt->bindAll({*doc, *middle, n});
    QStringList words;
    while (stmt->step() == Statement::Step::Row)
        words << stmt->text(0);
    if (words.size() != n)
        return std::nullopt;
    return words.join(QLatin1Char(' '));
}

// Replaces every "@share", "@share:n" or "@share:-n" of TERM by its word (or
// its first or last n letters), and "@phrase:n" by a phrase of the text.
std::optional<QString> resolveTerm(const QString &corpusPath, const QString &term)
{
    static const QRegularExpression marker(QStringLiteral("@([0-9.]+)(?::(-?[0-9]+))?"));
    static const QRegularExpression phrase(QStringLiteral("^@phrase:([0-9]+)$"));
    if (!term.contains(QLatin1Char('@')))
        return term;
    auto db = connect_with_busy_timeout(corpusPath);
    if (!db)
        return std::nullopt;
    const auto phraseMatch = phrase.match(term);
    if (phraseMatch.hasMatch())
        return phraseFromText(*db, phraseMatch.captured(1).toInt());
    QString out;
    int last = 0;
    auto it = marker.globalMatch(term);
    while (it.hasNext()) {
        const auto m = it.next();
        auto word = wordAtShare(*db, m.captured(1).toDouble());
        if (!word)
            return std::nullopt;
        out += term.mid(last, m.capturedStart() - last);
        const int letters = m.captured(2).toInt();
        out += m.captured(2).isEmpty() ? *word
               : letters < 0           ? word->right(-letters)
                                       : word->left(letters);
        last = m.capturedEnd();
    }
    return out + term.mid(last);
}

struct RunOutcome
{
    std::optional<KwicSearchResult> result;
    QStringList warnings;
    std::optional<double> countSeconds;   // from the start to the hit count
    double resultSeconds = 0;             // from the start to the result's delivery
    double endSeconds = 0;                // to the end of the run (the last result dropped)
    std::optional<double> freeingSeconds; // the pages of dropped results given back
};

// The warnings of a run that has a result, one "warning: " line each on
// standard error.
void printWarnings(const RunOutcome &outcome)
{
    for (const QString &w : outcome.warnings)
        std::fprintf(stderr, "warning: %s\n", w.toLocal8Bit().constData());
}

// Runs one entry of a worker on this thread and collects what it emits.
RunOutcome runWorker(SearcherKwic &worker, void (SearcherKwic::*entry)(), bool verbose = false)
{
    RunOutcome outcome;
    if (verbose) {
        Stopwatch *clock = new Stopwatch;
        QObject::connect(&worker, &SearcherKwic::signalTime, [](const QString &l, double s) {
            std::fprintf(stderr, "  %s %.4f\n", l.toUtf8().constData(), s);
        });
        QObject::connect(&worker, &SearcherKwic::signalStatus, [clock](const QString &t) {
            std::fprintf(stderr, "  [%.3f] %s\n", clock->seconds(), t.toUtf8().constData());
        });
        QObject::connect(&worker, &QObject::destroyed, [clock] { delete clock; });
    }
    const Stopwatch run;
    QObject::connect(&worker, &SearcherKwic::signalResult,
                     [&outcome, &run](const KwicSearchResult &r) {
                         outcome.result = r;
                         outcome.resultSeconds = run.seconds();
                     });
    QObject::connect(&worker, &SearcherKwic::signalWarning,
                     [&outcome](const QString &w) { outcome.warnings << w; });
    QObject::connect(&worker, &SearcherKwic::signalHitCount, [&outcome, &run](qint64) {
        if (!outcome.countSeconds)
            outcome.countSeconds = run.seconds();
    });
    QObject::connect(&worker, &SearcherKwic::signalTime, [&outcome](const QString &l, double s) {
        if (l == QLatin1String("Time taken (freeing dropped pages):"))
            outcome.freeingSeconds = s;
    });
    (worker.*entry)();
    outcome.endSeconds = run.seconds();
    return outcome;
}

} // namespace

std::optional<QString> resolveBenchTerm(const QString &corpusPath, const QString &term)
{
    return resolveTerm(corpusPath, term);
}

int runKwic(const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (args.size() < 2) {
        fail(QStringLiteral("usage: lexmera-bench kwic DB TERM [--sort KEYS] [--page-size N] "
                            "[--regex] [--full-regex] [--set N] [--index]"));
        return 2;
    }
    const QString path = args.takeFirst();
    const QString rawTerm = args.takeFirst();
    KwicParams params;
    params.corpus_path = path;
    params.search_with_words = true;
    params.span_size = 5;
    params.page_size = 100;
    QString sort = QStringLiteral("R1,R2,R3");
    bool index = false;
    bool verbose = false;
    bool afterWholeCorpus = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--sort") && !args.isEmpty())
            sort = args.takeFirst();
        else if (a == QLatin1String("--page-size") && !args.isEmpty())
            params.page_size = args.takeFirst().toInt();
        else if (a == QLatin1String("--set") && !args.isEmpty())
            params.results_set = args.takeFirst().toInt();
        else if (a == QLatin1String("--regex"))
            params.search_with_regex = true;
        else if (a == QLatin1String("--case"))
            params.search_with_case = true;
        else if (a == QLatin1String("--sql-fill"))
            params.memory_fill = false;
        else if (a == QLatin1String("--full-regex"))
            params.search_with_full_regex = true;
        else if (a == QLatin1String("--index"))
            index = true;
        else if (a == QLatin1String("--after-whole-corpus"))
            afterWholeCorpus = true;
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else if (a == QLatin1String("--explain"))
            params.debug_query_plan = true;
        else {
            fail(QStringLiteral("unknown option: ") + a);
            return 2;
        }
    }
    if (sort == QLatin1String("none")) {
        params.sort_option = QStringLiteral("No sort");
    } else {
        if (sort.startsWith(QLatin1String("freq:"))) {
            params.sort_style = QStringLiteral("freq");
            sort = sort.mid(5);
        }
        const QStringList keys = sort.split(QLatin1Char(','));
        params.sort_1 = keys.value(0);
        params.sort_2 = keys.value(1);
        params.sort_3 = keys.value(2);
    }
    if (index && !inspect_corpus_index_state(path)) {
        Stopwatch indexing;
        auto built = build_corpus_indexes(path);
        if (!built) {
            fail(built.error().text());
            return 1;
        }
        std::printf("index seconds: %.3f\n", indexing.seconds());
    }
    auto term = resolveTerm(path, rawTerm);
    if (!term) {
        fail(QStringLiteral("cannot resolve the term ") + rawTerm);
        return 1;
    }
    params.search_query = *term;

    if (afterWholeCorpus) {
        KwicParams whole = params;
        whole.search_query = QStringLiteral("+");
        whole.sort_option = QStringLiteral("No sort");
        whole.search_with_regex = false;
        whole.search_with_full_regex = false;
        whole.results_set = -1;
        Stopwatch wholeWatch;
        SearcherKwic wholeSearcher;
        wholeSearcher.configure_start(whole, {}, {});
        RunOutcome wholeRun = runWorker(wholeSearcher, &SearcherKwic::run_start);
        if (!wholeRun.result) {
            fail(wholeRun.warnings.join(QLatin1Char('\n')));
            return 1;
        }
        std::printf("whole-corpus result hits: %lld\n",
                    static_cast<long long>(wholeRun.result->hit_count));
        std::printf("whole-corpus result seconds: %.3f\n", wholeWatch.seconds());
        if (wholeRun.freeingSeconds)
            std::printf("whole-corpus result, freeing dropped pages seconds: %.3f\n",
                        *wholeRun.freeingSeconds);
    }

    SearcherKwic searcher;
    searcher.configure_start(params, {}, {});
    RunOutcome searched = runWorker(searcher, &SearcherKwic::run_start, verbose);
    const double searchSeconds = searched.resultSeconds;
    if (!searched.result) {
        fail(searched.warnings.join(QLatin1Char('\n')));
        return 1;
    }
    // A result whose hits could not be stored (a corpus kept busy) says so.
    printWarnings(searched);
    const int64_t hits = searched.result->hit_count;
    const int pageSize = params.page_size > 0 ? params.page_size : 100;

    auto fetch = [&](int64_t start) -> std::optional<double> {
        Stopwatch watch;
        SearcherKwic pager;
        pager.configure_fetch_page(params, int(start), pageSize);
        RunOutcome page = runWorker(pager, &SearcherKwic::run_fetch_page);
        printWarnings(page);
        if (!page.result)
            return std::nullopt;
        return watch.seconds();
    };
    std::optional<double> firstPage, deepPage, lastPage;
    if (!params.search_with_full_regex) {
        firstPage = fetch(1);
        deepPage = fetch(std::max<int64_t>(1, hits - pageSize - hits / 10));
        lastPage = fetch(hits > 0 ? (hits - 1) / pageSize * pageSize + 1 : 1);
    }

    std::printf("term: %s\n", term->toUtf8().constData());
    std::printf("hits: %lld\n", static_cast<long long>(hits));
    if (searched.countSeconds)
        std::printf("hit count seconds: %.3f\n", *searched.countSeconds);
    std::printf("search seconds (complete sorted result, first page): %.3f\n", searchSeconds);
    std::printf("run end seconds (hits stored, the last result dropped, its pages freed): %.3f\n",
                searched.endSeconds);
    if (searched.freeingSeconds)
        std::printf("freeing dropped pages seconds: %.3f\n", *searched.freeingSeconds);
    if (firstPage)
        std::printf("first page seconds: %.4f\n", *firstPage);
    if (deepPage)
        std::printf("deep page seconds: %.4f\n", *deepPage);
    if (lastPage)
        std::printf("last page seconds: %.4f\n", *lastPage);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    std::fflush(stdout);
    return 0;
}

} // namespace lexmera::bench
