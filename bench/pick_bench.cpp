// The "pick" subcommand: the real main window, offscreen, picks two corpora as
// target and reference again and again, swapping them at each pick, as a
// user does in the corpus library; first alone, then beside two other
// programs that write to the two corpora all the time (each commits in a
// loop, holding its corpus's lock HOLD_MS and leaving it free GAP_MS: the
// tests' commit-loop writer). Prints, as "name: value" lines, the seconds of
// a pick alone and beside the writers (mean, median, longest), the waits for
// a lock begun per pick, and the picks that did not reach the Word and
// Keyword tabs (with the first warning). Then, beside the same writers, the
// read of the library's Info on the first corpus (the "Corpus Details"
// dialog's), as many times, each at another moment of the writer's period:
// the tries, how many said that the corpus was busy, and the seconds of a
// read (median, longest). The corpora are copied into a temporary folder
// first: the writers add a table to what they write.
//   lexmera-bench pick TARGET REF [--picks N] [--hold MS] [--gap MS]
#include "bench_figures.h"
#include "loop_writer_process.h"

#include "app/main_window.h"
#include "base/get_base_names.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "manager/corpus_details.h"
#include "tools/keyword/ui/keywordlist.h"
#include "tools/word/ui/wordlist.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace lexmera::bench {

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

struct PickFigures
{
    std::vector<double> seconds;
    std::vector<quint64> waits;
    int missed = 0;
    QString firstWarning;
};

// The picks of a run: PICKS times "tar_ref" of the two corpora, swapped at
// every pick.
PickFigures pick(MainWindow &window, const QString &first, const QString &second, int picks)
{
    auto *word = qobject_cast<Wordlist *>(window.tools.value(QStringLiteral("Word")));
    auto *keyword = qobject_cast<Keywordlist *>(window.tools.value(QStringLiteral("Keyword")));
    PickFigures figures;
    QStringList warnings;
    const auto heard = [&](const QString &message) { warnings << message; };
    QObject::connect(word->warningQueue(), &WarningQueue::warningShown, heard);
    QObject::connect(keyword->warningQueue(), &WarningQueue::warningShown, heard);
    for (int i = 0; i < picks; ++i) {
        const QString target = i % 2 == 0 ? second : first;
        const QString reference = i % 2 == 0 ? first : second;
        const quint64 waitsBefore = busyWaitsBegun();
        const Stopwatch clock;
        window.update_corpus_roles(QStringLiteral("tar_ref"), target, reference);
        figures.seconds.push_back(clock.seconds());
        figures.waits.push_back(busyWaitsBegun() - waitsBefore);
        const QStringList pending =
            word->warningQueue()->pending() + keyword->warningQueue()->pending();
        const bool reached =
            window.tar_corpus_path == target && window.ref_corpus_path == reference &&
            word->corpus_format.value_or(QString()) == QLatin1String("raw_files") &&
            keyword->tar_corpus_format == QLatin1String("raw_files") &&
            keyword->ref_corpus_format == QLatin1String("raw_files");
        if (!reached || !pending.isEmpty() || !warnings.isEmpty()) {
            ++figures.missed;
            if (figures.firstWarning.isEmpty())
                figures.firstWarning = (warnings + pending).value(0, QStringLiteral("none"));
        }
        warnings.clear();
    }
    return figures;
}

