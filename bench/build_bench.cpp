// The "build" subcommand: builds a corpus from text files (or folders of them)
// through buildRawFilesCorpus, the code the builder page runs, and prints its
// figures, peak memory included, also when the build fails (every file
// refused). And "bare-insert": the same corpus rows, read from a built corpus
// into memory first, inserted into an empty `corpus` table with one prepared
// statement under the build's pragmas: the floor the creator is measured
// against.
#include "bench_figures.h"

#include "base/walk_file_paths.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tables/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lexmera::bench {

namespace {

void fail(const QString &message)
{
    // Messages go to standard error, so standard output keeps only the "name: value" figures.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The simple indexer keeps the --pattern token definition and the "type" indexer type. Every other
// indexer splits on whitespace and uses "type_pos_headword". short_name is cut to 16 characters,
// and --full-text sets supports_full_regex to 1.
CorpusInfoRecord infoRecord(const QString &name, const QString &indexer, const QString &pattern,
                            bool fullText)
{
    const bool simple = indexer == QLatin1String("simple_word_indexer");
    return CorpusInfoRecord{{"full_name", name},
                            {"short_name", name.left(16)},
                            {"encoding", "utf_8_sig"},
                            {"token_definition", simple ? pattern : QStringLiteral("\\s+")},
                            {"ignore_header", "False"},
                            {"ignore_items", "False"},
                            {"number_replace", "False"},
                            {"format", "raw_files"},
                            {"indexer_type", simple ? "type" : "type_pos_headword"},
                            {"indexer", indexer},
                            {"supports_full_regex", fullText ? 1 : 0},
                            {"available_in_repo", "FALSE"}};
}

} // namespace

int runBuild(const QStringList &argsIn)
{
    QStringList args = argsIn;
    QString indexer = QStringLiteral("simple_word_indexer");
    QString pattern = QStringLiteral("[\\p{L}]+");
    bool fullText = false;
    bool index = false;            // --index: also build the required indexes, timed apart
    bool indexWhileWriting = true; // with --index; --index-after: all by the indexer
    // --index-type-id-by-indexer: as --index, but the indexes led by type_id
    // are left to the indexer's sort (the route before the build filled them).
    bool typeIdByIndexer = false;
    int threads = 0;
    int batch = 500;
    QStringList positional;
    // Arguments are consumed in order. A value option given as the last argument has no value left
    // to take, so it falls through to the "unknown option" branch and exits with 2.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--full-text")) {
            fullText = true;
        } else if (a == QLatin1String("--index")) {
            index = true;
        } else if (a == QLatin1String("--index-after")) {
            index = true;
            indexWhileWriting = false;
        } else if (a == QLatin1String("--index-type-id-by-indexer")) {
            index = true;
            typeIdByIndexer = true;
        } else if ((a == QLatin1String("--indexer") || a == QLatin1String("--pattern") ||
                    a == QLatin1String("--threads") || a == QLatin1String("--batch")) &&
                   !args.isEmpty()) {
            const QString v = args.takeFirst();
            if (a == QLatin1String("--pattern")) {
                pattern = v;
            } else if (a == QLatin1String("--threads")) {
                // toInt gives 0 for text that is not a number. A batch of 0 or less is raised to 1
                // below.
                threads = v.toInt();
            } else if (a == QLatin1String("--batch")) {
                batch = v.toInt();
            } else if (v == QLatin1String("simple")) {
                indexer = QStringLiteral("simple_word_indexer");
            } else if (v == QLatin1String("pos_headword")) {
                indexer = QStringLiteral("simple_word_pos_headword_indexer");
            } else if (v == QLatin1String("tagged")) {
                indexer = QStringLiteral("simple_word_bibertag_indexer");
            } else {
                fail(QStringLiteral("unknown indexer: %1").arg(v));
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unknown option: %1").arg(a));
            return 2;
        } else {
            positional << a;
        }
    }
    // The first positional argument is the output file, and at least one input path must follow
    // it.
    if (positional.size() < 2) {
        fail(QStringLiteral("build needs OUT.db and at least one PATH"));
        return 2;
    }
    const QFileInfo out(positional.takeFirst());
    QStringList files;
    // Folders are expanded through walkFilePaths. Other paths are passed on unchecked, and the
    // build itself decides whether to refuse them.
    for (const QString &p : qAsConst(positional)) {
        if (QFileInfo(p).isDir())
            files << walkFilePaths(p);
        else
            files << p;
    }

