// What every lexmera-bench subcommand shares: the figures it prints, one per
// line as "name: value", and the process's peak memory.
#pragma once

#include "base/stopwatch.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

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

} // namespace lexmera::bench
