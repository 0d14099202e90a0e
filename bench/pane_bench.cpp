// The "pane" subcommand: loads a corpus into a target corpus pane offscreen,
// as the main window does on a role change, and prints the seconds of the
// load (connect_to_db to addFiles done), of a new listing under a one-value
// filter (the first offered value of the first offered metadata column), of
// opening the metadata dialog (built, shown and laid out), and peak memory.
// With --build TEXTS_DIR and no corpus at DB yet, it first writes a metadata
// file of three columns (genre, year, speaker) for the texts and builds the
// corpus from both.
#include "bench_figures.h"

#include "corpus/create/corpus_creator.h"
#include "search/doc_filter_manager.h"
#include "search/ui/choice_widgets.h"
#include "search/ui/corpus_list_viewer.h"
#include "search/ui/corpus_metadata_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace lexmera::bench {

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// genre: 12 values, year: 70, speaker: 1,000; fixed by the document's place.
bool writeMetadata(const QStringList &texts, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray csv = "filename,genre,year,speaker\n";
    for (int i = 0; i < texts.size(); ++i) {
        csv += QFileInfo(texts.at(i)).fileName().toUtf8() + ",genre_" +
               QByteArray::number((i * 7) % 12) + "," + QByteArray::number(1950 + (i * 13) % 70) +
               ",speaker_" + QByteArray::number((i * 31) % 1000).rightJustified(4, '0') + "\n";
    }
    return out.write(csv) == csv.size();
}

bool buildCorpus(const QString &dbPath, const QString &textsDir)
{
    QStringList texts;
    const QDir dir(textsDir);
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        texts << dir.filePath(name);
    const QString folder = QFileInfo(dbPath).absolutePath();
    const QString meta = QDir(folder).filePath(QStringLiteral("metadata.csv"));
    if (texts.isEmpty() || !writeMetadata(texts, meta)) {
        fail(QStringLiteral("No texts in %1, or the metadata file could not be written")
                 .arg(textsDir));
        return false;
    }
    CorpusCreatorParams p;
    p.db_name = QFileInfo(dbPath).fileName();
    p.save_to_path = folder;
    p.info = CorpusInfoRecord{{"full_name", "pane bench"}, {"short_name", "pane bench"},
                              {"encoding", "utf_8_sig"},   {"token_definition", "[\\p{L}]+"},
                              {"ignore_header", "False"},  {"ignore_items", "False"},
                              {"number_replace", "False"}, {"format", "raw_files"},
                              {"indexer_type", "type"},    {"indexer", "simple_word_indexer"},
                              {"supports_full_regex", 0},  {"available_in_repo", "FALSE"}};
    p.corpus_files = texts;
    p.metadata_files = QStringList{meta};
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [](const QString &w) { fail(w); };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    return built.ok() && !built->noFiles;
}

} // namespace

int runPane(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(2);
    if (args.isEmpty()) {
        fail(QStringLiteral("usage: lexmera-bench pane DB [--build TEXTS_DIR]"));
        return 2;
    }
    const QString db = args.takeFirst();
    if (args.size() == 2 && args.at(0) == QLatin1String("--build") && !QFileInfo::exists(db)) {
        if (!buildCorpus(db, args.at(1)))
            return 1;
    }
    if (!QFileInfo::exists(db)) {
        fail(QStringLiteral("No corpus at %1").arg(db));
        return 1;
    }

    CorpusListViewer pane(QStringLiteral("Target"));
    pane.resize(400, 800);
    pane.show();
    app.processEvents();

    Stopwatch load;
    pane.connect_to_db(db);
    pane.addMetaData();
    pane.addFiles();
    const double loadSeconds = load.seconds();
    const int documents = pane.getRange();
    const qint64 metadataRows = pane.metadata_rows ? pane.metadata_rows->size() : 0;

    double relistSeconds = -1.0;
    double dialogSeconds = -1.0;
    int filteredDocuments = 0;
    if (!pane.metadata_columns.isEmpty()) {
        const QString column = pane.metadata_columns.first();
        const QStringList options = pane.metadata_options(column);
        if (!options.isEmpty()) {
            const QMap<QString, QStringList> filter{{column, {options.first()}}};
            Stopwatch relist;
            doc_filter_manager().write(
                [&](DocFilterStore &store) { store.set_filter(db, filter, pane.role()); });
            pane.update_filter_badge();
            pane.addFiles();
            relistSeconds = relist.seconds();
            filteredDocuments = pane.getRange();
        }
        Stopwatch open;
        std::unique_ptr<CorpusMetadataDialog> dialog(pane.make_metadata_dialog());
        dialog->show();
        app.processEvents();
        dialogSeconds = open.seconds();
        dialog->reject();
    }

    std::printf("documents: %d\n", documents);
    std::printf("metadata rows: %lld\n", static_cast<long long>(metadataRows));
    std::printf("load seconds: %.4f\n", loadSeconds);
    std::printf("documents under the one-value filter: %d\n", filteredDocuments);
    std::printf("re-list seconds (one-value filter): %.4f\n", relistSeconds);
    std::printf("dialog open seconds: %.4f\n", dialogSeconds);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
