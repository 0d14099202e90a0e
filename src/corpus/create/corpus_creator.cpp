// The build of a raw-files corpus, step by step: checks that need no file
// (corpus name, info record, media combinations, token pattern), transcript
// preparation, the temporary database beside the corpus file, the headword
// list, then in one transaction the tables, the documents (tokenised in
// input order by InputTokenizerPool, written by CorpusWriter), corpus_info,
// the lexicon, the metadata and the media; finally the rename into place.
#include "corpus/create/corpus_creator.h"

#include "base/file_write.h"
#include "base/global.h"
#include "base/stopwatch.h"
#include "corpus/convert/text_codec.h"
#include "corpus/create/corpus_creator_temp_file.h"
#include "corpus/create/corpus_creator_tokenizer.h"
#include "corpus/create/corpus_creator_writer.h"
#include "corpus/create/media_folder_removal.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tables/media_tables.h"
#include "corpus/tables/metadata_tables.h"
#include "corpus/tables/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace lexmera {

namespace {

const QString kCreationFailed = QStringLiteral("Corpus creation failed.");
const QString kNoDocumentMessage =
    QStringLiteral("None of the selected files could be used (each one could not be read, was "
                   "empty or held no words), so no corpus was made. An existing corpus of this "
                   "name is unchanged.");

// A failure that ends the build: the name of its kind (none for a failure
// the message explains by itself) and the error. A report, when there is
// one, is shown with the message in one scrolling warning.
struct Failure
{
    Failure(QString kind_, Error error_, QString report_ = QString())
        : kind(std::move(kind_)), error(std::move(error_)), report(std::move(report_))
    {
    }
    QString kind;
    Error error;
    QString report;
};

QString failureText(const Failure &f)
{
    QString line =
        f.kind.isEmpty() ? f.error.message : f.kind + QStringLiteral(": ") + f.error.message;
    if (!f.error.detail.isEmpty())
        line += QLatin1Char('\n') + f.error.detail;
    return kCreationFailed + QStringLiteral("\n\n") + line;
}

// Every file that the build of P reads.
QStringList buildInputs(const CorpusCreatorParams &p)
{
    QStringList inputs = p.corpus_files + p.metadata_files + p.auto_whisper_audio_files;
    inputs << p.grouping_list_file;
    for (auto it = p.auto_srt_documents.cbegin(); it != p.auto_srt_documents.cend(); ++it) {
        const TranscriptMedia &media = it->media;
        inputs << it.key() << it->source_srt_path << media.source_json_path
               << media.source_audio_path << media.source_video_path;
    }
    for (const MediaMatches *matches :
         {&p.auto_image_matches, &p.auto_audio_matches, &p.auto_video_matches}) {
        for (auto it = matches->cbegin(); it != matches->cend(); ++it)
            inputs << it.key() << it->source_path;
    }
    inputs.removeAll(QString());
    return inputs;
}

bool usableFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The headword list: on each line the surrounding whitespace goes, "\t->\t"
// counts as a tab, and every non-empty field maps to the first field.
QHash<QString, QString> parseHeadwordList(const QString &text)
{
    QHash<QString, QString> map;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        line.replace(QStringLiteral("\t->\t"), QStringLiteral("\t"));
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QString &headword = fields.first();
        if (headword.isEmpty())
            continue;
        for (const QString &field : fields) {
            if (!field.isEmpty())
                map.insert(field, headword);
        }
    }
    return map;
}

// The folder name that holds PATH; empty for a file at the top of a drive.
QString folderName(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

// Row mode: "stem_{doc_id + 1}.ext" from the document's file name.
QString rowDocumentName(const QString &fileName, qint64 docId)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? fileName : info.completeBaseName();
    return stem + QLatin1Char('_') + QString::number(docId + 1) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// SQLite's words for a full disk ("database or disk is full") name no place:
// such a failure names PLACE (the corpus path), as the other writes do.
Error withFullDiskNamed(Error error, const QString &place)
{
    if (error.detail == QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)))
        error.detail = writeErrorText(ENOSPC) + QStringLiteral(": ") + place;
    return error;
}