    CorpusCreatorParams params;
    // Example: "runs/big.corpus.db" gives db_name "big.corpus.db", the absolute "runs" folder as
    // the save path, and full_name "big.corpus", because completeBaseName drops only the last
    // suffix.
    params.db_name = out.fileName();
    params.save_to_path = out.absolutePath();
    params.info = infoRecord(out.completeBaseName(), indexer, pattern, fullText);
    params.corpus_files = files;
    params.batchSize = std::max(1, batch);
    params.tokenizerThreads = threads;
    // As the builder page does when index building is on.
    params.index_while_writing = index && indexWhileWriting;
    params.typeIdIndexesByTheIndexer = typeIdByIndexer;

    CorpusBuildCallbacks callbacks;
    callbacks.warning = [](const QString &m) { fail(m); };
    callbacks.warningScroll = [](const QString &m, const QString &r) {
        // The second text is cut to 2000 characters, so a long report cannot flood the terminal.
        fail(m + QLatin1Char('\n') + r.left(2000));
    };
    const Stopwatch clock;
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(params, callbacks);
    const double seconds = clock.seconds();
    // A build that returns a summary but found no usable files is counted as a failure, like an
    // error result.
    if (!built || built->noFiles) {
        fail(QStringLiteral("build failed"));
        // What a refused build cost counts too: a file refused for its size,
        // or a large file that is no PDF, should cost little memory.
        std::printf("build seconds: %.3f\n", seconds);
        std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
        return 1;
    }
    // The documents figure is the number of files in the build.
    printFigures(
        {built->counts.file_count, built->counts.token_count, built->counts.type_count, seconds});
    std::printf("peak rows held between tokenising and writing: %lld\n",
                static_cast<long long>(built->peakRowsHeld));
    // Where the build's time went: the first three summed over the tokenising
    // threads (beside the build's thread), the rest on the build's thread.
    const CorpusBuildTimings &t = built->timings;
    std::printf("read and decode seconds (tokenising threads): %.3f\n", t.reading);
    std::printf("text filters seconds (tokenising threads): %.3f\n", t.filtering);
    std::printf("tokenise seconds (tokenising threads): %.3f\n", t.tokenising);
    std::printf("writer waiting for rows seconds: %.3f\n", t.waitingForRows);
    std::printf("insert rows seconds%s: %.3f\n",
                params.index_while_writing ? " (indexes led by id or doc_id kept up)" : "",
                t.writingRows);
    // One line per index that the build filled while writing, each with its own time.
    for (const auto &fill : t.indexes)
        std::printf("fill %s seconds: %.3f\n", fill.first.toLocal8Bit().constData(), fill.second);
    std::printf("corpus_info and lexicon seconds: %.3f\n", t.lexicon);
    std::printf("metadata and media seconds: %.3f\n", t.metadataAndMedia);
    std::printf("commit and rename seconds: %.3f\n", t.commit);
    // The indexing pass runs after the build has finished and has its own clock, so "build
    // seconds" above never includes it.
    if (index) {
        // Each step's seconds, from the status that starts it to the next.
        QStringList steps;
        QVector<double> stepSeconds;
        const Stopwatch indexClock;
        double stepStart = 0.0;
        // The first call only marks the start time. Each later call records the time since the
        // previous mark. Example: statuses at 0.0 s and 2.0 s, then the end at 5.0 s, give steps
        // of 2.0 s and 3.0 s.
        const auto closeStep = [&] {
            if (!steps.isEmpty())
                stepSeconds.append(indexClock.seconds() - stepStart);
            stepStart = indexClock.seconds();
        };
        IndexBuildCallbacks indexCallbacks;
        indexCallbacks.status_callback = [&](const QString &status) {
            closeStep();
            steps << status;
        };
        const Result<bool> indexed = build_corpus_indexes(built->database_path, indexCallbacks);
        // Closes the last step, so steps and stepSeconds have the same length.
        closeStep();
        const double indexSeconds = indexClock.seconds();
        if (!indexed || !*indexed) {
            // A result of false is reported as incomplete. An error result prints its own text.
            fail(indexed ? QStringLiteral("indexing incomplete") : indexed.error().text());
            return 1;
        }
        const QStringList names =
            get_required_index_names(QStringLiteral("raw_files"), built->database_path);
        // Step i is labelled with the i-th required index name. Steps past the end of that list
        // are labelled "statistics".
        for (int i = 0; i < steps.size() && i < stepSeconds.size(); ++i) {
            const QString what = i < names.size() ? QStringLiteral("index %1").arg(names.at(i))
                                                  : QStringLiteral("statistics");
            std::printf("%s seconds: %.3f\n", what.toLocal8Bit().constData(), stepSeconds.at(i));
        }
        std::printf("index seconds: %.3f\n", indexSeconds);
        std::printf("build + index seconds: %.3f\n", seconds + indexSeconds);
        std::printf("build + index tokens per second: %.0f\n",
                    double(built->counts.token_count) / (seconds + indexSeconds));
        // Printed again because indexing can raise the peak reached during the build.
        std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
    }
    return 0;
}

