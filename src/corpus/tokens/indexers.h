// The three tokenising indexers: they cut a filtered document text into token
// rows and split each token into word form, tag and headword, giving the
// text columns of the `corpus` table. The creator numbers the rows, assigns
// lexicon ids and writes them; nothing here touches a database.
//
//   "simple_word_indexer"          matches of the token pattern; every
//                                  document starts with a blank row
//   "simple_word_bibertag_indexer" one token per line: word, tag=headword
//   anything else                  whitespace-separated word_tag_headword
//
// An Indexer is immutable once made and may be used from one worker at a time
// or shared read-only between threads (each call makes its own matcher).
#pragma once

#include "base/result.h"
#include "corpus/tokens/icu_regex.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace lexmera {

// One token row. A row whose `type` is empty is a blank row: it carries text
// in `type_ws` but is no word. char_start/char_end_excl are the row's span in
// the document's full text (the concatenation of `type` and `type_ws` over
// its rows), in code points; only Indexer::indexDocument sets them.
struct TokenEntry
{
    QString type;
    QString type_lc;
    QString type_ws;
    QString pos;
    QString headword;
    qint64 char_start = 0;
    qint64 char_end_excl = 0;

    bool isBlank() const { return type.isEmpty(); }
};

using TokenEntries = std::vector<TokenEntry>;

enum class IndexerKind { SimpleWord, PosHeadword, TaggedLine };

// "simple_word_indexer" -> SimpleWord, "simple_word_bibertag_indexer" ->
// TaggedLine, any other value -> PosHeadword.
IndexerKind indexerKindFromName(const QString &indexer);
// The `indexer_type` recorded for a build: "type" or "type_pos_headword".
QString indexerTypeFor(IndexerKind kind);

// Flat token lists (token, following text, token, following text, ...), one
// per indexer, and the entry of one (token, following text) pair. The simple
// word list starts with an empty token, so its first pair is always a blank
// row; empty matches of the pattern are passed over. It fails when a match
// run fails or exceeds the pattern's time limit.
Result<QStringList> get_simple_word_indexer_tokens(const QString &text, const IcuRegex &pattern);
QStringList get_default_tokens(const QString &text);
QStringList get_simple_word_bibertag_indexer_tokens(const QString &text);
TokenEntry get_simple_word_indexer_token_entry(const QString &token, const QString &following);
TokenEntry get_default_token_entry(const QString &token, const QString &following);
TokenEntry get_simple_word_bibertag_indexer_token_entry(const QString &token,
                                                        const QString &following);

class Indexer
{
public:
    // Makes the indexer named INDEXER. For the simple word indexer
    // TOKEN_PATTERN is compiled here, once per build; a pattern that does not
    // compile fails with validateTokenPattern's message. The other indexers
    // ignore the pattern.
    static Result<Indexer> create(const QString &indexer, const QString &tokenPattern,
                                  int timeLimitSteps = kRegexTimeLimitSteps);

    IndexerKind kind() const { return m_kind; }

    // The flat token list of TEXT by this indexer.
    Result<QStringList> tokenize_content(const QString &text) const;
    // The row of one (token, following text) pair by this indexer.
    TokenEntry token_entry(const QString &token, const QString &following) const;

    // Receives the rows of a document one at a time: ROW (offsets not set;
    // SINK may change its fields but must not move from them) and the token
    // as it stood in the text (the word form for the simple word indexer, the
    // whole piece or line for the others). Returning false stops the walk.
    using RowSink = std::function<bool(TokenEntry &row, const QString &tokenText)>;

    // Hands the rows of TEXT to SINK in text order as they are found, holding
    // no more of the document than the row at hand: the same rows as
    // tokenize_content followed by token_entry. Fails like
    // get_simple_word_indexer_tokens, after the rows before the failed match
    // run have been handed on; a stop by SINK is no failure.
    Status forEachRow(const QString &text, const RowSink &sink) const;

    // The rows of one document, with their full-text offsets, into ROWS
    // (cleared first): forEachRow collected. Fails like forEachRow; ROWS is
    // then unspecified.
    Status indexDocument(const QString &text, TokenEntries *rows) const;

private:
    IndexerKind m_kind = IndexerKind::SimpleWord;
    std::shared_ptr<const IcuRegex> m_pattern;
};

// Message of a failed match run of the token pattern.
QString tokenPatternRunFailedMessage();

} // namespace lexmera
