// Full Regex search: one regular expression run over the stored continuous
// text of each document (docs_fulltext), so that a match may span tokens and
// the text between them. Decides whether a corpus offers the option, compiles
// the pattern (ICU), matches document by document under a wall-clock limit per
// document and maps every match to the tokens it touches (doc_token_offsets).
// Turning matches into hits is left to the KWIC, Plot and File View workers.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <unicode/uversion.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace lexmera {

class SqliteDb;

// Seconds of matching allowed per document.
inline constexpr double kFullRegexTimeLimitSeconds = 0.2;

// One match. Offsets count code points of the document's full_text from 0 (a
// character outside the BMP counts as one), as doc_token_offsets does.
struct FullRegexMatch
{
    int64_t doc_id = 0;
    int64_t char_start = 0;    // first character of the match
    int64_t char_end_excl = 0; // the character after it
    int64_t token_start = 0;   // doc_token_id of the first token the match touches
    int64_t token_end = 0;     // doc_token_id of the last one (inclusive)

    bool operator==(const FullRegexMatch &o) const
    {
        return doc_id == o.doc_id && char_start == o.char_start &&
               char_end_excl == o.char_end_excl && token_start == o.token_start &&
               token_end == o.token_end;
    }
};

// One row of doc_token_offsets: the token's type and the text after it,
// [char_start, char_end_excl) in code points.
struct TokenOffset
{
    int64_t doc_token_id = 0;
    int64_t char_start = 0;
    int64_t char_end_excl = 0;
};

struct TokenRange
{
    int64_t first = 0; // doc_token_id, inclusive
    int64_t last = 0;  // doc_token_id, inclusive
};

struct FullRegexCapability
{
    bool available = false;
    QString reason; // empty when available, else the text for the tool tip
};

// A compiled Full Regex pattern: multi-line ("^" and "$" also match at line
// starts and ends), case-insensitive unless compiled case-sensitive. Immutable
// once compiled; each run makes its own matcher, so one pattern may be shared
// between threads. Move-only.
class FullRegexPattern
{
public:
    FullRegexPattern();
    ~FullRegexPattern();
    FullRegexPattern(FullRegexPattern &&) noexcept;
    FullRegexPattern &operator=(FullRegexPattern &&) noexcept;
    FullRegexPattern(const FullRegexPattern &) = delete;
    FullRegexPattern &operator=(const FullRegexPattern &) = delete;

    bool isValid() const { return m_pattern != nullptr; }
    const QString &pattern() const { return m_source; }
    bool caseSensitive() const { return m_caseSensitive; }
    const icu::RegexPattern *icuPattern() const { return m_pattern.get(); }

private:
    friend class FullRegexProcessor;
    std::unique_ptr<icu::RegexPattern> m_pattern;
    QString m_source;
    bool m_caseSensitive = true;
};

// What one run over the documents gave. A document that ran out of time or
// failed keeps the matches it gave before and is listed once.
struct FullRegexOutcome
{
    QVector<FullRegexMatch> matches;    // in doc_id order, left to right
    QVector<int64_t> timed_out_doc_ids; // in doc_id order
    QVector<int64_t> failed_doc_ids;    // in doc_id order
    QStringList failure_details;        // the problem in words, one per failed document
};

struct FullRegexRunOptions
{
    double timeLimitSeconds = kFullRegexTimeLimitSeconds; // per document; <= 0: no limit
    std::optional<int64_t> docId;                         // only this document (File View)
};

class FullRegexProcessor
{
public:
    // Compiles PATTERN in multi-line mode, ignoring case unless CASE_SENSITIVE.
    // On failure the message is "Invalid Full Regex pattern:" and the detail
    // the problem in words with its position (regexCompileErrorText), e.g.
    // "An unclosed parenthesis "(" at position 3 of the pattern "lov(e".".
    // Any thread.
    static Result<FullRegexPattern> compile_pattern(const QString &pattern,
                                                    bool case_sensitive = true);

    // The tokens that the match [MATCH_START, MATCH_END_EXCL) touches: the
    // first token whose span ends after the start, the last whose span begins
    // before the end. OFFSETS must be ordered by doc_token_id with spans in
    // text order (as the corpus stores them). Nothing when either is missing,
    // for an empty span, or when the span falls in a gap between tokens.
    static std::optional<TokenRange> map_span_to_token_range(int64_t match_start,
                                                             int64_t match_end_excl,
                                                             const QVector<TokenOffset> &offsets);

    // Whether the corpus at CORPUS_PATH offers Full Regex, with the reason when
    // it does not ("No corpus loaded." for an empty path, without opening
    // anything). Opens its own read-only connection and closes it in every
    // case. Any thread.
    static FullRegexCapability get_full_regex_capability(const QString &corpus_path);

    // Called once per document that has token offsets, in doc_id order, with
    // that document's matches (possibly none). Return false to stop the run.
    using DocMatchesFn = std::function<bool(int64_t doc_id, const QVector<FullRegexMatch> &)>;

    // Runs PATTERN over every document of docs_fulltext (or only
    // OPTIONS.docId), reading one document and its offsets at a time, and
    // hands each document's matches to FN. Empty matches and matches that touch
    // no token are skipped; a document without offsets is skipped and counted
    // nowhere. Timed-out and failed documents are listed in the returned
    // outcome (whose `matches` stays empty: they went to FN). A database error
    // fails the run with the message "Full Regex tables could not be read." and
    // SQLite's text as the detail. The thread that owns DB.
    static Result<FullRegexOutcome> forEachDocMatches(SqliteDb &db, const FullRegexPattern &pattern,
                                                      const FullRegexRunOptions &options,
                                                      const DocMatchesFn &fn);

    // The same, collecting all matches into the outcome. The thread that owns DB.
    static Result<FullRegexOutcome>
    collect_doc_full_regex_matches(SqliteDb &db, const FullRegexPattern &pattern,
                                   const FullRegexRunOptions &options = {});

    // The texts the tools report for a run that went through (errors of
    // compile_pattern and of a run carry theirs: Error::text()).
    // KWIC and Plot (whole corpus): "Full Regex timed out for N file(s)." and
    // "Full Regex failed for N file(s).", each only when N > 0; the matches
    // found are used anyway.
    static QStringList corpusOutcomeWarnings(const FullRegexOutcome &outcome);
    // File View (one document): the timed-out or failed text, or empty when the
    // document's matches can be shown.
    static QString fileOutcomeWarning(const FullRegexOutcome &outcome);
};

} // namespace lexmera