// The folder of SQLite's temporary files on DB (its sorts spill there); empty
// when SQLite does not tell.
QString sqliteTemporaryFolder(SqliteDb &db)
{
    char *name = nullptr;
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_TEMPFILENAME, &name) != SQLITE_OK ||
        !name)
        return QString();
    const QString folder = QFileInfo(QFile::decodeName(name)).absolutePath();
    sqlite3_free(name);
    return folder;
}

Status execAll(SqliteDb &db, const QStringList &statements)
{
    for (const QString &sql : statements) {
        const Status st = db.exec(sql);
        if (!st)
            return st;
    }
    return Status::success();
}

const QStringList kBuildPragmas = {
    QStringLiteral("PRAGMA journal_mode=OFF"), QStringLiteral("PRAGMA synchronous=OFF"),
    QStringLiteral("PRAGMA temp_store=MEMORY"), QStringLiteral("PRAGMA cache_size=-262144"),
    QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")};
const QStringList kRestorePragmas = {
    QStringLiteral("PRAGMA locking_mode=NORMAL"), QStringLiteral("PRAGMA temp_store=DEFAULT"),
    QStringLiteral("PRAGMA synchronous=NORMAL"), QStringLiteral("PRAGMA journal_mode=DELETE"),
    QStringLiteral("PRAGMA cache_size=-2000")};

// One build's state between the preparation and the rename.
class Build
{
public:
    Build(const CorpusCreatorParams &params, const CorpusBuildCallbacks &callbacks)
        : p(params), cb(callbacks)
    {
    }

    void progress(int v) const
    {
        if (cb.progress)
            cb.progress(v);
    }
    void warningScroll(const QString &message, const QString &report) const
    {
        if (cb.warningScroll)
            cb.warningScroll(message, report);
    }

    // Steps inside the transaction, on the open temporary database.
    std::optional<Failure> writeAll(SqliteDb &db, const CorpusInfoRecord &info, bool fullText,
                                    std::shared_ptr<const TokenizerSetup> setup,
                                    const QStringList &files, TranscriptPreparation &prep,
                                    const MediaMatches &audioMatches, const QString &target,
                                    CorpusCounts *counts, CorpusBuildTimings *timings);

private:
    const CorpusCreatorParams &p;
    const CorpusBuildCallbacks &cb;
};

std::optional<Failure> Build::writeAll(SqliteDb &db, const CorpusInfoRecord &info, bool fullText,
                                       std::shared_ptr<const TokenizerSetup> setup,
                                       const QStringList &files, TranscriptPreparation &prep,
                                       const MediaMatches &audioMatches, const QString &target,
                                       CorpusCounts *counts, CorpusBuildTimings *timings)
{
    const QString dbKind = QStringLiteral("DatabaseError");
    Transaction transaction(db);
    if (!transaction.begun())
        return Failure{dbKind, makeError(QStringLiteral("Could not begin the transaction."),
                                         db.errorMessage())};
    schema::RawFilesSchemaOptions schemaOptions;
    schemaOptions.fullText = fullText;
    schemaOptions.createMediaTables = [](SqliteDb &con) { return create_iav_tables(con); };
    Status st = schema::createRawFilesSchema(db, info, schemaOptions);
    if (!st)
        return Failure{dbKind, st.error()};
    const bool tokenTextIsType = setup->indexer->kind() == IndexerKind::SimpleWord;
    Result<std::unique_ptr<CorpusWriter>> prepared =
        CorpusWriter::prepare(db, fullText, tokenTextIsType, std::max(1, p.batchSize),
                              p.index_while_writing, !p.typeIdIndexesByTheIndexer);
    if (!prepared)
        return Failure{dbKind, prepared.error()};
    CorpusWriter &writer = *prepared.value();

    // Reading the inputs and adding their documents.
    progress(0);
    const int n = files.size();
    QStringList logical, names;
    for (const QString &file : files) {
        logical << prep.get_logical_source_path(file);
        names << prep.get_doc_file_name_for_path(file);
    }
    const int threads = p.tokenizerThreads > 0 ? p.tokenizerThreads : defaultTokenizerThreads();
    InputTokenizerPool pool(
        setup, n, threads, threads + 2,
        [&files, &logical](InputTokenizer &tokenizer, int i, const TokenSink &sink) {
            return tokenizer.tokenize(files.at(i), logical.at(i), sink);
        });
    const Stopwatch inputsClock;
    const int stepFiles = n < 10 ? 1 : int(std::ceil(n / 10.0));
    const double stepWorth = n < 10 ? 100.0 / n : 10.0;
    double progressValue = 0.0;
    QStringList fileErrors;
    QStringList addedSources;
    QVector<DerivedMetadataRow> derived;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % stepFiles == 0) {
            progressValue += stepWorth;
            progress(int(progressValue));
        }
        const Result<WrittenInput> input =
            writeInput(pool, i, writer, *setup->held, [&](qint64 docId) {
                return p.row_processor ? rowDocumentName(names.at(i), docId) : names.at(i);
            });
        if (!input)
            return Failure{dbKind, input.error()};
        if (input->outOfMemory)
            return Failure{
                QStringLiteral("MemoryError"),
                makeError(QStringLiteral("Out of memory while reading %1").arg(logical.at(i)),
                          kOutOfMemory)};
        if (!input->fileError.isEmpty()) {
            fileErrors << input->fileError;
            continue;
        }
        if (!input->fileWarning.isEmpty())
            fileErrors << input->fileWarning;
        for (const qint64 docId : input->documents) {
            if (p.auto_metadata_docs)
                derived.append(DerivedMetadataRow{
                    docId, QFileInfo(logical.at(i)).completeBaseName(), folderName(logical.at(i))});
            if (cb.processedPath)
                cb.processedPath(logical.at(i));
            addedSources << logical.at(i);
        }
    }

    timings->writingRows = writer.writingSeconds();
    timings->waitingForRows = std::max(0.0, inputsClock.seconds() - timings->writingRows);
    const TokenizerClock &tokenizerClock = *setup->clock;
    timings->reading = tokenizerClock.reading * 1e-9;
    timings->filtering = tokenizerClock.filtering * 1e-9;
    timings->tokenising = tokenizerClock.tokenising * 1e-9;

    *counts = writer.counts();
    if (counts->file_count == 0) {
        // A corpus without a document is of no use: the build fails, with
        // the files that could not be read, and the corpus file is not touched.
        Failure none{QString(), makeError(kNoDocumentMessage)};
        if (!fileErrors.isEmpty()) {
            const FileReadReport report{QStringLiteral("user"), fileErrors};
            none.error.message += QStringLiteral("\n\n") + report.message();
            none.report = report.detail();
        }
        return none;
    }
    if (p.index_while_writing && !p.typeIdIndexesByTheIndexer) {
        // The rows go to the file before the indexes led by type_id are
        // sorted, so that a full disk here is the corpus file's own; the sort
        // writes to SQLite's temporary folder as well. Writing them is the
        // commit's work, done early.
        const Stopwatch flushClock;
        if (const int rc = sqlite3_db_cacheflush(db.handle()); rc != SQLITE_OK)
            return Failure{dbKind, makeError(QStringLiteral("Could not write corpus."),
                                             QString::fromUtf8(sqlite3_errstr(rc)))};
        timings->commit += flushClock.seconds();
    }
    st = writer.finishRows(&timings->indexes);
    if (!st) {
        const QString folder = sqliteTemporaryFolder(db);
        const QString place =
            folder.isEmpty()
                ? target
                : QStringLiteral("%1 (or the temporary folder %2)").arg(target, folder);
        return Failure{dbKind, withFullDiskNamed(st.error(), place)};
    }
    const Stopwatch lexiconClock;
    st = insertCorpusInfoRow(db, info, *counts);
    if (!st)
        return Failure{dbKind, st.error()};
    st = writer.writeLexicon();
    if (!st)
        return Failure{dbKind, st.error()};
    timings->lexicon = lexiconClock.seconds();
    const Stopwatch metadataClock;
    if (!fileErrors.isEmpty()) {
        const FileReadReport report{QStringLiteral("user"), fileErrors};
        warningScroll(report.message(), report.detail());
    }

    CreateMetaDataTables metadata(p.metadata_files, db, derived, p.auto_metadata_docs,
                                  p.strictDecoding ? DecodeErrors::Strict : DecodeErrors::Ignore);
    const Result<FileReadReport> metadataReport = metadata.start();
    if (!metadataReport)
        return Failure{QStringLiteral("MetadataError"), metadataReport.error()};
    if (!metadataReport->isEmpty())
        warningScroll(metadataReport->message(), metadataReport->detail());

    MediaStepInput media;
    media.corpus_path = target; // the media folder goes beside the final file
    media.added_sources = addedSources;
    media.auto_image_matches = p.auto_image_matches;
    media.auto_audio_matches = audioMatches;
    media.auto_video_matches = p.auto_video_matches;
    media.transcripts = prep.transcript_records();
    const Result<bool> attached = attach_auto_detected_media(db, media);
    if (!attached)
        return Failure{QStringLiteral("MediaError"), attached.error()};
    timings->metadataAndMedia = metadataClock.seconds();

    const Stopwatch commitClock;
    st = transaction.commit();
    if (!st)
        return Failure{dbKind, st.error()};
    timings->commit += commitClock.seconds();
    return std::nullopt;
}

} // namespace