double mean(const std::vector<double> &values)
{
    return values.empty() ? 0.0
                          : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print(const char *name, const PickFigures &figures)
{
    std::printf("%s pick seconds mean: %.4f\n", name, mean(figures.seconds));
    std::printf("%s pick seconds median: %.4f\n", name, median(figures.seconds));
    std::printf("%s pick seconds longest: %.4f\n", name,
                figures.seconds.empty()
                    ? 0.0
                    : *std::max_element(figures.seconds.begin(), figures.seconds.end()));
    const quint64 waits = std::accumulate(figures.waits.begin(), figures.waits.end(), quint64(0));
    std::printf("%s waits begun per pick: %.1f\n", name,
                figures.waits.empty() ? 0.0 : double(waits) / figures.waits.size());
    std::printf("%s picks that missed a tab: %d\n", name, figures.missed);
    if (figures.missed > 0)
        std::printf("%s first warning: %s\n", name,
                    figures.firstWarning.simplified().toLocal8Bit().constData());
}

// TRIES reads of CORPUS's details as Info reads them, each after a pause
// of 0 to 20 ms at random, so that the tries fall at every moment of a
// writer's period.
void info(const QString &corpus, int tries)
{
    std::minstd_rand generator(20261217);
    std::uniform_int_distribution<int> pause(0, 20000);
    std::vector<double> seconds;
    int busy = 0;
    QString firstBusy;
    for (int i = 0; i < tries; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(generator)));
        const Stopwatch clock;
        const auto rows = read_corpus_details(corpus);
        seconds.push_back(clock.seconds());
        if (!rows) {
            ++busy;
            if (firstBusy.isEmpty())
                firstBusy = rows.error().message;
        }
    }
    std::printf("info beside a writer tries: %d\n", tries);
    std::printf("info beside a writer busy answers: %d\n", busy);
    std::printf("info beside a writer seconds median: %.4f\n", median(seconds));
    std::printf("info beside a writer seconds longest: %.4f\n",
                *std::max_element(seconds.begin(), seconds.end()));
    if (busy > 0)
        std::printf("info beside a writer first busy answer: %s\n",
                    firstBusy.simplified().toLocal8Bit().constData());
}

} // namespace

int runPick(int argc, char **argv)
{
    qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
    prepareOffscreenApplication(argc, argv);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(2);
    const int picks =
        takeBenchOption(args, QStringLiteral("--picks"), QStringLiteral("40")).toInt();
    const int holdMs =
        takeBenchOption(args, QStringLiteral("--hold"), QStringLiteral("15")).toInt();
    const int gapMs = takeBenchOption(args, QStringLiteral("--gap"), QStringLiteral("5")).toInt();
    if (args.size() != 2 || picks < 1) {
        fail(QStringLiteral("usage: lexmera-bench pick TARGET REF [--picks N] [--hold MS] "
                            "[--gap MS]"));
        return 2;
    }
    QTemporaryDir dir;
    const QString corpora = dir.filePath(QStringLiteral("corpora"));
    QDir().mkpath(corpora);
    QStringList copies;
    for (const QString &corpus : args) {
        const QString copy = corpora + QLatin1Char('/') + QStringLiteral("%1-").arg(copies.size()) +
                             QFileInfo(corpus).fileName();
        if (!QFile::copy(corpus, copy)) {
            fail(QStringLiteral("%1 could not be copied to %2").arg(corpus, copy));
            return 1;
        }
        copies << copy;
    }

    Global::General().set(QStringLiteral("confirmClose"), false);
    auto window = std::make_unique<MainWindow>(&app, throwAwayBaseNames(dir.path()));
    window->resize(1280, 800);
    window->show();
    if (!window->showPostViewActions()) {
        fail(QStringLiteral("The main window's tools were not made."));
        return 1;
    }
    app.processEvents();

    std::printf("picks: %d\n", picks);
    std::printf("writer hold ms: %d\n", holdMs);
    std::printf("writer gap ms: %d\n", gapMs);
    print("alone", pick(*window, copies.at(0), copies.at(1), picks));
    std::fflush(stdout);

    LoopWriterProcess first;
    LoopWriterProcess second;
    if (!first.start(copies.at(0), holdMs, gapMs) || !second.start(copies.at(1), holdMs, gapMs)) {
        fail(QStringLiteral("The writers did not start."));
        return 1;
    }
    print("beside writers", pick(*window, copies.at(0), copies.at(1), picks));
    std::fflush(stdout);
    info(copies.at(0), picks);
    const int committedFirst = first.stop();
    const int committedSecond = second.stop();
    std::printf("writer commits: %d %d\n", committedFirst, committedSecond);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    window.reset();
    return committedFirst > 0 && committedSecond > 0 ? 0 : 1;
}

} // namespace lexmera::bench
