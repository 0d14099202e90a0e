// Corpora imported from word lists: two worker objects that turn delimited
// word-list files into a corpus database whose `corpus_info` has `format`
// "word_list" and which holds the tables `wordlist` and `wordlist_info`. The
// word-list builder pages make one per import and run it in a thread of its
// own; the Word and Keyword tools later read the stored list. Indexes come from
// the library's index command, not from here.
//
// Invariants of a finished word-list corpus:
//  1. `wordlist` has the fixed columns `type` TEXT NOT NULL, `pos` TEXT DEFAULT
//     '', `headword` TEXT DEFAULT '', `freq` INTEGER NOT NULL and `range`
//     INTEGER DEFAULT 1 (simple import in this order; complex import: type,
//     freq, pos, headword, range), then every other column of the file as TEXT
//     NOT NULL in file order. One row per entry of the file.
//  2. `wordlist_info` has one row: `search_with_case`, `type_count`,
//     `token_count`, `file_count` (INTEGER NOT NULL), `is_imported` INTEGER
//     DEFAULT 1, `list_type` TEXT DEFAULT 'type', then (complex import) the
//     file's other columns as TEXT NOT NULL.
//  3. `corpus_info` has one row: `type_count`, `token_count` (INTEGER NOT
//     NULL), `full_name`, `short_name`, `encoding`, `indexer_type`, `format`
//     ("word_list"), `file_count` INTEGER DEFAULT 1, `db_version` ("2.0"),
//     `available_in_repo` ("FALSE"), then (complex import) the file's other
//     columns as TEXT NOT NULL. No `indexed` column at creation.
//  4. Column names from files are written as quoted identifiers; every value
//     is bound, as the file's text, except that the counts and flags of 5
//     hold the numbers their texts write.
//  5. Every `freq` and `range` of `wordlist` and every `type_count`,
//     `token_count` and `file_count` of `corpus_info` and `wordlist_info` is a
//     whole number from 0 to 2^53 - 1, and so is the sum of `freq`;
//     `search_with_case` is 0 or 1; no value holds a NUL character. Every
//     entry read from a file is checked before any is written: a file with a
//     value that is no count (a word, an empty text, a sign, a fraction, an
//     exponent), too large a count or sum, a flag other than 0 or 1, or a NUL
//     character is refused with a report that lists each faulty entry, its
//     line and column.
//
// An import builds into a temporary file beside the corpus file and moves it
// over the corpus file only when every step succeeded: a failed import leaves
// an existing corpus of that name as it was and leaves no temporary file.
#pragma once

#include "corpus/convert/text_codec.h"

#include <QObject>
#include <QString>

namespace lexmera {

// What a word-list builder page passes to a creator; plain texts.
struct WordListImportParams
{
    QString db_name;            // the corpus name followed by ".db"; no folder
    QString save_to_path;       // folder of the database; must exist
    QString wordlist_path;      // the word-list file
    QString corpus_info_path;   // complex import only
    QString wordlist_info_path; // complex import only
};

// What the two creators share: their signals and the end of an import.
// Construct on the interface thread, move to a worker thread, and call
// create_corpus there once; its signals reach the page queued.
class WordListCorpusCreator : public QObject
{
    Q_OBJECT
public:
    using Params = WordListImportParams;

    // ENCODING_ERRORS is the setting of how undecodable bytes in the input
    // files are treated, taken by the caller when the import starts.
    WordListCorpusCreator(Params params, DecodeErrors encodingErrors, QObject *parent = nullptr);

    // The corpus file: save_to_path joined with db_name.
    QString databasePath() const;

public slots:
    // Runs the whole import on the calling thread and reports by the signals;
    // cannot be stopped. A media folder that a Delete of a corpus of this
    // name left without its corpus is removed first, as a build from files
    // removes it (removeLeftoverMediaFolder); one that cannot go fails the
    // import, naming it.
    void create_corpus();

signals:
    // Sent last on every path; true on success.
    void signalFinished(bool success);
    void signalProgress(int percent);
    // The database path, once, on success, before signalFinished.
    void signalResult(const QString &databasePath);
    void signalWarning(const QString &message);
    // A message and a report for a scrolling warning box.
    void signalWarningScroll(const QString &message, const QString &report);

protected:
    class Import;
    // The import's own steps on an open, empty database inside one
    // transaction; false when it failed (after its warnings were sent).
    virtual bool build(Import &import) = 0;

    Params m_params;
    DecodeErrors m_encodingErrors;
};

// A corpus from one word-list file: the column names are lower-cased,
// "frequency" read as `freq`, "doc_frequency" and "doc_freq" as `range`;
// `type` and `freq` are required; the counts, `list_type` and `indexer_type`
// are worked out from the list. The first line always holds the column names:
// a file whose first line names no `type` or no `freq` column (a list without
// a line of column names) is refused before any row is written, with a report
// that says so and gives the accepted names and an example.
class CorpusCreatorFromSimpleWordList : public WordListCorpusCreator
{
    Q_OBJECT
public:
    explicit CorpusCreatorFromSimpleWordList(Params params,
                                             DecodeErrors encodingErrors = DecodeErrors::Strict,
                                             QObject *parent = nullptr);

protected:
    bool build(Import &import) override;
};

// A corpus from three files whose first rows are column names, used as given:
// the first entry of the corpus-information file becomes the `corpus_info` row
// (with `format` "word_list"), the first entry of the word-list-information
// file the `wordlist_info` row, and every entry of the word-list file a
// `wordlist` row.
class CorpusCreatorFromComplexWordList : public WordListCorpusCreator
{
    Q_OBJECT
public:
    explicit CorpusCreatorFromComplexWordList(Params params,
                                              DecodeErrors encodingErrors = DecodeErrors::Strict,
                                              QObject *parent = nullptr);

protected:
    bool build(Import &import) override;
};

} // namespace lexmera