namespace {

// The corpus rows of a built corpus, held compactly: the texts of word rows
// come from the lexicon; only type_ws is stored per row.
struct LoadedRows
{
    // Entries are read in type_id order and looked up by type_id. The position in the vector
    // therefore stands for the type_id.
    struct Lexeme
    {
        std::string type, type_lc, pos, headword;
    };
    struct Row
    {
        // Fields that are null in the database are held as -1. A row whose type_id is -1 is
        // treated as a non-word row.
        int32_t doc_id, doc_token_id, doc_lex_token_id, type_id; // -1: null
        // A slice of the shared ws string, so whitespace text is not stored as one string per row.
        uint32_t ws_offset, ws_length;
    };
    std::vector<Lexeme> lexicon;
    std::vector<Row> rows;
    std::string ws;
    // tokens counts only rows that have a type_id. documents and types come from the docs and
    // corpus_info tables.
    int64_t documents = 0, tokens = 0, types = 0;
};

Status loadRows(const QString &path, LoadedRows *out)
{
    Result<SqliteDb> db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
    Result<Statement> lex =
        db->prepare("SELECT type_id, type, type_lc, pos, headword FROM lexicon ORDER BY type_id");
    if (!lex)
        return lex.error();
    while (lex->step() == Statement::Step::Row) {
        // Copies exactly the stored bytes, so the length comes from the column rather than from a
        // terminating zero.
        const auto text = [&](int i) {
            return std::string(
                reinterpret_cast<const char *>(sqlite3_column_text(lex->handle(), i)),
                size_t(sqlite3_column_bytes(lex->handle(), i)));
        };
        // Column 0, the type_id, is not stored, because the entry's position in the vector takes
        // its place.
        out->lexicon.push_back({text(1), text(2), text(3), text(4)});
    }
    Result<Statement> rows = db->prepare("SELECT doc_id, doc_token_id, doc_lex_token_id, type_id, "
                                         "type_ws FROM corpus ORDER BY id");
    if (!rows)
        return rows.error();
    sqlite3_stmt *s = rows->handle();
    while (rows->step() == Statement::Step::Row) {
        LoadedRows::Row r;
        r.doc_id = sqlite3_column_int(s, 0);
        r.doc_token_id = sqlite3_column_int(s, 1);
        r.doc_lex_token_id =
            sqlite3_column_type(s, 2) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 2);
        r.type_id = sqlite3_column_type(s, 3) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 3);
        // Example: with 5 bytes already in ws, a row whose whitespace is " " gets offset 5 and
        // length 1, and ws grows to 6 bytes.
        r.ws_offset = uint32_t(out->ws.size());
        r.ws_length = uint32_t(sqlite3_column_bytes(s, 4));
        out->ws.append(reinterpret_cast<const char *>(sqlite3_column_text(s, 4)), r.ws_length);
        out->rows.push_back(r);
        if (r.type_id >= 0)
            ++out->tokens;
    }
    Result<QVariant> docs = db->scalar("SELECT COUNT(*) FROM docs");
    Result<QVariant> types = db->scalar("SELECT type_count FROM corpus_info");
    // A failed count query leaves that figure at 0 rather than failing the load.
    out->documents = docs ? docs->toLongLong() : 0;
    out->types = types ? types->toLongLong() : 0;
    return Status::success();
}

} // namespace

