// What every lexmera-bench subcommand shares: the figures it prints, one per
// line as "name: value", the process's peak memory, and the run of a tool's
// search worker as its tab runs it.
#pragma once

#include "base/get_base_names.h"
#include "base/stopwatch.h"
#include "search/worker_kit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace lexmera::bench {

// The standard figures of a build-like run.
struct BuildFigures
{
    int64_t documents = 0;
    int64_t tokens = 0;
    int64_t types = 0;
    double seconds = 0.0;
};

// Prints documents, tokens, types, build seconds, tokens per second and
// peak memory (MiB, from getrusage) to standard output.
void printFigures(const BuildFigures &figures);

// Peak resident memory of this process in MiB.
double peakMemoryMiB();

// What a benchmark's widget application needs before it is made, from its
// command line: the offscreen platform and the software Quick back end
// unless the environment names others, the web engine's sandbox off for
// root, and shared OpenGL contexts.
void prepareOffscreenApplication(int argc, char **argv);

// The folders of a program run that keeps everything in DIR: an empty
// resource tree and a per-user folder of its own (XDG_DATA_HOME there).
GetBaseNames throwAwayBaseNames(const QString &dir);

// Subcommands; ARGS excludes the program and subcommand names. Return the
// process exit code.
int runBuild(const QStringList &args);
int runBareInsert(const QStringList &args);
int runKwic(const QStringList &args);   // kwic_bench.cpp
int runTokens(const QStringList &args); // tokens_bench.cpp
// pane_bench.cpp; makes its own QApplication from the whole command line.
int runPane(int argc, char **argv);
// kwic_tab_bench.cpp; the real KWIC tab offscreen, with its own QApplication.
int runKwicTab(int argc, char **argv);
// kwic_bench.cpp: TERM with its "@share", "@share:n" and "@phrase:n" markers
// replaced by words of the corpus; nothing when one cannot be resolved.
std::optional<QString> resolveBenchTerm(const QString &corpusPath, const QString &term);

// The value after the option NAME in ARGS, both taken out of ARGS, or
// FALLBACK when NAME is absent or last.
QString takeBenchOption(QStringList &args, const QString &name, const QString &fallback);

// Runs WORKER (a list tool's search worker, made with the tab's records) as
// the tab's thread runs it: one start(), so one run whose busy message
// states all its waits for locks, those of the workers it runs inside
// included, in the tool's own name. Its warnings go to standard error as
// "warning: " lines, and a run that fails prints its seconds ("seconds: "),
// to be set against a busy message's wait. Gives start()'s record (none when
// the run failed) and the seconds it took.
template <class Worker> auto runAsTab(Worker &worker)
{
    QObject::connect(&worker, &SearchWorker::signalWarning, [](const QString &w) {
        std::fprintf(stderr, "warning: %s\n", w.toLocal8Bit().constData());
    });
    const Stopwatch clock;
    auto record = worker.start();
    const double seconds = clock.seconds();
    if (!record)
        std::printf("seconds: %.4g\n", seconds);
    return std::make_pair(std::move(record), seconds);
}

} // namespace lexmera::bench
