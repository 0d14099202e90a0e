// lexmera-bench: benchmark driver. The first argument names the subcommand;
// each subcommand lives in a file of its own and prints its figures as
// "name: value" lines.
#include "bench_figures.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace lexmera::bench {
// library_bench.cpp
int runLibrary(const QStringList &args);
// Reached from the "library-archive" subcommand in main, with only the arguments that follow the
// subcommand's name.
int runLibraryArchive(const QStringList &args);
// delete_bench.cpp
int runDelete(const QStringList &args);
// download_bench.cpp
int runDownload(const QStringList &args);
// Reached from the "lines" subcommand in main, with only the arguments that follow the
// subcommand's name.
int runLines(const QStringList &args);
// wordlist_bench.cpp
int runWordList(const QStringList &args);
// cluster_bench.cpp
int runCluster(const QStringList &args);
// Reached from the "ngram" subcommand in main, with only the arguments that follow the
// subcommand's name.
int runNgram(const QStringList &args);
// collocate_bench.cpp
int runCollocate(const QStringList &args);
// keyword_bench.cpp
int runKeyword(const QStringList &args);
// export_bench.cpp
int runExport(const QStringList &args);
// plot_bench.cpp
int runPlot(const QStringList &args);
// convert_bench.cpp
int runConvert(const QStringList &args);
} // namespace lexmera::bench

namespace {

// Prints the forms of every subcommand to standard error and returns 2, the exit status main hands
// back when no subcommand is given or its name is unknown.
int usage()
{
    // The adjacent literals join into one string, so a single fprintf writes the whole text, one
    // subcommand form per line after the first "usage:" line.
    std::fprintf(
        stderr, "usage: lexmera-bench build OUT.db PATH... [--indexer simple|pos_headword|tagged]"
                " [--full-text] [--pattern P] [--threads N] [--batch N]"
                " [--index | --index-after | --index-type-id-by-indexer]\n"
                "       lexmera-bench bare-insert OUT.db FROM.db\n"
                "       lexmera-bench kwic DB TERM [--sort KEYS] [--page-size N]\n"
                "       lexmera-bench pane DB [--build TEXTS_DIR]\n"
                "       lexmera-bench kwic-tab DB TERM [--sort KEYS] [--page-size N]\n"
                "       lexmera-bench wordcloud [--words N] [--layout L] [--mask FILE] [--seed S]\n"
                "       lexmera-bench colormap-strips DIR\n"
                "       lexmera-bench tokens FILE [--model M]\n"
                "       lexmera-bench library DIR [--beside-writer CORPUS]\n"
                "       lexmera-bench library-archive export|import LIBRARY ZIP\n"
                "       lexmera-bench delete CORPUS [--files N[,N...]] [--runs R]\n"
                "       lexmera-bench download BYTES [--ftp]\n"
                "       lexmera-bench lines BYTES\n"
                "       lexmera-bench cluster DB TERM [--size N] [--position left|right|leftright]"
                " [--list-type T]\n"
                "       lexmera-bench ngram DB [TERM] [--size N] [--open-slots K] [--list-type T]"
                " [--rebuild]\n"
                "       lexmera-bench collocate DB TERM [--span L,R] [--list-type T]"
                " [--likelihood M] [--effect E]\n"
                "       lexmera-bench keyword TARGET REF [TERM]"
                " [--source word|cluster|ngram|collocate] [--list-type T]\n"
                "       lexmera-bench export DB TERM [--context N] [--sort KEYS]\n"
                "       lexmera-bench plot DB TERM [--set N] [--overlay TERM2] [--full-regex]\n"
                "       lexmera-bench fileview DB DOC_ID TERM [--full-regex]\n"
                "       lexmera-bench convert [ATTRIBUTES] [CHAPTER_MIB]\n"
                "       lexmera-bench pick TARGET REF [--picks N] [--hold MS] [--gap MS]\n"
                "       lexmera-bench library-tree CORPUS [--corpora N] [--held K]"
                " [--loop-writer I] [--seconds S]\n");
    // Same status as the usage errors of runKwic and runKeyword, so a script can tell a bad
    // command line (2) from a failed run (1).
    return 2;
}

} // namespace

