// make-demo-corpus: builds the demo corpus of the resource tree at build time
// with the program's own creator and indexer, and writes the corpus
// catalogue that lists it, so the start-up copy can install it.
//   make-demo-corpus DEFAULT_FOLDER TEXT...
// DEFAULT_FOLDER is the resource tree's "corpora/default"; the corpus goes to
// "00_Demos/demo_stories.db" below it, both files replaced in one step.
#include "corpus/create/corpus_creator.h"
#include "corpus/tables/corpus_index_state.h"
#include "manager/atomic_file.h"
#include "manager/library_preferences.h"
#include "manager/resource_library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace lexmera;

namespace {

// The same relative path names the copied file and its catalogue entry.
constexpr const char *kDemoPath = "00_Demos/demo_stories.db";
// One version number goes to both the entry and the catalogue.
constexpr int kDemoVersion = 1;

// Prints MESSAGE with the tool's prefix to standard error and returns 1, so main can end any
// failure with return fail(...).
int fail(const QString &message)
{
    std::fprintf(stderr, "make-demo-corpus: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return fail(QStringLiteral("usage: make-demo-corpus DEFAULT_FOLDER TEXT..."));
    const QString defaultFolder = args.takeFirst();

    // The corpus is built and indexed in a temporary folder that is removed when scratch goes out
    // of scope; only the finished file is copied into the resource tree.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("no scratch folder"));
    CorpusCreatorParams params;
    params.db_name = QStringLiteral("demo_stories.db");
    params.save_to_path = scratch.path();
    params.info =
        CorpusInfoRecord{{"full_name", "Demo Stories"}, {"short_name", "Demo Stories"},
                         {"encoding", "utf_8_sig"},     {"token_definition", "[\\p{L}]+"},
                         {"ignore_header", "False"},    {"ignore_items", "False"},
                         {"number_replace", "False"},   {"format", "raw_files"},
                         {"indexer_type", "type"},      {"indexer", "simple_word_indexer"},
                         {"supports_full_regex", 1},    {"available_in_repo", "FALSE"}};
    params.corpus_files = args;
    params.tokenizerThreads = 1;
    CorpusBuildCallbacks callbacks;
    // Build warnings are printed through fail, but its return value is dropped, so a warning alone
    // does not stop the build.
    callbacks.warning = [](const QString &m) { fail(m); };
    callbacks.warningScroll = [](const QString &m, const QString &r) { fail(m + '\n' + r); };
    const auto built = buildRawFilesCorpus(params, callbacks);
    // A build that reports no files fails the tool just as a build error does.
    if (!built || built->noFiles)
        return fail(QStringLiteral("the demo corpus was not built"));
    const auto indexed = build_corpus_indexes(built->database_path);
    // Both an error and a false result from the indexer stop the tool.
    if (!indexed || !*indexed)
        return fail(QStringLiteral("the demo corpus was not indexed"));

    const QString target = defaultFolder + '/' + QLatin1String(kDemoPath);
    const Status copied = atomicCopyFile(built->database_path, target);
    if (!copied)
        return fail(copied.error().text());

    // The entry records the size read back from the copied target.
    const auto entry =
        build_manifest_entry(QLatin1String(kDemoPath), QFileInfo(target).size(), {}, kDemoVersion);
    if (!entry)
        return fail(entry.error().text());
    const auto manifest = build_resource_manifest(ResourceFamilyConfig::corpora(REMOTE_HOST_BASE()),
                                                  {*entry}, kDemoVersion);
    if (!manifest)
        return fail(manifest.error().text());
    // The catalogue is written last, so it is only replaced once the corpus it lists is in place.
    const Status written = atomicWriteFile(
        defaultFolder + QStringLiteral("/available_corpora.json"), manifest->toJson());
    if (!written)
        return fail(written.error().text());
    return 0;
}
