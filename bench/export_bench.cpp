// The "export" subcommand: runs a KWIC search through the search worker, then
// the data-table export of the KWIC tab in its thread while this thread runs
// an event loop, and prints the hits, the export's seconds, the rows written,
// the archive's bytes, the longest stall of this (interface) thread during
// the export and peak memory (after the search and at the end). The archive
// goes to a temporary folder.
//
//   lexmera-bench export DB TERM [--context N] [--sort KEYS]
// KEYS: "none", "R1,R2,R3" (by value) or "freq:R1,R2,R3"; TERM as for "kwic".
#include "bench_figures.h"

#include "corpus/tables/data_table_export_job.h"
#include "tools/kwic/engine/kwic_table_export.h"
#include "tools/kwic/engine/searcher_kwic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace lexmera::bench {

int runExport(const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lexmera-bench export DB TERM [--context N] [--sort KEYS]\n");
        return 2;
    }
    KwicParams params;
    params.corpus_path = args.takeFirst();
    const QString rawTerm = args.takeFirst();
    params.search_with_words = true;
    params.span_size = 10;
    params.page_size = 100;
    QString sort = QStringLiteral("R1,R2,R3");
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--context") && !args.isEmpty())
            params.span_size = args.takeFirst().toInt();
        else if (a == QLatin1String("--sort") && !args.isEmpty())
            sort = args.takeFirst();
        else {
            std::fprintf(stderr, "unknown option: %s\n", a.toUtf8().constData());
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
    const auto term = resolveBenchTerm(params.corpus_path, rawTerm);
    if (!term) {
        std::fprintf(stderr, "cannot resolve the term %s\n", rawTerm.toUtf8().constData());
        return 1;
    }
    params.search_query = *term;

    SearcherKwic searcher;
    searcher.configure_start(params, {}, {});
    std::optional<KwicSearchResult> result;
    QStringList warnings;
    QObject::connect(&searcher, &SearcherKwic::signalResult,
                     [&](const KwicSearchResult &r) { result = r; });
    QObject::connect(&searcher, &SearcherKwic::signalWarning,
                     [&](const QString &w) { warnings << w; });
    searcher.run_start();
    if (!result) {
        std::fprintf(stderr, "%s\n", warnings.join(QLatin1Char('\n')).toUtf8().constData());
        return 1;
    }

    // What the search took, apart from the export.
    const double searchPeakMiB = peakMemoryMiB();

    QTemporaryDir dir;
    DataTableExportJob job;
    std::optional<DataTableExportOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&job, &DataTableExportJob::finished, [&](const DataTableExportOutcome &o) {
        outcome = o;
        loop.quit();
    });
    // The longest gap between two turns of this thread's event loop.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    const Stopwatch exportWatch;
    const Status started =
        job.start(kwic::kwicDataTableRequest(params.corpus_path, dir.filePath("KWIC_results.zip")));
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().text().toUtf8().constData());
        return 1;
    }
    sinceTick.start();
    ticker.start();
    loop.exec();
    const double seconds = exportWatch.seconds();
    if (!outcome || !outcome->ok) {
        std::fprintf(stderr, "%s\n", outcome ? outcome->error.toUtf8().constData() : "no end");
        return 1;
    }
    std::printf("term: %s\n", term->toUtf8().constData());
    std::printf("hits: %lld\n", static_cast<long long>(result->hit_count));
    std::printf("export seconds: %.3f\n", seconds);
    std::printf("rows written: %lld\n", static_cast<long long>(outcome->report.rows));
    std::printf("archive bytes: %lld\n", static_cast<long long>(outcome->report.archiveBytes));
    // The ticker's own interval is not a stall.
    std::printf("longest interface stall seconds: %.3f\n",
                std::max<qint64>(0, longestStall - 5'000'000) / 1e9);
    std::printf("peak memory after the search MiB: %.1f\n", searchPeakMiB);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    if (!outcome->warning.isEmpty())
        std::printf("warning: %s\n", outcome->warning.toUtf8().constData());
    return 0;
}

} // namespace lexmera::bench