// Expects exactly OUT.db then FROM.db. FROM.db is read completely before timing starts, so reading
// is not part of the measured seconds.
int runBareInsert(const QStringList &args)
{
    if (args.size() != 2) {
        fail(QStringLiteral("bare-insert needs OUT.db and FROM.db"));
        return 2;
    }
    const QString outPath = args.at(0);
    LoadedRows loaded;
    const Status st = loadRows(args.at(1), &loaded);
    if (!st) {
        fail(st.error().text());
        return 1;
    }
    // Removes any earlier output, so the corpus table is always created in a new file.
    QFile::remove(outPath);

    const Stopwatch clock;
    // Opened as the creator opens its build connection: one thread, no
    // per-call locking.
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(outPath).constData(), &handle,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Result<SqliteDb> db = SqliteDb(handle);
    if (!db->isOpen() || sqlite3_errcode(handle) != SQLITE_OK) {
        fail(QStringLiteral("could not open %1").arg(outPath));
        return 1;
    }
    db->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY; "
             "PRAGMA cache_size=-262144; PRAGMA locking_mode=EXCLUSIVE");
    // Every insert runs in this one transaction.
    db->exec("BEGIN");
    schema::createCorpusTable(db.value());
    Result<Statement> insert =
        db->prepare(schema::insertSql(schema::kCorpus, schema::corpusColumns()));
    if (!insert) {
        fail(insert.error().text());
        return 1;
    }
    sqlite3_stmt *s = insert->handle();
    // SQLITE_STATIC binds without copying, so each bound buffer must outlive the step. This
    // static, the lexicon and ws all do.
    static const std::string empty;
    for (size_t i = 0; i < loaded.rows.size(); ++i) {
        const LoadedRows::Row &r = loaded.rows[i];
        const bool word = r.type_id >= 0;
        const LoadedRows::Lexeme *lex = word ? &loaded.lexicon[size_t(r.type_id)] : nullptr;
        // The id is the row's position in the loaded vector, starting at 0.
        sqlite3_bind_int64(s, 1, int64_t(i));
        sqlite3_bind_int64(s, 2, r.doc_id);
        sqlite3_bind_int64(s, 3, r.doc_token_id);
        // Non-word rows get nulls for doc_lex_token_id and type_id, and empty strings in the text
        // columns below.
        if (word) {
            sqlite3_bind_int64(s, 4, r.doc_lex_token_id);
            sqlite3_bind_int64(s, 5, r.type_id);
        } else {
            sqlite3_bind_null(s, 4);
            sqlite3_bind_null(s, 5);
        }
        const auto bindText = [&](int index, const std::string &t) {
            sqlite3_bind_text(s, index, t.data(), int(t.size()), SQLITE_STATIC);
        };
        bindText(6, word ? lex->type : empty);
        bindText(7, word ? lex->type_lc : empty);
        // Binds the whitespace slice straight from the shared buffer.
        sqlite3_bind_text(s, 8, loaded.ws.data() + r.ws_offset, int(r.ws_length), SQLITE_STATIC);
        bindText(9, word ? lex->pos : empty);
        bindText(10, word ? lex->headword : empty);
        // A failed step stops the run before COMMIT and exits with 1.
        if (sqlite3_step(s) != SQLITE_DONE) {
            fail(db->errorMessage());
            return 1;
        }
        // Resetting lets the same prepared statement run again. Every parameter is bound again on
        // the next pass.
        sqlite3_reset(s);
    }
    db->exec("COMMIT");
    // Restores the usual settings before closing. This is inside the timed span, as it is for a
    // build.
    db->exec("PRAGMA locking_mode=NORMAL; PRAGMA temp_store=DEFAULT; PRAGMA synchronous=NORMAL; "
             "PRAGMA journal_mode=DELETE; PRAGMA cache_size=-2000");
    // The prepared statement is released before close(), because SQLite does not close a
    // connection while statements on it are still unfinalized.
    insert = Statement();
    db->close();
    const double seconds = clock.seconds();
    // The figures printed are those of the source corpus, so they can be set directly against a
    // build of the same rows.
    printFigures({loaded.documents, loaded.tokens, loaded.types, seconds});
    return 0;
}

} // namespace lexmera::bench
