// The names of the core tables of a corpus built from texts and of the
// full-text span index, for every module that reads or writes them by name.
// Their columns and the statements that create them are in schema.h, which
// includes this header; corpus_info.h reads its own table and the full-text
// tables' presence through these names alone.
#pragma once

namespace lexmera {
namespace schema {

inline constexpr char kCorpus[] = "corpus";
inline constexpr char kCorpusInfo[] = "corpus_info";
inline constexpr char kDocs[] = "docs";
inline constexpr char kSpans[] = "spans";
inline constexpr char kLexicon[] = "lexicon";
inline constexpr char kDocsFulltext[] = "docs_fulltext";
inline constexpr char kDocTokenOffsets[] = "doc_token_offsets";
inline constexpr char kDocTokenOffsetsSpanIndex[] = "doc_token_offsets_doc_span_idx";

} // namespace schema
} // namespace lexmera