namespace lexmera::bench {
// wordcloud_bench.cpp; makes its own QGuiApplication (SVG masks).
int runWordcloud(int argc, char **argv);
// fileview_bench.cpp; the File View tab offscreen, with its own QApplication.
int runFileView(int argc, char **argv);
// pick_bench.cpp; the main window offscreen, with its own QApplication.
int runPick(int argc, char **argv);
// library_bench.cpp; the corpus manager offscreen, with its own QApplication.
int runLibraryTree(int argc, char **argv);
} // namespace lexmera::bench

// Subcommands that build their own application object are matched on raw argv before any Qt
// application exists; the rest share the one QCoreApplication made below.
int main(int argc, char **argv)
{
    // Both names go to runWordcloud with argv untouched, so it must skip the program name and the
    // subcommand itself to reach its own arguments.
    if (argc > 1 &&
        (std::strcmp(argv[1], "wordcloud") == 0 || std::strcmp(argv[1], "colormap-strips") == 0))
        return lexmera::bench::runWordcloud(argc, argv);
    // The corpus pane needs a widget application of its own.
    if (argc > 1 && std::strcmp(argv[1], "pane") == 0)
        return lexmera::bench::runPane(argc, argv);
    // runKwicTab gets the full argv and drops the program name and "kwic-tab" with
    // arguments().mid(2); for "lexmera-bench kwic-tab c.db @0.05" it sees ["c.db", "@0.05"].
    if (argc > 1 && std::strcmp(argv[1], "kwic-tab") == 0)
        return lexmera::bench::runKwicTab(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "fileview") == 0)
        return lexmera::bench::runFileView(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "pick") == 0)
        return lexmera::bench::runPick(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "library-tree") == 0)
        return lexmera::bench::runLibraryTree(argc, argv);
    // Created only after every subcommand that needs a widget or GUI application has already
    // returned, since a process holds a single Qt application object.
    QCoreApplication app(argc, argv);
    // Dropping the program name leaves the subcommand first; with no further argument the list is
    // empty and usage is printed.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // Taking the name off means each run function receives only its own arguments: "lexmera-bench
    // kwic c.db the" gives runKwic ["c.db", "the"].
    const QString command = args.takeFirst();
    // Names are compared exactly and case-sensitively, so "KWIC" falls through to usage.
    if (command == QLatin1String("build"))
        return lexmera::bench::runBuild(args);
    if (command == QLatin1String("bare-insert"))
        return lexmera::bench::runBareInsert(args);
    if (command == QLatin1String("kwic"))
        return lexmera::bench::runKwic(args);
    if (command == QLatin1String("export"))
        return lexmera::bench::runExport(args);
    if (command == QLatin1String("tokens"))
        return lexmera::bench::runTokens(args);
    if (command == QLatin1String("library"))
        return lexmera::bench::runLibrary(args);
    if (command == QLatin1String("library-archive"))
        return lexmera::bench::runLibraryArchive(args);
    if (command == QLatin1String("delete"))
        return lexmera::bench::runDelete(args);
    if (command == QLatin1String("download"))
        return lexmera::bench::runDownload(args);
    if (command == QLatin1String("lines"))
        return lexmera::bench::runLines(args);
    if (command == QLatin1String("wordlist"))
        return lexmera::bench::runWordList(args);
    if (command == QLatin1String("cluster"))
        return lexmera::bench::runCluster(args);
    if (command == QLatin1String("collocate"))
        return lexmera::bench::runCollocate(args);
    if (command == QLatin1String("keyword"))
        return lexmera::bench::runKeyword(args);
    if (command == QLatin1String("ngram"))
        return lexmera::bench::runNgram(args);
    if (command == QLatin1String("plot"))
        return lexmera::bench::runPlot(args);
    if (command == QLatin1String("convert"))
        return lexmera::bench::runConvert(args);
    if (command == QLatin1String("tokens"))
        return lexmera::bench::runTokens(args);
    // Any unmatched subcommand name ends here, printing the usage text and returning 2.
    return usage();
}
