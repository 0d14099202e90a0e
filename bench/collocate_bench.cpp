// The "collocate" subcommand: run SearcherCollocate on a corpus (it writes
// the same tables as a run from the Collocate tab) and print the hits and
// window tokens that run counted, the collocates, the seconds for the
// windows, for the corpus frequencies and for the whole run, and peak
// memory, as "name: value" lines. Terms take the "@share" markers of the
// kwic subcommand.
//
//   lexmera-bench collocate DB TERM [--span L,R] [--list-type T]
//                 [--likelihood M] [--effect E] [--reference]
//
// --reference reads the window rows as the earlier code did (the "before"
// figures).
#include "bench_figures.h"

#include "tools/collocate/engine/searcher_collocate.h"

#include <cstdio>

namespace lexmera::bench {

int runCollocate(const QStringList &arguments)
{
    QStringList args = arguments;
    CollocateParams p;
    takeCollocateRunCopies(p);
    const QStringList spans = takeBenchOption(args, "--span", "5,5").split(',');
    p.list_type = takeBenchOption(args, "--list-type", p.list_type);
    p.likelihood_measure = takeBenchOption(args, "--likelihood", p.likelihood_measure);
    p.effect_size_measure = takeBenchOption(args, "--effect", p.effect_size_measure);
    p.reference_route = args.removeAll(QStringLiteral("--reference")) > 0;
    if (args.size() != 2 || spans.size() != 2) {
        std::fprintf(stderr, "usage: lexmera-bench collocate DB TERM [--span L,R] "
                             "[--list-type T] [--likelihood M] [--effect E] [--reference]\n");
        return 2;
    }
    p.span_left = spans.at(0).toInt();
    p.span_right = spans.at(1).toInt();
    const std::optional<QString> term = resolveBenchTerm(args.at(0), args.at(1));
    if (!term)
        return 1;
    p.corpus_path = args.at(0);
    p.search_query = *term;
    p.search_with_words = true;
    std::printf("term: %s\n", term->toLocal8Bit().constData());
    std::printf("route: %s\n", p.reference_route ? "rows through statement columns (before)"
                                                 : "rows through the row function");

    SearcherCollocate worker(p, {}, {});
    const auto [result, seconds] = runAsTab(worker);
    if (!result)
        return 1;

    const QMap<QString, double> &times = worker.builderTimes();
    const int64_t windowTokens = worker.windowTokenCount();
    const double spansAt = times.value("Time taken (getting collocate spans)");
    std::printf("hits: %lld\n", static_cast<long long>(worker.hitCount()));
    std::printf("window tokens: %lld\n", static_cast<long long>(windowTokens));
    std::printf("collocates: %lld\n", static_cast<long long>(result->type_count));
    std::printf("window seconds: %.4g\n",
                spansAt - times.value("Time taken (creating collocate tables)"));
    std::printf("corpus frequency seconds: %.4g\n",
                times.value("Time taken (getting corpus frequencies)") - spansAt);
    std::printf("seconds: %.4g\n", seconds);
    std::printf("peak memory MiB: %.4g\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