int batchSizeFromSetting(const QVariant &value)
{
    bool ok = false;
    qlonglong n = 0;
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double d = value.toDouble();
        ok = std::isfinite(d) && std::floor(d) == d;
        n = ok ? qlonglong(d) : 0;
    } else {
        n = value.toString().trimmed().toLongLong(&ok);
    }
    if (!ok)
        return 1000;
    return int(std::max<qlonglong>(1, std::min<qlonglong>(n, 1000000)));
}

void takeBuildSettings(CorpusCreatorParams &params)
{
    params.tokens = Tokens::global();
    params.batchSize =
        batchSizeFromSetting(Global::get(QStringLiteral("Files"), QStringLiteral("batchSize")));
    params.strictDecoding =
        Global::Files().toBool(QStringLiteral("radioButtonShowEncodingErrors"), true);
}

namespace {

Result<CorpusBuildSummary> buildOrThrow(CorpusCreatorParams p, const CorpusBuildCallbacks &cb)
{
    const auto warn = [&](const QString &text) -> Error {
        if (cb.warning)
            cb.warning(text);
        return makeError(text);
    };
    const auto fail = [&](const Failure &f) -> Error {
        if (f.report.isEmpty() || !cb.warningScroll)
            return warn(failureText(f));
        cb.warningScroll(failureText(f), f.report);
        return makeError(failureText(f), f.report);
    };
    const auto noFiles = [&]() -> Result<CorpusBuildSummary> {
        if (cb.progress)
            cb.progress(100);
        if (cb.warningNoFiles)
            cb.warningNoFiles();
        CorpusBuildSummary summary;
        summary.noFiles = true;
        return summary;
    };
    const QString valueKind = QStringLiteral("ValueError");

    // Checks that need no file: nothing is touched when one fails.
    const CorpusInfoRecord info = completeInfoRecord(p.info);
    const bool fullText = storesFullText(info);
    QString encoding = info.text(QString::fromLatin1(info_key::encoding));
    if (encoding.isEmpty())
        encoding = QString::fromLatin1(kEncodingUtf8Sig);
    if (!usableFileName(p.db_name))
        return fail({valueKind,
                     makeError(QStringLiteral("The corpus name cannot be used as a file name: %1")
                                   .arg(p.db_name))});
    const QString target = QDir(p.save_to_path).filePath(p.db_name);
    const Result<QVector<CorpusInfoColumn>> columns = corpusInfoColumns(info);
    if (!columns)
        return fail({valueKind, columns.error()});
    QMap<QString, TranscriptMedia> srtMedia;
    for (auto it = p.auto_srt_documents.cbegin(); it != p.auto_srt_documents.cend(); ++it)
        srtMedia.insert(it.key(), it.value().media);
    const Status mediaCheck =
        validate_media_build(fullText, p.row_processor, srtMedia, p.auto_whisper_audio_files);
    if (!mediaCheck)
        return fail({QStringLiteral("MediaError"), mediaCheck.error()});
    if (p.corpus_files.isEmpty() && p.auto_whisper_audio_files.isEmpty())
        return noFiles();
    Result<Indexer> indexer =
        Indexer::create(info.text(QString::fromLatin1(info_key::indexer)),
                        info.text(QString::fromLatin1(info_key::token_definition)));
    if (!indexer)
        return fail({QStringLiteral("TokenDefinitionError"), indexer.error()});

    // Subtitles and speech become temporary text documents.
    TranscriptPreparation prep(p.auto_srt_documents, p.auto_whisper_audio_files,
                               p.whisper.normalized(), encoding, p.bundled_whisperfile_path);
    QStringList files = p.corpus_files;
    MediaMatches audioMatches = p.auto_audio_matches;
    const Status prepared = prep.prepare_corpus_files_for_build(&files, &audioMatches);
    if (!prepared)
        return fail({QStringLiteral("TranscriptError"), prepared.error()});
    if (files.isEmpty())
        return noFiles();

    if (!p.save_to_path.isEmpty()) {
        std::error_code ec;
        std::filesystem::create_directories(
            std::filesystem::u8path(p.save_to_path.toUtf8().toStdString()), ec);
        if (ec)
            return warn(QStringLiteral("Could not create corpus directory: %1: %2")
                            .arg(QString::fromLocal8Bit(ec.message().c_str()), p.save_to_path));
    }
    // A corpus that a program uses is refused in the words of the refusals
    // the builder page gives itself.
    const auto replacementFailed = [&](const Error &error) {
        return isCorpusUseRefusal(error) ? warn(error.message)
                                         : fail({QStringLiteral("FileError"), error});
    };
    if (Status free = check_corpus_not_in_use(target); !free)
        return replacementFailed(free.error());
    Result<TemporaryCorpusFile> temporary = TemporaryCorpusFile::createBeside(target);
    if (!temporary)
        return warn(
            QStringLiteral("Could not initialize corpus file: %1").arg(temporary.error().message));
    // A media folder that a Delete of a corpus of this name left behind goes
    // before this build writes media there: the new corpus never sits beside
    // files it does not know. One that holds this build's inputs stays.
    if (const Result<bool> cleared =
            removeLeftoverMediaFolder(target, temporary->path(), buildInputs(p));
        !cleared)
        return fail({QString(), cleared.error()});

    auto setup = std::make_shared<TokenizerSetup>();
    setup->indexer = std::make_shared<const Indexer>(std::move(indexer.value()));
    setup->tokens = p.tokens;
    setup->read.encoding = encoding;
    setup->read.strictDecoding = p.strictDecoding;
    setup->read.wholeFile = p.inputFileRead;
    setup->rowMode = p.row_processor;
    setup->fullText = fullText;
    setup->beforeReading = p.beforeReadingInput;
    setup->beforeHandingOn = p.beforeHandingOnBatch;
    setup->rowsPerBatch = std::max(1, p.rowsPerBatch);
    if (!p.grouping_list_file.isEmpty()) {
        setup->headwordListInForce = true;
        const Result<QString> list =
            readTextFile(p.grouping_list_file, encoding,
                         p.strictDecoding ? DecodeErrors::Strict : DecodeErrors::Ignore);
        if (list)
            setup->headwords = parseHeadwordList(list.value());
        else if (cb.warningScroll)
            cb.warningScroll(QStringLiteral("The following headword/grouper file could not be "
                                            "read.\nSee the error report below."),
                             p.grouping_list_file + QStringLiteral("\n\n") + list.error().text());
    }

    // The build's own connection to its temporary file. It never leaves the
    // build's thread, so SQLite's per-call locking is switched off (it costs
    // about a tenth of the writing time).
    Result<SqliteDb> opened =
        SqliteDb::openConnection(temporary->path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!opened)
        return fail({QStringLiteral("DatabaseError"), opened.error()});
    SqliteDb &db = opened.value();
    // SQLite refuses a row over this length ("string or blob too big"): the
    // tokenisers pass over a file that would give one, naming it and why.
    setup->maxRowBytes = sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, -1);
    CorpusCounts counts;
    CorpusBuildTimings timings;
    std::optional<Failure> failure;
    const Status pragmas = execAll(db, kBuildPragmas);
    if (!pragmas)
        failure = Failure{QStringLiteral("DatabaseError"), pragmas.error()};
    else
        failure = Build(p, cb).writeAll(db, info, fullText, setup, files, prep, audioMatches,
                                        target, &counts, &timings);
    const Stopwatch commitClock;
    execAll(db, kRestorePragmas);
    db.close();
    if (failure) {
        failure->error = withFullDiskNamed(failure->error, target);
        return fail(*failure);
    }

