// The "keyword" subcommand: one keyword run of TARGET against REF with the
// tool's default settings, run as the tab runs it (one run, which builds
// both source lists inside it and writes the tables a run from the tab
// writes), printing the rows, the seconds of each source list, of the
// keyness step and of the whole run, and peak memory as "name: value" lines.
// TERM takes the "@share" markers of the kwic subcommand.
//
//   lexmera-bench keyword TARGET REF [TERM] [--source word|cluster|ngram|collocate]
//                 [--list-type T]
#include "bench_figures.h"

#include "tools/keyword/engine/searcher_keyword_list.h"

#include <QHash>

#include <cstdio>

namespace lexmera::bench {

int runKeyword(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString source = takeBenchOption(args, "--source", "word");
    const QString listType = takeBenchOption(args, "--list-type", "type");
    const QHash<QString, QString> sources = {
        {"word", "Word"}, {"cluster", "Cluster"}, {"ngram", "N-Gram"}, {"collocate", "Collocate"}};
    if (args.size() < 2 || args.size() > 3 || !sources.contains(source)) {
        std::fprintf(stderr, "usage: lexmera-bench keyword TARGET REF [TERM] "
                             "[--source word|cluster|ngram|collocate] [--list-type T]\n");
        return 2;
    }
    // The tab's defaults, then the corpora, source and list type asked for.
    KeywordListParams keyword;
    KeywordSearchParams params;
    takeKeywordSettings(keyword, params);
    keyword.tar_corpus_path = args.at(0);
    keyword.ref_corpus_path = args.at(1);
    keyword.source = sources.value(source);
    keyword.list_type = listType;
    params.search_with_words = true;
    if (args.size() == 3) {
        const std::optional<QString> term = resolveBenchTerm(args.at(0), args.at(2));
        if (!term)
            return 1;
        params.search_query = *term;
        std::printf("term: %s\n", term->toLocal8Bit().constData());
    }

    SearcherKeywordList worker(keyword, params, {}, {});
    // The keyness step reports its time first; the run's own time comes last.
    QList<double> times;
    QObject::connect(&worker, &SearchWorker::signalTime,
                     [&](const QString &, double seconds) { times << seconds; });
    const auto [result, seconds] = runAsTab(worker);
    if (!result)
        return 1;
    std::printf("rows: %lld\n", static_cast<long long>(result->hit_type_count));
    std::printf("target source seconds: %.4g\n", worker.sourceSeconds(QStringLiteral("target")));
    std::printf("reference source seconds: %.4g\n",
                worker.sourceSeconds(QStringLiteral("reference")));
    std::printf("keyness seconds: %.4g\n", times.size() > 1 ? times.first() : 0.0);
    std::printf("seconds: %.4g\n", seconds);
    std::printf("peak memory MiB: %.4g\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
