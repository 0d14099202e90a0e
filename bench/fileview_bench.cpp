// The "fileview" subcommand: runs the File View search worker on one document
// as a search from the tab's bar does, shows its result in the real File View
// tab offscreen, and steps once between hits as the hit box does (the whole
// document rendered again from the kept rows and shown). Prints, as
// "name: value" lines, the document's rows, the hits, the seconds of the run,
// of the first showing and of the step, and peak memory. DOC_ID "@longest"
// names the document with the most tokens; TERM takes the "@share" markers of
// the kwic subcommand. Nothing is written to the corpus.
//
//   lexmera-bench fileview DB DOC_ID TERM [--full-regex]
#include "bench_figures.h"

#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "tools/file/engine/searcher_file.h"
#include "tools/file/ui/file.h"
#include "tools/file/ui/file_controller.h"

#include <QApplication>
#include <QSpinBox>

#include <cstdio>

namespace lexmera::bench {

namespace {

// DOC_ID as a number, or the id of the document with the most tokens.
std::optional<qint64> resolveDocId(const QString &corpusPath, const QString &docId)
{
    if (docId != QLatin1String("@longest")) {
        bool ok = false;
        const qint64 id = docId.toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    auto db = SqliteDb::open(corpusPath, SqliteDb::Mode::ReadOnly);
    if (!db)
        return std::nullopt;
    auto id = db->scalar(QStringLiteral("SELECT doc_id FROM docs ORDER BY token_count DESC, doc_id "
                                        "LIMIT 1"),
                         {});
    if (!id || id->isNull())
        return std::nullopt;
    return id->toLongLong();
}

// Seconds that ACTION takes, with the events it posts handled.
template <typename Action> double timed(QApplication &app, Action action)
{
    const Stopwatch clock;
    action();
    app.processEvents();
    return clock.seconds();
}

} // namespace

int runFileView(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(2);
    const bool fullRegex = args.removeAll(QStringLiteral("--full-regex")) > 0;
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: lexmera-bench fileview DB DOC_ID TERM [--full-regex]\n");
        return 2;
    }
    const QString db = args.at(0);
    const std::optional<qint64> docId = resolveDocId(db, args.at(1));
    if (!docId) {
        std::fprintf(stderr, "the document cannot be found in this corpus\n");
        return 1;
    }
    const std::optional<QString> term = resolveBenchTerm(db, args.at(2));
    if (!term) {
        std::fprintf(stderr, "the term cannot be resolved in this corpus\n");
        return 1;
    }

    FileParams params;
    params.corpus_path = db;
    params.search_query = *term;
    params.search_with_words = !fullRegex;
    params.search_with_regex = fullRegex;
    params.search_with_full_regex = fullRegex;
    params.doc_id = *docId;
    params.color = Global::Colors().toString(QStringLiteral("labelMainColor"));
    params.list_type = QStringLiteral("type");
    SearcherFile worker(params);
    std::optional<FileSearchResult> result;
    QObject::connect(&worker, &SearcherFile::signalResult,
                     [&result](const FileSearchResult &r) { result = r; });
    QObject::connect(&worker, &SearchWorker::signalWarning, [](const QString &w) {
        std::fprintf(stderr, "warning: %s\n", qPrintable(w));
    });
    const Stopwatch clock;
    worker.start();
    const double runSeconds = clock.seconds();
    if (!result)
        return 1;

    File tab(nullptr);
    tab.resize(1280, 700);
    tab.show();
    tab.setCorpusPath(db);
    tab.set_format_and_list_types();
    Global::General().set(QStringLiteral("activeCorpusFileID"), *docId);
    const double showSeconds = timed(app, [&] { tab.showResults(*result); });
    // From hit 1 to hit 2, or back to no current hit when there is one hit.
    QSpinBox *hitBox = tab.fileController()->spinBoxFileHitLocation;
    const int next = hitBox->value() < hitBox->maximum() ? hitBox->value() + 1 : 0;
    const double stepSeconds = timed(app, [&] { hitBox->setValue(next); });

    std::printf("term: %s\n", qPrintable(*term));
    std::printf("doc id: %lld\n", static_cast<long long>(*docId));
    std::printf("document rows: %lld\n", static_cast<long long>(result->cached_file_rows.size()));
    std::printf("hits: %d\n", result->hit_count);
    std::printf("run seconds: %.4g\n", runSeconds);
    std::printf("first show seconds: %.4g\n", showSeconds);
    std::printf("step seconds: %.4g\n", stepSeconds);
    std::printf("peak memory MiB: %.4g\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
