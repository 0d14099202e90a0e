// lexmera-bench library DIR: lists the corpus library below the per-user
// folder DIR (its "corpora" folder) as the library tree does, twice: the
// first listing may have to write the indexed flags, the second finds them
// right. With --beside-writer CORPUS it then lists the library once more
// while another process (this program again, "library --hold-exclusive
// CORPUS") holds CORPUS's exclusive lock through SQLite's C API (BEGIN
// EXCLUSIVE), as any program writing to it does, and prints that listing's
// seconds and how many corpora it listed as busy. lexmera-bench library-archive export|import
// LIBRARY ZIP: writes or reads the library folder LIBRARY as an archive; an import checks each
// corpus as the library page does, lists the members it refused, with their
// reasons, on the error output and then ends with status 1.
//
// lexmera-bench library-tree CORPUS [--corpora N] [--held K] [--loop-writer I]
// [--seconds S]: the corpus manager window, offscreen, showing a library of
// N copies of CORPUS (c000.db, c001.db...), the first K of them held busy by
// other programs for the whole run, and copy I written by another program
// that commits in a loop (holding the lock 15 ms, then free 5 ms), listed
// busy before the run. It scrolls to the end and selects the last row but
// one, then runs S seconds with the window shown and S seconds with it
// hidden, and prints for each the rebuilds of the tree, the CPU seconds of
// this process (and per minute), the busy corpora read again, and, shown,
// whether the scroll position and the selection were kept.
#include "bench_figures.h"
#include "loop_writer_process.h"

#include "manager/library_archive.h"
#include "manager/library_entry.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace lexmera::bench {

namespace {

void figure(const char *name, double value, const char *format = "%.3f")
{
    std::printf("%s: ", name);
    std::printf(format, value);
    std::printf("\n");
}

// The other process of --beside-writer: takes PATH's exclusive lock, says
// "ready" and holds the lock until its standard input ends; then rolls back,
// so the file stays as it was.
int holdExclusiveLock(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 5000) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("failed: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// The listings of the library of PREFS; false, with the error printed, when
// the catalogue does not load.
bool timeListing(const PreBuiltCorpusBuilderPreferences &prefs, double *seconds, int *entries,
                 int *busy)
{
    const Stopwatch clock;
    const auto listed = GetEntries(prefs).get_entries();
    *seconds = clock.seconds();
    if (!listed) {
        std::fprintf(stderr, "%s\n", listed.error().text().toLocal8Bit().constData());
        return false;
    }
    *entries = listed->size();
    *busy = 0;
    for (const LibraryEntry &entry : *listed)
        *busy += entry.busy.isEmpty() ? 0 : 1;
    return true;
}

// Lists the library of PREFS once while another process holds CORPUS's
// exclusive lock, and prints the figures; false on a failure (printed).
bool listBesideWriter(const PreBuiltCorpusBuilderPreferences &prefs, const QString &corpus)
{
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("library"), QStringLiteral("--hold-exclusive"), corpus});
    QByteArray said;
    while (!said.contains('\n') && writer.waitForReadyRead(30000))
        said += writer.readAllStandardOutput();
    if (!said.startsWith("ready")) {
        std::fprintf(stderr, "the writer did not take the lock of %s: %s\n",
                     corpus.toLocal8Bit().constData(), said.trimmed().constData());
        writer.kill();
        writer.waitForFinished();
        return false;
    }
    double seconds = 0.0;
    int entries = 0;
    int busy = 0;
    const bool listed = timeListing(prefs, &seconds, &entries, &busy);
    writer.closeWriteChannel();
    writer.waitForFinished(30000);
    if (!listed)
        return false;
    figure("entries (beside a writer)", entries, "%.0f");
    figure("busy entries (beside a writer)", busy, "%.0f");
    figure("listing seconds (beside a writer)", seconds);
    return true;
}

// CPU seconds (user and system) this process has used so far.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for MS milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The figures of one part of a library-tree run.
struct TreePhase
{
    int rebuilds = 0;
    double cpu = 0.0;
    quint64 reads = 0;
};

