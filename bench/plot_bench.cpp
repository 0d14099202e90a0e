// The "plot" subcommand: runs SearcherPlot on a corpus as the Plot tab does
// (grouped per document, measured with Juilland's D over 10 bins, written to
// `plots` and read back sorted) and prints documents, hits, seconds to the
// result record and peak memory as "name: value" lines. Terms take the
// "@share" markers of the kwic subcommand. The run rewrites the corpus's
// `plots` tables; --overlay runs a first search for TERM, then adds TERM2 as
// an overlay and reports that second run.
//
//   lexmera-bench plot DB TERM [--set N] [--overlay TERM2] [--full-regex]
#include "bench_figures.h"

#include "tools/plot/engine/searcher_plot.h"

#include <cstdio>
#include <tuple>

namespace lexmera::bench {

namespace {

struct PlotRun
{
    std::optional<PlotSearchResult> result;
    double seconds = 0;
};

PlotRun runOnce(const QString &db, const QString &term, const QString &set, bool overlay,
                bool fullRegex, const QString &color)
{
    PlotParams p;
    p.corpus_path = db;
    p.search_query = term;
    p.search_with_words = !fullRegex;
    p.search_with_regex = fullRegex;
    p.search_with_full_regex = fullRegex;
    p.results_set = set;
    p.overlay = overlay;
    p.color = color;
    SearcherPlot worker(p, {}, {}, {});
    PlotRun run;
    std::tie(run.result, run.seconds) = runAsTab(worker);
    return run;
}

} // namespace

int runPlot(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString set = takeBenchOption(args, "--set", "-1");
    const QString overlayTerm = takeBenchOption(args, "--overlay", QString());
    const bool fullRegex = args.removeAll("--full-regex") > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: lexmera-bench plot DB TERM [--set N] [--overlay TERM2] "
                             "[--full-regex]\n");
        return 2;
    }
    const QString db = args.at(0);
    const std::optional<QString> term = resolveBenchTerm(db, args.at(1));
    if (!term)
        return 1;
    std::printf("term: %s\n", term->toLocal8Bit().constData());
    PlotRun run = runOnce(db, *term, set, false, fullRegex, QStringLiteral("#3773ff"));
    if (!overlayTerm.isEmpty() && run.result) {
        const std::optional<QString> second = resolveBenchTerm(db, overlayTerm);
        if (!second)
            return 1;
        std::printf("first run seconds: %.4g\n", run.seconds);
        std::printf("overlay term: %s\n", second->toLocal8Bit().constData());
        run = runOnce(db, *second, set, true, fullRegex, QStringLiteral("#ff0000"));
    }
    if (!run.result)
        return 1;
    std::printf("documents: %lld\n", static_cast<long long>(run.result->rows.size()));
    std::printf("documents with hits: %lld\n", static_cast<long long>(run.result->files_with_hits));
    std::printf("hits: %lld\n", static_cast<long long>(run.result->freq));
    std::printf("seconds: %.4g\n", run.seconds);
    std::printf("peak memory MiB: %.4g\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
