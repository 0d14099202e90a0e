// create/: making a corpus. The raw-files creator (this header) with its
// tokenizer, writer, indexes and temporary file, the word-list creator, the
// indexer, the media and transcripts of a build, and quick corpora. It reads
// inputs through convert/ and tokens/, writes the tables of tables/, and
// puts a finished file in place through store/. Nothing below it includes
// it: searches and the library read a built corpus through tables/ and
// store/, never through a builder.
//
// The raw-files corpus creator: builds a corpus database from text files (and
// from subtitle files and transcribed audio) with its corpus, docs, lexicon,
// corpus_info, full-text, metadata and media tables, in one transaction.
// buildRawFilesCorpus is the engine entry that the worker object CorpusCreator
// (for the raw-files builder page and quick corpora) and the benchmark both
// run. A build writes into a temporary file beside the corpus file and puts it
// in place only once it has succeeded: a failed build leaves an existing
// corpus of that name as it was. Indexes are the indexer's business.
#pragma once

#include "base/result.h"
#include "corpus/convert/text_codec.h"
#include "corpus/create/media_attach.h"
#include "corpus/create/transcript_preparation.h"
#include "corpus/create/whisper_transcriber.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tokens/tokens.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace lexmera {

// What one build takes. The first fields are the creator's inputs in their
// documented order; the settings below them are copies taken on the
// interface thread when the build starts (takeBuildSettings), so the build
// never reads live settings.
struct CorpusCreatorParams
{
    QString db_name;      // the corpus name followed by ".db"; no folder
    QString save_to_path; // folder of the database (created when missing)
    // The `info` record; its keys in order become corpus_info's columns. Read
    // here: encoding, token_definition, indexer, supports_full_regex (absent:
    // 1). db_version, media_support and available_in_repo are completed.
    CorpusInfoRecord info;
    QStringList corpus_files; // in document order
    QStringList metadata_files;
    QString grouping_list_file; // headword list; empty: none
    bool auto_metadata_docs = false;
    bool row_processor = false; // one document per line
    AutoSrtDocuments auto_srt_documents;
    MediaMatches auto_image_matches;
    MediaMatches auto_audio_matches;
    MediaMatches auto_video_matches;
    QStringList auto_whisper_audio_files;
    WhisperOptions whisper;           // normalised by the build
    QString bundled_whisperfile_path; // the resource tree's whisperfile

    // Settings copies.
    Tokens tokens;              // the text filters
    int batchSize = 500;        // rows per insert batch (at least 1)
    bool strictDecoding = true; // Global.Files.radioButtonShowEncodingErrors
    // Threads that read and tokenise inputs while the build writes; 0 picks
    // one per core (at most 8), 1 tokenises on the build's own thread. The
    // result is the same for every value.
    int tokenizerThreads = 0;

    // Set when the indexes will be built right after (index building on):
    // the build makes the required indexes of `corpus`, `docs` and `lexicon`
    // itself, kept up as the rows are written or, the two led by `type_id`,
    // sorted once the rows are in (corpus_creator_indexes.h); the indexer
    // then finds them made and adds the metadata indexes and the statistics.
    // Off, the corpus is written without indexes.
    bool index_while_writing = false;
    // Test and benchmark seam, with index_while_writing: leave the two
    // indexes led by `type_id` to the indexer.
    bool typeIdIndexesByTheIndexer = false;

    // Token rows a tokenising thread packs before it hands them to the
    // writer: what the build holds between reading and writing is a few such
    // batches per thread, however long a document or a line is.
    int rowsPerBatch = 32768;

    // Test seams, called on the tokenising thread: before each input is read
    // (with its logical path), and before each batch of an input but its
    // last is handed on (with the batch's number in the input); they may
    // throw as reading and tokenising would.
    std::function<void(const QString &logicalPath)> beforeReadingInput;
    std::function<void(const QString &logicalPath, int batch)> beforeHandingOnBatch;
    // Test seam: how the inputs that are read whole are read (a smaller
    // limit, a change to the file between its size check and its read).
    WholeFileRead inputFileRead;
};

