// The writing half of a raw-files build: inserts each tokenised document into
// `corpus`, `docs` and (with full text) `docs_fulltext` and
// `doc_token_offsets`, assigns lexicon ids in order of first occurrence, keeps
// the lexicon and its counts in memory, and writes `lexicon` once at the end.
// Statements are prepared once per build; rows go in batches of the batch
// size (one multi-row INSERT per full batch). Memory grows with the
// vocabulary, not with the corpus. Used only by the corpus creator, on its
// connection, inside its transaction, on one thread.
#pragma once

#include "app/result.h"
#include "corpus/corpus_creator_tokenizer.h"
#include "corpus/corpus_info.h"
#include "corpus/sqlite_db.h"

#include <memory>

namespace lexmera {

class CorpusWriter
{
public:
    // Prepares the inserts on DB, whose tables must exist (with the full-text
    // tables when FULL_TEXT). TOKEN_TEXT_IS_TYPE: the indexer's token texts
    // are its word forms (the simple word indexer), so documents carry no
    // separate token texts. BATCH_SIZE is at least 1.
    static Result<std::unique_ptr<CorpusWriter>> prepare(SqliteDb &db, bool fullText,
                                                         bool tokenTextIsType, int batchSize);
    ~CorpusWriter();

    // Inserts DOC as document DOC_ID named DOC_FILE_NAME and merges its counts
    // into the corpus totals. Fails on a database error.
    Status addDocument(const DocumentTokens &doc, qint64 docId, const QString &docFileName);

    // Inserts the lexicon in type_id order, with range_lc. Call once, last.
    Status writeLexicon();

    // file_count, token_count (non-blank rows), type_count (distinct token
    // texts) of what was added so far.
    CorpusCounts counts() const;

private:
    class Impl;
    explicit CorpusWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace lexmera
