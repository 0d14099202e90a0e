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
#include "bench_figures.h"

#include "manager/library_archive.h"
#include "manager/library_entry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>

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

} // namespace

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