// Copies the current Tokens record, Global.Files.batchSize (as a whole number,
// at least 1; 1000 when it is not a whole number) and
// Global.Files.radioButtonShowEncodingErrors into PARAMS. Interface thread.
void takeBuildSettings(CorpusCreatorParams &params);

// The batch size a setting value gives: a whole number (also as text), at
// least 1; 1000 when the value is not a whole number.
int batchSizeFromSetting(const QVariant &value);

// How a running build reports; any member may be empty. Called on the build's
// thread.
struct CorpusBuildCallbacks
{
    std::function<void(int)> progress;                  // 0..100
    std::function<void(const QString &)> processedPath; // logical source of each added document
    std::function<void(const QString &)> warning;
    std::function<void()> warningNoFiles;
    std::function<void(const QString &, const QString &)> warningScroll; // message, report
};

// Where a build's time went, in seconds. The first three are summed over the
// tokenising threads, which run beside the build's own thread; the rest are
// the build's own thread.
struct CorpusBuildTimings
{
    double reading = 0.0;    // reading and decoding the inputs
    double filtering = 0.0;  // the text filters
    double tokenising = 0.0; // cutting the texts into rows and packing them
    // Waiting for the tokenisers (the build's thread had nothing to write).
    double waitingForRows = 0.0;
    // Inserting the rows of corpus, docs and the full-text tables, with the
    // indexes kept up as they go.
    double writingRows = 0.0;
    QVector<QPair<QString, double>> indexes; // each index made after the rows
    double lexicon = 0.0;                    // corpus_info and lexicon
    double metadataAndMedia = 0.0;
    // The commit and the rename into place, and the rows written to the file
    // ahead of the commit before the indexes made after them.
    double commit = 0.0;
};

struct CorpusBuildSummary
{
    bool noFiles = false;  // nothing to build from; no file was touched
    QString database_path; // the corpus file, when built
    CorpusCounts counts;
    // The most token rows held at once between tokenising and writing.
    qint64 peakRowsHeld = 0;
    CorpusBuildTimings timings;
};

// Runs a whole build on the calling thread. Succeeds when the corpus file is
// in place (summary with its path and counts) or there was nothing to build
// from (noFiles, after progress 100 and warningNoFiles). A failure has been
// reported through `warning` already ("Corpus creation failed.\n\n{kind}:
// {message}" or the folder and file messages) and is returned too; the
// corpus file that was there is then unchanged and the temporary file gone.
// Failures include running out of memory (MemoryError, naming the file being
// read when it happened) and a corpus file that another connection keeps
// locked (a search or indexing run: refused before the build and, should one
// start meanwhile, before the rename), and a build in which no input gave a
// document: its message says so and, when some files could not be read, goes
// with their report through warningScroll instead of `warning`. Files that
// could not be read are otherwise reported by warningScroll and passed over.
// A media folder that a Delete of a corpus of this name left without its
// corpus (removeLeftoverMediaFolder) is removed before anything is written;
// one that holds a corpus file, a held file or an input of the build, or that
// cannot be removed, fails the build, naming it. Temporary
// transcript documents are removed on every path. Never throws.
Result<CorpusBuildSummary> buildRawFilesCorpus(CorpusCreatorParams params,
                                               const CorpusBuildCallbacks &callbacks);

// The worker object of one build: made on the interface thread, moved to a
// thread of its own, started by create_corpus there; reports only through
// its signals (queued to the interface thread).
class CorpusCreator : public QObject
{
    Q_OBJECT
public:
    explicit CorpusCreator(CorpusCreatorParams params, QObject *parent = nullptr);

    // save_to_path joined with db_name.
    QString databasePath() const;

public slots:
    // Runs the build once; cannot be stopped.
    void create_corpus();

signals:
    void signalFinished(); // last, on every path
    void signalProgress(int percent);
    void signalProcessedPath(const QString &logicalPath);
    void signalResult(const QString &databasePath); // once, after a successful build
    void signalWarning(const QString &message);
    void signalWarningNoFiles();
    void signalWarningScroll(const QString &message, const QString &report);

private:
    CorpusCreatorParams m_params;
};

} // namespace lexmera
