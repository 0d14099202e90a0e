// The "wordlist" subcommand: runs the frequency-list engine on a corpus with
// the Word tab's default settings (list type "type", Words on, Case off,
// sorted by frequency, minimums 1) or the options given, writing the same
// tables into the corpus that a run from the tab writes, and prints the
// rows, the corpus's total types and tokens, the seconds to the result record
// and peak memory. A term may name words by their share of the corpus's
// tokens as in the kwic subcommand ("@0.001:3*"). --grouped counts through
// the grouped statement instead of the lexicon and the counting pass.
//
//   lexmera-bench wordlist DB [TERM] [--list-type T] [--case] [--grouped]
#include "bench_figures.h"

#include "tools/word/engine/searcher_wordlist.h"

#include <cstdio>

namespace lexmera::bench {

int runWordList(const QStringList &argsIn)
{
    QStringList args = argsIn;
    WordListParams params;
    params.search_with_words = true;
    QString term;
    bool haveTerm = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--list-type") && !args.isEmpty()) {
            params.list_type = args.takeFirst();
        } else if (a == QLatin1String("--case")) {
            params.search_with_case = true;
        } else if (a == QLatin1String("--grouped")) {
            params.counting = WordListParams::Counting::GroupedStatement;
        } else if (params.corpus_path.isEmpty()) {
            params.corpus_path = a;
        } else if (!haveTerm) {
            term = a;
            haveTerm = true;
        } else {
            std::fprintf(stderr, "unexpected argument: %s\n", a.toLocal8Bit().constData());
            return 2;
        }
    }
    if (params.corpus_path.isEmpty()) {
        std::fprintf(stderr, "usage: lexmera-bench wordlist DB [TERM] [--list-type T] [--case] "
                             "[--grouped]\n");
        return 2;
    }
    if (!term.isEmpty()) {
        const std::optional<QString> resolved = resolveBenchTerm(params.corpus_path, term);
        if (!resolved) {
            std::fprintf(stderr, "the term could not be resolved: %s\n",
                         term.toLocal8Bit().constData());
            return 1;
        }
        params.search_query = *resolved;
    }
    takeRunCopies(params);

    SearcherWordList worker(params, ContextParams(), SQLParams());
    QStringList warnings;
    double toResult = -1;
    Stopwatch watch;
    QObject::connect(&worker, &SearcherWordList::signalWarning,
                     [&](const QString &w) { warnings << w; });
    QObject::connect(&worker, &SearcherWordList::signalResult,
                     [&](const WordListResult &) { toResult = watch.seconds(); });
    const std::optional<WordListResult> result = worker.start();
    const double total = watch.seconds();
    for (const QString &w : warnings)
        std::fprintf(stderr, "warning: %s\n", w.toLocal8Bit().constData());
    if (!result)
        return 1;
    std::printf("term: %s\n", params.search_query.toLocal8Bit().constData());
    std::printf("list type: %s\n", params.list_type.toLocal8Bit().constData());
    std::printf("rows: %lld\n", static_cast<long long>(result->type_count));
    std::printf("total types: %lld\n", static_cast<long long>(result->total_type_count));
    std::printf("total tokens: %lld\n", static_cast<long long>(result->total_token_count));
    std::printf("seconds to result: %.3f\n", toResult);
    std::printf("seconds to end of run: %.3f\n", total);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
