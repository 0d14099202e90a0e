// The writing half of a raw-files build: inserts the tokenised documents,
// piece by piece, into `corpus`, `docs` and (with full text) `docs_fulltext`
// and `doc_token_offsets`, assigns lexicon ids in order of first occurrence,
// keeps the lexicon and its counts in memory, and writes `lexicon` once at
// the end; with index building on it also makes the required indexes of
// those tables (corpus_creator_indexes.h). Statements are prepared once per
// build; rows go in batches of the batch size (one multi-row INSERT per full
// batch). Memory grows with the vocabulary (and the full text of the
// document at hand), not with the length of a document. Used only by the
// corpus creator, on its connection, inside its transaction, on one thread.
#pragma once

#include "base/result.h"
#include "corpus/create/corpus_creator_tokenizer.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"

#include <QPair>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace lexmera {

class CorpusWriter
{
public:
    // Prepares the inserts on DB, whose tables must exist, empty (with the
    // full-text tables when FULL_TEXT). TOKEN_TEXT_IS_TYPE: the indexer's
    // token texts are its word forms (the simple word indexer), so documents
    // carry no separate token texts. BATCH_SIZE is at least 1. BUILD_INDEXES:
    // make the required indexes of `corpus`, `docs` and `lexicon` too, but
    // those led by `type_id` only when TYPE_ID_INDEXES.
    static Result<std::unique_ptr<CorpusWriter>> prepare(SqliteDb &db, bool fullText,
                                                         bool tokenTextIsType, int batchSize,
                                                         bool buildIndexes = false,
                                                         bool typeIdIndexes = true);
    ~CorpusWriter();

    // Inserts PIECE into the document at hand, whose doc_id is file_count;
    // its first piece starts it. At its last piece the document is counted
    // and named DOC_FILE_NAME, unless it has no non-blank row: then its rows
    // are taken back and it takes no number. Returns whether PIECE completed
    // a document that was kept. Fails on a database error.
    Result<bool> addPiece(const DocumentTokens &piece, const QString &docFileName);

    // Marks the state after the last completed input; discardSinceMark then
    // takes back every row and count written since (an input whose later part
    // failed). Cost: a copy of the lexicon counts.
    void mark();
    Status discardSinceMark();

    // Ends the corpus rows, after the last input: makes the indexes that are
    // made after the rows, appending each one's name and seconds to
    // INDEX_SECONDS (may be null); the corpus table and all its indexes are
    // then complete. Call once, before writeLexicon. Fails on a database
    // error.
    Status finishRows(QVector<QPair<QString, double>> *indexSeconds);

    // Inserts the lexicon in type_id order, with range_lc. Call once, last.
    Status writeLexicon();

    // Seconds spent in addPiece so far.
    double writingSeconds() const;

    // file_count, token_count (non-blank rows), type_count (distinct token
    // texts) of what was added so far.
    CorpusCounts counts() const;

private:
    class Impl;
    explicit CorpusWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// What one input gave the corpus.
struct WrittenInput
{
    std::vector<qint64> documents; // doc_ids of its documents, in order
    QString fileError;             // the file was passed over; nothing of it kept
    QString fileWarning;           // the file was kept, and is to be listed with this
    bool outOfMemory = false;      // reading it ran out of memory
};

// Takes the batches of input INDEX from POOL and writes them with WRITER,
// naming each document by DOCUMENT_NAME(doc_id); rows are released from HELD
// as they are written. When the input ends with a file error, what it wrote
// is taken back. Fails on a database error; running out of memory, while
// reading or while writing, sets outOfMemory (the build cannot go on). Never
// throws.
Result<WrittenInput> writeInput(InputTokenizerPool &pool, int index, CorpusWriter &writer,
                                HeldRows &held,
                                const std::function<QString(qint64 docId)> &documentName);

} // namespace lexmera
