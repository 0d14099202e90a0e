// tables/: what a corpus holds. The core tables' names (table_names.h),
// columns and creation (this header), the corpus_info record, the index
// state, the metadata and media tables, the upgrade of files of older
// versions, the export of result tables and the list types. It reads and
// writes them through store/'s handles and connections and may read inputs
// through convert/. The holds, locks and replacement of a corpus file are
// store/'s, and building a corpus is create/'s.
//
// Core tables of a corpus built from texts (`format` "raw_files"): their
// names, columns in order with SQL types, and the statements that create them
// in a fresh file. The raw-files creator writes them, the indexer indexes
// them, the searches read them by name. `corpus_info` (one row whose columns
// follow the creator's record) is in corpus/tables/corpus_info.h; the metadata and
// media tables, the indexes and the result tables live with their modules.
//
// Invariants of the data (the creator guarantees them; readers rely on them):
//
//  Terms. A document is one input file, or one line of it in row mode. A
//  token row is one token with the text that follows it. A blank row is a
//  token row whose `type` is the empty text: it carries text in `type_ws` but
//  has no `type_id` and no `doc_lex_token_id`, no count includes it and it has
//  no lexicon row. A token text is a token as it stood in the input before it
//  was split into word form, tag and headword; type counts count distinct
//  token texts, not lexicon rows.
//
//  corpus (one row per token row; no key and no index at creation):
//   1. `id` numbers the rows of the whole corpus from 0 without gaps, in
//      build order (documents by `doc_id`, rows in text order), blank rows
//      included. Within a document `id` grows by exactly 1 per row, so the row
//      k places after row r of the same document has `id` r.id + k.
//   2. `doc_token_id` numbers a document's rows from 0, blank rows included.
//   3. `doc_lex_token_id` numbers a document's non-blank rows from 0; null on
//      blank rows. Word adjacency that skips blank rows goes by it.
//   4. `type_id` is the lexicon `type_id` of the row's (`type`, `pos`,
//      `headword`); null on blank rows.
//   5. `type_lc` is the Unicode full lower-case form of `type`; `pos` and
//      `headword` are the empty text when the indexer gives none.
//   6. `type_ws` is the text after the token up to the next token of the
//      document (or the document's end). `type` then `type_ws` over a
//      document's rows in `doc_token_id` order give the filtered text (exactly
//      for the simple word indexer).
//   7. The simple word indexer starts every document with a blank row holding
//      the text before the first token, possibly empty.
//
//  docs (one row per document):
//   8. `doc_id` runs from 0 to file_count - 1 in build order without gaps; a
//      file that yields no document takes no number.
//   9. A document's rows occupy the closed `id` range [`corpus_id_from`,
//      `corpus_id_to`]; `token_count` counts its non-blank rows and
//      `type_count` its distinct token texts.
//
//  lexicon (one row per distinct (`type`, `pos`, `headword`) of the non-blank
//  rows, compared exactly, case included):
//  10. `type_id` runs from 0 in order of first occurrence in the corpus; rows
//      are written in `type_id` order.
//  11. `freq` counts the triple's rows, `range` the documents holding it, and
//      `range_lc` the documents holding any non-blank row with the same
//      `type_lc` (equal for every lexicon row sharing a `type_lc`).
//
//  spans: created empty; nothing writes or reads its rows.
//
//  Full text (only when `supports_full_regex` is 1):
//  12. `docs_fulltext` holds per document the concatenation of `type` and
//      `type_ws` of its rows in `doc_token_id` order.
//  13. `doc_token_offsets` holds one row per `corpus` row, blank rows
//      included: the half-open range [`char_start`, `char_end_excl`) of the
//      row's `type` + `type_ws` in `full_text`, counted in code points (a
//      character outside the BMP counts as one). The ranges of a document tile
//      its text without gap or overlap.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/table_names.h"

#include <QString>

#include <functional>
#include <vector>

namespace lexmera {

class CorpusInfoRecord;

namespace schema {

struct ColumnDef
{
    const char *name;
    const char *type; // as declared, constraints included
};

// Columns in table order.
const std::vector<ColumnDef> &corpusColumns();
const std::vector<ColumnDef> &docsColumns();
const std::vector<ColumnDef> &lexiconColumns();
const std::vector<ColumnDef> &spansColumns();
const std::vector<ColumnDef> &docsFulltextColumns();
const std::vector<ColumnDef> &docTokenOffsetsColumns();

// "INSERT INTO table (c1, ..., cn) VALUES (?, ..., ?)" over COLUMNS, for a
// statement prepared once and bound per row.
QString insertSql(const char *table, const std::vector<ColumnDef> &columns);

struct RawFilesSchemaOptions
{
    // Creates docs_fulltext and doc_token_offsets with their index.
    bool fullText = false;
    // Creates the media tables; called between lexicon and the full-text
    // tables. May be empty.
    std::function<Status(SqliteDb &)> createMediaTables;
};

// Makes a new corpus file one whose free pages can be given back to the file
// system (incremental auto-vacuum; see freeDroppedPages in
// corpus/store/connection.h): the results that the tools drop and rebuild in the
// file then leave no lasting free space behind. Takes effect only while the
// file holds no table yet, so the creators call it before their first table
// (inside their transaction is fine); on a file with tables it changes
// nothing. Fails with SQLite's text.
Status useIncrementalAutoVacuum(SqliteDb &db);

// Creates, on an open connection and inside the caller's transaction, the
// tables of a corpus built from texts in their fixed order, each dropped first
// if it exists: corpus, corpus_info (from INFO, see corpus_info.h), docs,
// spans, lexicon, the media tables, and with full text docs_fulltext and
// doc_token_offsets with their index. A file without tables is first set to
// incremental auto-vacuum (useIncrementalAutoVacuum). Stops at the first
// failure and returns it (SQLite's text in the detail).
Status createRawFilesSchema(SqliteDb &db, const CorpusInfoRecord &info,
                            const RawFilesSchemaOptions &options = {});

// The single steps of createRawFilesSchema, for callers that rebuild one part
// (each drops its tables first).
Status createCorpusTable(SqliteDb &db);
Status createDocsTable(SqliteDb &db);
Status createSpansTable(SqliteDb &db);
Status createLexiconTable(SqliteDb &db);
Status createFullTextTables(SqliteDb &db);

} // namespace schema
} // namespace lexmera
