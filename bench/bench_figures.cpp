// Printing of the benchmark figures and the peak-memory reading.
#include "bench_figures.h"

#include <sys/resource.h>

#include <cstdio>

namespace lexmera::bench {

QString takeBenchOption(QStringList &args, const QString &name, const QString &fallback)
{
    const int i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString value = args.at(i + 1);
    args.removeAt(i + 1);
    args.removeAt(i);
    return value;
}

double peakMemoryMiB()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void printFigures(const BuildFigures &f)
{
    std::printf("documents: %lld\n", static_cast<long long>(f.documents));
    std::printf("tokens: %lld\n", static_cast<long long>(f.tokens));
    std::printf("types: %lld\n", static_cast<long long>(f.types));
    std::printf("build seconds: %.3f\n", f.seconds);
    std::printf("tokens per second: %.0f\n", f.seconds > 0 ? double(f.tokens) / f.seconds : 0.0);
    std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
    std::fflush(stdout);
}

} // namespace lexmera::bench
