// The "cluster" and "ngram" subcommands: run SearcherCluster or SearcherNgram
// on a corpus as the tab does (one run) and print rows, tokens, seconds and
// peak memory as "name: value" lines (for n-grams the cache build's part of
// the run, and with --view the result view's display filter, its first page
// and a page turn). Terms take the "@share" markers of the kwic subcommand.
//
//   lexmera-bench cluster DB TERM [--size N] [--position left|right|leftright]
//                 [--list-type T] [--reference] [--from-wildcard]
//   lexmera-bench ngram DB [TERM] [--size N] [--open-slots K] [--list-type T]
//                 [--rebuild] [--true-ngrams] [--view] [--reference] [--floor]
//
// --rebuild makes the stored cache of the size stale before the run, so that
// the run builds it; --reference runs the earlier grouped statements (the
// "before" figures); --from-wildcard reads the hits of a term that begins with
// "+" from that first position, as the earlier hit statement did (its
// "before" figures); --floor prints, instead of a run, what SQLite alone
// takes to write the tables that the last run of that size wrote.
#include "bench_figures.h"

#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "tools/cluster/engine/searcher_cluster.h"
#include "tools/ngram/engine/create_ngram_list.h"
#include "tools/ngram/engine/ngram_view.h"
#include "tools/ngram/engine/searcher_ngram.h"

#include <algorithm>
#include <cstdio>

namespace lexmera::bench {

namespace {

void print(const char *name, double value)
{
    std::printf("%s: %.4g\n", name, value);
}

void printInt(const char *name, int64_t value)
{
    std::printf("%s: %lld\n", name, static_cast<long long>(value));
}

bool flag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

// What SQLite alone takes to write the rows the run wrote: the cache rows
// and the statistics rows copied through the record builder into a scratch
// table of the same file, in one transaction each, and the per-slot indexes
// on the copy (the table is dropped afterwards). The floor under the cache
// build and the statistics write that no way of counting can go below.
void printWriteFloor(const QString &path, int size)
{
    auto db = SqliteDb::open(path);
    if (!db.ok())
        return;
    const auto copy = [&](const QString &table, bool indexes) {
        const QString scratch = QStringLiteral("lexmera_bench_floor");
        db->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(scratch));
        db->exec(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2 WHERE 0").arg(scratch, table));
        // A WHERE clause keeps SQLite from copying the records unchanged.
        const Stopwatch clock;
        db->exec(QStringLiteral("BEGIN; INSERT INTO %1 SELECT * FROM %2 WHERE rowid > 0; COMMIT")
                     .arg(scratch, table));
        const double written = clock.seconds();
        double indexed = 0;
        if (indexes) {
            const Stopwatch indexClock;
            db->exec(QStringLiteral("PRAGMA threads = 4"));
            for (int x = 0; x < size; ++x)
                db->exec(
                    QStringLiteral("CREATE INDEX %1_%2 ON %1 (S%2_type_id)").arg(scratch).arg(x));
            indexed = indexClock.seconds();
        }
        db->exec(QStringLiteral("DROP TABLE %1").arg(scratch));
        return std::make_pair(written, indexed);
    };
    const auto cache = copy(QStringLiteral("ngram_%1").arg(size), true);
    print("floor: SQLite writing the cache rows seconds", cache.first);
    print("floor: SQLite building the per-slot indexes seconds", cache.second);
    print("floor: SQLite writing the statistics rows seconds",
          copy(QStringLiteral("ngram_%1_stats").arg(size), false).first);
}

} // namespace

int runCluster(const QStringList &arguments)
{
    QStringList args = arguments;
    const int size = takeBenchOption(args, "--size", "3").toInt();
    const QString position = takeBenchOption(args, "--position", "left");
    const QString listType = takeBenchOption(args, "--list-type", "type");
    const bool reference = flag(args, "--reference");
    const bool fromWildcard = flag(args, "--from-wildcard");
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: lexmera-bench cluster DB TERM [--size N] [--position P] "
                             "[--list-type T] [--reference] [--from-wildcard]\n");
        return 2;
    }
    const std::optional<QString> term = resolveBenchTerm(args.at(0), args.at(1));
    if (!term)
        return 1;
    ClusterParams p;
    p.corpus_path = args.at(0);
    p.search_query = *term;
    p.search_with_words = true;
    p.size = size;
    p.position = position;
    p.list_type = listType;
    p.reference_route = reference;
    p.hits_from_leading_wildcard = fromWildcard;
    std::printf("term: %s\n", term->toLocal8Bit().constData());
    std::printf("route: %s%s\n", reference ? "grouped statements (before)" : "in memory",
                fromWildcard ? ", hits read from a first \"+\" (before)" : "");
    SearcherCluster worker(p, {}, {});
    const auto [result, seconds] = runAsTab(worker);
    if (!result)
        return 1;
    printInt("rows", result->type_count);
    printInt("tokens", result->token_count);
    print("seconds", seconds);
    print("peak memory MiB", peakMemoryMiB());
    return 0;
}