TreePhase measureTree(TreeWidgetCorpusLibrary *tree, int ms)
{
    int rebuilds = 0;
    const QMetaObject::Connection counting =
        QObject::connect(tree, &TreeWidgetLibrary::signalPopulated, [&] { ++rebuilds; });
    const double cpu = cpuSeconds();
    const quint64 reads = tree->busyCorpusReads();
    runFor(ms);
    QObject::disconnect(counting);
    return {rebuilds, cpuSeconds() - cpu, tree->busyCorpusReads() - reads};
}

void printPhase(const char *name, const TreePhase &phase, int seconds)
{
    std::printf("%s rebuilds: %d\n", name, phase.rebuilds);
    std::printf("%s CPU seconds: %.3f\n", name, phase.cpu);
    std::printf("%s CPU seconds per minute: %.3f\n", name, phase.cpu * 60.0 / seconds);
    std::printf("%s busy corpora read again: %llu\n", name,
                static_cast<unsigned long long>(phase.reads));
}

int busyRows(const TreeWidgetLibrary *tree)
{
    int busy = 0;
    for (const LibraryEntry &entry : tree->entries())
        busy += entry.busy.isEmpty() ? 0 : 1;
    return busy;
}

} // namespace

int runLibraryTree(int argc, char **argv)
{
    prepareOffscreenApplication(argc, argv);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(2);
    const int corpora =
        takeBenchOption(args, QStringLiteral("--corpora"), QStringLiteral("100")).toInt();
    const int held = takeBenchOption(args, QStringLiteral("--held"), QStringLiteral("0")).toInt();
    const int looped =
        takeBenchOption(args, QStringLiteral("--loop-writer"), QStringLiteral("-1")).toInt();
    const int seconds =
        takeBenchOption(args, QStringLiteral("--seconds"), QStringLiteral("30")).toInt();
    if (args.size() != 1 || corpora < 2 || held < 0 || held > corpora || looped >= corpora ||
        seconds < 1) {
        std::fprintf(stderr, "usage: lexmera-bench library-tree CORPUS [--corpora N] [--held K] "
                             "[--loop-writer I] [--seconds S]\n");
        return 2;
    }

    QTemporaryDir dir;
    WidgetCorpusManager manager(nullptr, throwAwayBaseNames(dir.path()));
    const QString user = manager.inbuilt_settings.userFolder();
    QDir().mkpath(user);
    QStringList paths;
    for (int i = 0; i < corpora; ++i) {
        paths << QStringLiteral("%1/c%2.db").arg(user).arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::copy(args[0], paths.last())) {
            std::fprintf(stderr, "%s could not be copied to %s\n",
                         args[0].toLocal8Bit().constData(), paths.last().toLocal8Bit().constData());
            return 1;
        }
    }
    // Each held corpus: one transaction that lasts the whole run.
    std::vector<std::unique_ptr<LoopWriterProcess>> writers;
    for (int i = 0; i < held; ++i) {
        writers.push_back(std::make_unique<LoopWriterProcess>());
        if (!writers.back()->start(paths[i], 86400000, 0)) {
            std::fprintf(stderr, "the holder of %s did not start\n",
                         paths[i].toLocal8Bit().constData());
            return 1;
        }
    }
    if (looped >= 0) {
        writers.push_back(std::make_unique<LoopWriterProcess>());
        if (!writers.back()->start(paths[looped], 15, 5)) {
            std::fprintf(stderr, "the loop writer did not start\n");
            return 1;
        }
    }

    manager.show();
    manager._ensure_library_tree_loaded();
    auto *page = qobject_cast<WidgetLibraryManager *>(manager.widgetPreBuiltCorpusBuilder);
    auto *tree = page ? qobject_cast<TreeWidgetCorpusLibrary *>(page->tree_widget) : nullptr;
    if (!tree) {
        std::fprintf(stderr, "the corpus manager has no corpus library tree\n");
        return 1;
    }
    // The corpus written in a loop is listed busy before the run begins.
    const QString loopedTreePath =
        looped >= 0 ? QStringLiteral("user/") + QFileInfo(paths[looped]).fileName() : QString();
    for (int tries = 0; looped >= 0 && tries < 200; ++tries) {
        QTreeWidgetItem *row = tree->rowForTreePath(loopedTreePath);
        if (row && !tree->entryOf(row).busy.isEmpty())
            break;
        tree->update_tree();
    }
    tree->expandAll();
    QTreeWidgetItem *chosen =
        tree->rowForTreePath(QStringLiteral("user/") + QFileInfo(paths[corpora - 2]).fileName());
    tree->setCurrentItem(chosen);
    tree->scrollToBottom();
    runFor(200);
    const int scroll = tree->verticalScrollBar()->value();
    std::printf("corpora: %d\n", corpora);
    std::printf("held busy: %d\n", held);
    std::printf("written in a loop: %d\n", looped >= 0 ? 1 : 0);
    std::printf("seconds shown and hidden: %d\n", seconds);
    std::printf("busy rows at the start: %d\n", busyRows(tree));
    std::fflush(stdout);

    const TreePhase shown = measureTree(tree, seconds * 1000);
    printPhase("shown", shown, seconds);
    const QTreeWidgetItem *current = tree->currentItem();
    std::printf("shown scroll position kept: %s (%d, then %d)\n",
                tree->verticalScrollBar()->value() == scroll ? "yes" : "no", scroll,
                tree->verticalScrollBar()->value());
    std::printf("shown selection kept: %s\n",
                current && current == chosen && chosen->isSelected() ? "yes" : "no");
    std::printf("busy rows at the end: %d\n", busyRows(tree));
    std::fflush(stdout);

    manager.hide();
    const TreePhase hidden = measureTree(tree, seconds * 1000);
    printPhase("hidden", hidden, seconds);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    for (const auto &writer : writers)
        writer->stop();
    return 0;
}

