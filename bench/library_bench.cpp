// lexmera-bench library DIR: lists the corpus library below the per-user
// folder DIR (its "corpora" folder) as the library tree does, twice: the
// first listing may have to write the indexed flags, the second finds them
// right. lexmera-bench library-archive export|import LIBRARY ZIP: writes or
// reads the library folder LIBRARY as an archive; an import checks each
// corpus as the library page does, lists the members it refused, with their
// reasons, on the error output and then ends with status 1.
#include "bench_figures.h"

#include "manager/library_archive.h"
#include "manager/library_entry.h"

#include <QFileInfo>

#include <cstdio>

namespace lexmera::bench {

namespace {

void figure(const char *name, double value, const char *format = "%.3f")
{
    std::printf("%s: ", name);
    std::printf(format, value);
    std::printf("\n");
}

} // namespace

int runLibrary(const QStringList &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "library needs DIR (the per-user folder that holds corpora/)\n");
        return 2;
    }
    const PreBuiltCorpusBuilderPreferences prefs(QFileInfo(args[0]).absoluteFilePath());
    int entries = 0;
    double first = 0.0;
    double second = 0.0;
    for (double *seconds : {&first, &second}) {
        const Stopwatch clock;
        const auto listed = GetEntries(prefs).get_entries();
        *seconds = clock.seconds();
        if (!listed) {
            std::fprintf(stderr, "%s\n", listed.error().text().toLocal8Bit().constData());
            return 1;
        }
        entries = listed->size();
    }
    figure("entries", entries, "%.0f");
    figure("listing seconds (first)", first);
    figure("listing seconds", second);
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