int runNgram(const QStringList &arguments)
{
    QStringList args = arguments;
    NgramParams np;
    np.ngram_size = takeBenchOption(args, "--size", "2").toInt();
    np.list_type = takeBenchOption(args, "--list-type", "type");
    NgramSearchParams p;
    p.open_slots = takeBenchOption(args, "--open-slots", "0").toInt();
    const bool rebuild = flag(args, "--rebuild");
    np.only_true_ngrams = flag(args, "--true-ngrams");
    const bool view = flag(args, "--view");
    np.reference_route = flag(args, "--reference");
    const bool floor = flag(args, "--floor");
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: lexmera-bench ngram DB [TERM] [--size N] [--open-slots K] "
                             "[--list-type T] [--rebuild] [--true-ngrams] [--view] "
                             "[--reference] [--floor]\n");
        return 2;
    }
    np.corpus_path = p.corpus_path = args.at(0);
    if (args.size() == 2) {
        const std::optional<QString> term = resolveBenchTerm(args.at(0), args.at(1));
        if (!term)
            return 1;
        p.search_query = *term;
        std::printf("term: %s\n", term->toLocal8Bit().constData());
    }
    p.search_with_words = true;
    if (floor) {
        printWriteFloor(np.corpus_path, np.ngram_size);
        return 0;
    }

    if (rebuild) {
        // The cache's key row is written last: without it the run rebuilds
        // the cache, as after a build that broke off. This waits for a busy
        // corpus as any connection of the program does, before the run.
        auto db = connect_with_busy_timeout(np.corpus_path);
        const Status stale = db ? db->exec(QStringLiteral("DROP TABLE IF EXISTS %1")
                                               .arg(ngramTable(np.ngram_size, "_info")))
                                : Status(db.error());
        if (!stale) {
            std::fprintf(stderr, "the cache could not be made stale: %s\n",
                         stale.error().text().toLocal8Bit().constData());
            return 1;
        }
    }

    SearcherNgram worker(np, p);
    const auto [result, seconds] = runAsTab(worker);
    if (!result)
        return 1;
    const std::optional<double> buildSeconds = worker.cacheBuildSeconds();
    std::printf("cache: %s\n", buildSeconds ? "built" : "reused");
    print("cache build seconds", buildSeconds.value_or(0.0));
    print("search seconds", seconds - buildSeconds.value_or(0.0));
    printInt("rows", result->search_type_count);
    printInt("tokens", result->search_token_count);
    printInt("corpus n-grams", result->corpus_token_count);
    printInt("corpus n-gram types", result->corpus_type_count);
    print("seconds", seconds);
    if (view) {
        // The view's defaults: punctuation hidden, pages of 100 rows, the
        // measure columns of the run's open slots.
        constexpr int kPage = 100;
        const int pairs = p.open_slots > 0 ? std::max(0, np.ngram_size - 2) : 0;
        const Stopwatch filterClock;
        const ngram::KeptRows kept = ngram::filterRows(result->rows, DisplayFilters());
        const std::vector<ngram::PageRow> first =
            ngram::pageRows(*result, kept.rows, 0, kPage, pairs, 3, 1000000);
        print("view filter and first page seconds", filterClock.seconds());
        const int middle = int(kept.rows.size()) / 2 / kPage * kPage;
        const Stopwatch turnClock;
        const std::vector<ngram::PageRow> turned =
            ngram::pageRows(*result, kept.rows, middle, middle + kPage, pairs, 3, 1000000);
        print("view page turn seconds", turnClock.seconds());
        printInt("view kept rows", int64_t(kept.rows.size()));
        printInt("view page rows", int64_t(first.size() + turned.size()));
    }
    print("peak memory MiB", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