int runLibrary(const QStringList &args)
{
    if (args.size() == 2 && args[0] == QLatin1String("--hold-exclusive"))
        return holdExclusiveLock(args[1]);
    QStringList rest = args;
    const QString writerCorpus =
        takeBenchOption(rest, QStringLiteral("--beside-writer"), QString());
    if (rest.size() != 1) {
        std::fprintf(stderr, "library needs DIR (the per-user folder that holds corpora/) "
                             "[--beside-writer CORPUS]\n");
        return 2;
    }
    const PreBuiltCorpusBuilderPreferences prefs(QFileInfo(rest[0]).absoluteFilePath());
    int entries = 0;
    int busy = 0;
    double first = 0.0;
    double second = 0.0;
    for (double *seconds : {&first, &second}) {
        if (!timeListing(prefs, seconds, &entries, &busy))
            return 1;
    }
    figure("entries", entries, "%.0f");
    figure("listing seconds (first)", first);
    figure("listing seconds", second);
    if (!writerCorpus.isEmpty() &&
        !listBesideWriter(prefs, QFileInfo(writerCorpus).absoluteFilePath()))
        return 1;
    figure("peak memory MiB", peakMemoryMiB(), "%.1f");
    return 0;
}

int runLibraryArchive(const QStringList &args)
{
    if (args.size() != 3 ||
        (args[0] != QLatin1String("export") && args[0] != QLatin1String("import"))) {
        std::fprintf(stderr, "library-archive needs export|import LIBRARY ZIP\n");
        return 2;
    }
    const bool exporting = args[0] == QLatin1String("export");
    const Stopwatch clock;
    const auto done = exporting ? export_library_archive(args[1], args[2])
                                : import_library_archive(args[2], args[1]);
    const double seconds = clock.seconds();
    if (!done) {
        std::fprintf(stderr, "%s\n", done.error().text().toLocal8Bit().constData());
        return 1;
    }
    for (const RefusedMember &member : done->refused)
        std::fprintf(stderr, "refused %s: %s\n", member.name.toLocal8Bit().constData(),
                     member.reason.simplified().toLocal8Bit().constData());
    figure("files", done->files, "%.0f");
    figure("bytes", double(done->bytes), "%.0f");
    figure("archive bytes", double(QFileInfo(args[2]).size()), "%.0f");
    figure("seconds", seconds);
    figure("MB/s", seconds > 0 ? double(done->bytes) / 1e6 / seconds : 0.0, "%.1f");
    figure("peak memory MiB", peakMemoryMiB(), "%.1f");
    if (!exporting)
        figure("refused", done->refused.size(), "%.0f");
    return done->refused.isEmpty() ? 0 : 1;
}

} // namespace lexmera::bench