    const Status moved = temporary->moveTo(target);
    if (!moved)
        return replacementFailed(moved.error());
    timings.commit += commitClock.seconds();
    prep.cleanup_temp_build_files();
    if (cb.progress)
        cb.progress(100);
    CorpusBuildSummary summary;
    summary.database_path = target;
    summary.counts = counts;
    summary.peakRowsHeld = setup->held->peak();
    summary.timings = timings;
    return summary;
}

} // namespace

Result<CorpusBuildSummary> buildRawFilesCorpus(CorpusCreatorParams p,
                                               const CorpusBuildCallbacks &cb)
{
    // Whatever the build held (the temporary file, the connection, the
    // tokenising threads) is released by its owner on the way out.
    QString error;
    try {
        return buildOrThrow(std::move(p), cb);
    } catch (const std::bad_alloc &) {
        error =
            failureText({QStringLiteral("MemoryError"),
                         makeError(QStringLiteral("Out of memory while building the corpus."))});
    } catch (const std::exception &e) {
        error = failureText(
            {QStringLiteral("RuntimeError"), makeError(QString::fromLocal8Bit(e.what()))});
    }
    if (cb.warning)
        cb.warning(error);
    return makeError(error);
}

CorpusCreator::CorpusCreator(CorpusCreatorParams params, QObject *parent)
    : QObject(parent), m_params(std::move(params))
{
}

QString CorpusCreator::databasePath() const
{
    return QDir(m_params.save_to_path).filePath(m_params.db_name);
}

void CorpusCreator::create_corpus()
{
    CorpusBuildCallbacks callbacks;
    callbacks.progress = [this](int v) { emit signalProgress(v); };
    callbacks.processedPath = [this](const QString &path) { emit signalProcessedPath(path); };
    callbacks.warning = [this](const QString &message) { emit signalWarning(message); };
    callbacks.warningNoFiles = [this] { emit signalWarningNoFiles(); };
    callbacks.warningScroll = [this](const QString &message, const QString &report) {
        emit signalWarningScroll(message, report);
    };
    const Result<CorpusBuildSummary> result = buildRawFilesCorpus(m_params, callbacks);
    if (result && !result->noFiles)
        emit signalResult(result->database_path);
    emit signalFinished();
}

} // namespace lexmera
