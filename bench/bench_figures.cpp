// Printing of the benchmark figures, the peak-memory reading and the folders
// of a throw-away run.
#include "bench_figures.h"

#include "widgets/web_engine_sandbox.h"

#include <QCoreApplication>
#include <QDir>

#include <sys/resource.h>

#include <cstdio>

namespace lexmera::bench {

// Looks up only the first NAME. Example: ["DB", "--size", "4", "T"] gives "4" and leaves ["DB",
// "T"]. When NAME is missing or is the last entry, ARGS is left as it was, so a trailing NAME
// stays in it.
QString takeBenchOption(QStringList &args, const QString &name, const QString &fallback)
{
    const int i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString value = args.at(i + 1);
    // The value is removed before the name, so that index i still points at the name when it is
    // removed.
    args.removeAt(i + 1);
    args.removeAt(i);
    return value;
}

double peakMemoryMiB()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // For example, a ru_maxrss of 524288 reads as 512.0 MiB.
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void printFigures(const BuildFigures &f)
{
    std::printf("documents: %lld\n", static_cast<long long>(f.documents));
    std::printf("tokens: %lld\n", static_cast<long long>(f.tokens));
    std::printf("types: %lld\n", static_cast<long long>(f.types));
    std::printf("build seconds: %.3f\n", f.seconds);
    // A run of zero seconds prints 0 rather than dividing by zero.
    std::printf("tokens per second: %.0f\n", f.seconds > 0 ? double(f.tokens) / f.seconds : 0.0);
    std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
    std::fflush(stdout);
}

void prepareOffscreenApplication(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    disableWebEngineSandboxForRoot(argc, argv);
    // Qt reads this attribute only when it is set before the application object is constructed, so
    // it must be called first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

GetBaseNames throwAwayBaseNames(const QString &dir)
{
    // Example for DIR "/tmp/r": resources in "/tmp/r/resources" (made here), XDG_DATA_HOME
    // "/tmp/r/data" and home "/tmp/r/data/home". The env function answers every other variable
    // with an empty string.
    GetBaseNames::Setup setup;
    QDir(dir).mkpath(QStringLiteral("resources"));
    setup.resourceRoot = QDir(dir).filePath(QStringLiteral("resources"));
    setup.os = OsKind::Linux;
    setup.developmentRun = true;
    const QString dataHome = QDir(dir).filePath(QStringLiteral("data"));
    setup.env = [dataHome](const QString &name) {
        return name == QLatin1String("XDG_DATA_HOME") ? dataHome : QString();
    };
    setup.homeDir = dataHome + QStringLiteral("/home");
    return GetBaseNames(setup);
}

} // namespace lexmera::bench
