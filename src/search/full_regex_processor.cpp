// Full Regex matching over docs_fulltext; see full_regex_processor.h. The
// document's text is handed to ICU as UTF-16 without copying; ICU's offsets
// are turned into code-point offsets on the way, since doc_token_offsets
// counts code points. The time limit is a wall-clock deadline checked from
// ICU's match and find-progress callbacks.
#include "search/full_regex_processor.h"

#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/schema.h"
#include "search/regex_errors.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>

namespace lexmera {

namespace {

// Used as the message for every database failure of a run: a failed prepare here or a failed step
// through readError.
const char *const kTablesUnreadable = "Full Regex tables could not be read.";

using Clock = std::chrono::steady_clock;

// The deadline of one document. ICU calls the match callback every few
// thousand backtracking states and the find-progress callback once per start
// position; the latter is checked every 256 calls to keep the clock off the
// hot path of a plain scan.
struct Deadline
{
    // False means stillInTime always returns true. It is set only when the matcher was created and
    // a positive limit was given.
    bool limited = false;
    Clock::time_point at;
    // Sticky: once the clock has passed `at`, every later call returns false. After the find loop,
    // matchDocument reads this flag to tell a time-out from other ICU failures.
    bool expired = false;
    // Counts find-progress calls for the every-256th-call check. Unsigned, so wrapping around is
    // harmless.
    unsigned findCalls = 0;

    // Reads the clock at most once per call. Returning false makes ICU stop the match with a
    // failure status, which ends the find loop in matchDocument.
    bool stillInTime()
    {
        if (!limited)
            return true;
        if (Clock::now() >= at)
            expired = true;
        return !expired;
    }
};

// The context is the Deadline given to setMatchCallback. ICU's callback type passes it as const
// void*, hence the const_cast; the step count is ignored.
UBool U_CALLCONV onMatchSteps(const void *context, int32_t)
{
    return static_cast<Deadline *>(const_cast<void *>(context))->stillInTime();
}

UBool U_CALLCONV onFindProgress(const void *context, int64_t)
{
    auto *deadline = static_cast<Deadline *>(const_cast<void *>(context));
    // The low 8 bits are zero only on calls 256, 512, 768 and so on. Calls 1 to 255 return true
    // without touching the clock.
    if ((++deadline->findCalls & 0xFFu) != 0)
        return true;
    return deadline->stillInTime();
}

// Turns increasing UTF-16 positions of one text into code-point positions.
class CodePointCursor
{
public:
    // Keeps a reference, so the text must outlive the cursor. In matchDocument it is the caller's
    // text, which does.
    explicit CodePointCursor(const QString &text) : m_text(text) {}

    // Positions must not decrease between calls. The state carries over, so all matches of a
    // document cost one pass over its text. A surrogate pair counts once, as does an unpaired
    // surrogate. Example: for "a😀b" (UTF-16 units a, high, low, b), advanceTo(3) steps over "a"
    // and the pair and returns 2. A position past the end stops at the text's size.
    int64_t advanceTo(int utf16Pos)
    {
        const int size = m_text.size();
        while (m_utf16 < utf16Pos && m_utf16 < size) {
            if (m_text.at(m_utf16).isHighSurrogate() && m_utf16 + 1 < size &&
                m_text.at(m_utf16 + 1).isLowSurrogate())
                m_utf16 += 2;
            else
                m_utf16 += 1;
            ++m_codePoints;
        }
        return m_codePoints;
    }

private:
    const QString &m_text;
    int m_utf16 = 0;
    int64_t m_codePoints = 0;
};

enum class DocEnd { Completed, TimedOut, Failed };

// Holds the matches found before a time-out or failure as well, since the loop only appends.
struct DocRun
{
    QVector<FullRegexMatch> matches;
    DocEnd end = DocEnd::Completed;
    QString detail; // the engine's error text of a failed document
};

// Builds a read-only ICU alias of the QString's UTF-16 buffer (isTerminated false, explicit
// length). The text must therefore stay alive and unchanged while the matcher runs.
DocRun matchDocument(const icu::RegexPattern &pattern, int64_t docId, const QString &text,
                     const QVector<TokenOffset> &offsets, double seconds)
{
    DocRun run;
    // The matcher keeps a reference to INPUT, so INPUT is declared first.
    const icu::UnicodeString input(false, reinterpret_cast<const UChar *>(text.utf16()),
                                   text.size());
    UErrorCode status = U_ZERO_ERROR;
    // Each call makes its own matcher from the shared compiled pattern. If creation fails, the
    // status is a failure and the loop below never dereferences the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    Deadline deadline;
    // A limit of zero or less installs no callbacks, so the document runs unbounded.
    if (U_SUCCESS(status) && seconds > 0) {
        deadline.limited = true;
        // The fractional seconds are converted to the steady clock's tick type, so 0.2 becomes 200
        // ms from now. The deadline is taken once per document, before the first find.
        deadline.at = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(seconds));
        // Both callbacks share one Deadline. A failure to install either leaves status failed, so
        // the loop is skipped and the document counts as failed.
        matcher->setMatchCallback(&onMatchSteps, &deadline, status);
        matcher->setFindProgressCallback(&onFindProgress, &deadline, status);
    }
    // One cursor per document. find() yields non-overlapping matches left to right, so start and
    // then end always feed it increasing positions.
    CodePointCursor cursor(text);
    // find() continues after the previous match and steps over an empty one
    // by a whole code point.
    while (U_SUCCESS(status) && matcher->find(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        // Empty matches give no span to map, so they are dropped.
        if (end <= start)
            continue;
        // Converts ICU's UTF-16 offsets into code points. In "a😀b" a match of "b" at UTF-16 [3,4)
        // becomes [2,3).
        const int64_t charStart = cursor.advanceTo(start);
        const int64_t charEnd = cursor.advanceTo(end);
        const auto range = FullRegexProcessor::map_span_to_token_range(charStart, charEnd, offsets);
        // A match lying wholly in a gap between token spans, or outside every span, is dropped.
        if (!range)
            continue;
        run.matches.push_back({docId, charStart, charEnd, range->first, range->last});
    }
    // find() returning false with a success status just means the end of the text; only a failure
    // status reaches here.
    if (U_FAILURE(status)) {
        // Any of ICU's own time-out, a stop by our callback, or the sticky flag counts as a
        // time-out rather than a failure.
        if (deadline.expired || status == U_REGEX_TIME_OUT || status == U_REGEX_STOPPED_BY_CALLER) {
            run.end = DocEnd::TimedOut;
        } else {
            run.end = DocEnd::Failed;
            // The engine's error words with the first letter capitalised and a full stop added
            // become the per-document detail.
            QString words = regexErrorWords(status);
            words[0] = words.at(0).toUpper();
            run.detail = words + QLatin1Char('.');
        }
    }
    return run;
}

Error readError(SqliteDb &db)
{
    // Takes SQLite's current error text from the connection as the detail.
    return makeError(QString::fromLatin1(kTablesUnreadable), db.errorMessage());
}

} // namespace

// Defaulted here, where icu::RegexPattern is a complete type, so the unique_ptr can delete it. The
// header only forward-declares the class.
FullRegexPattern::FullRegexPattern() = default;
FullRegexPattern::~FullRegexPattern() = default;
FullRegexPattern::FullRegexPattern(FullRegexPattern &&) noexcept = default;
FullRegexPattern &FullRegexPattern::operator=(FullRegexPattern &&) noexcept = default;

Result<FullRegexPattern> FullRegexProcessor::compile_pattern(const QString &pattern,
                                                             bool case_sensitive)
{
    // Multi-line is always on, so "^" and "$" match at every line start and end of the document.
    uint32_t flags = UREGEX_MULTILINE;
    if (!case_sensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(pattern.utf16()),
                                    pattern.size());
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, parseError, status));
    // Both the status and the pointer are checked before the pattern is used.
    if (U_FAILURE(status) || !compiled) {
        return makeError(
            QStringLiteral("Invalid Full Regex pattern:"),
            regexCompileErrorText(status, pattern, parseError.line > 1 ? -1 : parseError.offset));
    }
    FullRegexPattern result;
    result.m_pattern = std::move(compiled);
    result.m_source = pattern;
    result.m_caseSensitive = case_sensitive;
    return result;
}

std::optional<TokenRange>
FullRegexProcessor::map_span_to_token_range(int64_t match_start, int64_t match_end_excl,
                                            const QVector<TokenOffset> &offsets)
{
    // An empty or reversed span, or a document without offsets, maps to nothing.
    if (match_end_excl <= match_start || offsets.isEmpty())
        return std::nullopt;
    // Spans are in text order, so both ends are found by binary search.
    const auto first =
        std::upper_bound(offsets.begin(), offsets.end(), match_start,
                         [](int64_t pos, const TokenOffset &t) { return pos < t.char_end_excl; });
    // Finds the first token starting at or after match_end_excl. For match [2,6) that is token 3,
    // so the last touched token is the one before it, token 2. Both searches need starts and ends
    // non-decreasing through the vector.
    auto afterLast =
        std::lower_bound(offsets.begin(), offsets.end(), match_end_excl,
                         [](const TokenOffset &t, int64_t pos) { return t.char_start < pos; });
    // The match starts after every span has ended, or ends before the first span begins.
    if (first == offsets.end() || afterLast == offsets.begin())
        return std::nullopt;
    const auto last = afterLast - 1;
    // The gap case. With spans [0,3) and [5,8), match [3,5) gives first = the second span and last
    // = the first span, so nothing is returned.
    if (last < first)
        return std::nullopt;
    // Returns stored doc_token_ids, not vector indices.
    return TokenRange{first->doc_token_id, last->doc_token_id};
}

FullRegexCapability FullRegexProcessor::get_full_regex_capability(const QString &corpus_path)
{
    const auto unavailable = [](const char *reason) {
        return FullRegexCapability{false, QString::fromLatin1(reason)};
    };
    const char *const rebuild = "Corpus must be rebuilt with Full Regex storage enabled.";
    const char *const unreadable = "Corpus metadata could not be read.";

    // A path of only whitespace also counts as no corpus.
    if (corpus_path.trimmed().isEmpty())
        return unavailable("No corpus loaded.");
    auto opened = connect_with_busy_timeout(corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                            SqliteDb::Mode::ReadOnly);
    if (!opened)
        return unavailable("Corpus could not be opened.");
    SqliteDb db = std::move(opened).value();

    // Only the first row's format is read.
    auto format = db.prepare(QStringLiteral("SELECT format FROM corpus_info LIMIT 1"));
    if (!format)
        return unavailable(unreadable);
    switch (format->step()) {
    case Statement::Step::Done:
        return unavailable("Corpus metadata is missing.");
    case Statement::Step::Error:
        return unavailable(unreadable);
    case Statement::Step::Row:
        break;
    }
    if (format->text(0) != QLatin1String(kFormatRawFiles))
        return unavailable("Full Regex is available only for raw-files corpora.");
    // Drops the prepared statement before readCorpusInfo runs its own reads on the same
    // connection.
    format = Statement();

    const auto row = readCorpusInfo(db);
    if (!row)
        return unavailable(unreadable);
    const QString flagKey = QString::fromLatin1(info_key::supports_full_regex);
    // The flag must be present and exactly 1. A value of 0 or 2, or no flag at all, asks for a
    // rebuild.
    if (!row->contains(flagKey) || row->integer(flagKey) != 1)
        return unavailable(rebuild);
    if (!offersFullRegex(db, *row))
        return unavailable("Full Regex tables are missing. Rebuild the corpus.");
    return FullRegexCapability{true, QString()};
}

Result<FullRegexOutcome> FullRegexProcessor::forEachDocMatches(SqliteDb &db,
                                                               const FullRegexPattern &pattern,
                                                               const FullRegexRunOptions &options,
                                                               const DocMatchesFn &fn)
{
    // Debug builds stop here; release builds return the error instead.
    Q_ASSERT(pattern.isValid());
    if (!pattern.isValid())
        return makeError(QStringLiteral("Invalid Full Regex pattern:"));
    QString docsSql = QStringLiteral("SELECT doc_id, full_text FROM %1")
                          .arg(QString::fromLatin1(schema::kDocsFulltext));
    if (options.docId)
        docsSql += QStringLiteral(" WHERE doc_id = ?");
    // doc_id order is what gives FN and the outcome lists their documented order.
    docsSql += QStringLiteral(" ORDER BY doc_id");
    auto docs = db.prepare(docsSql);
    if (!docs)
        return makeError(QString::fromLatin1(kTablesUnreadable), docs.error().detail);
    if (options.docId)
        docs->bind(1, *options.docId);
    // Prepared once and re-bound for each document. ORDER BY doc_token_id gives
    // map_span_to_token_range the order it searches.
    auto offsetsStmt = db.prepare(
        QStringLiteral("SELECT doc_token_id, char_start, char_end_excl FROM %1 WHERE doc_id = ? "
                       "ORDER BY doc_token_id")
            .arg(QString::fromLatin1(schema::kDocTokenOffsets)));
    if (!offsetsStmt)
        return makeError(QString::fromLatin1(kTablesUnreadable), offsetsStmt.error().detail);

    FullRegexOutcome outcome;
    QVector<TokenOffset> offsets;
    for (;;) {
        const Statement::Step step = docs->step();
        if (step == Statement::Step::Done)
            break;
        // A step error ends the whole run with an error. Matches already handed to FN stay
        // delivered.
        if (step == Statement::Step::Error)
            return readError(db);
        const int64_t docId = docs->int64(0);
        // The vector is reused across documents, so its capacity is kept.
        offsets.clear();
        // The statement must be reset before it can be re-bound and stepped for the next document.
        offsetsStmt->reset();
        offsetsStmt->bind(1, docId);
        Statement::Step offsetStep;
        while ((offsetStep = offsetsStmt->step()) == Statement::Step::Row)
            offsets.push_back(
                {offsetsStmt->int64(0), offsetsStmt->int64(1), offsetsStmt->int64(2)});
        if (offsetStep == Statement::Step::Error)
            return readError(db);
        // Such a document reaches neither FN nor the outcome. Its text is not even read.
        if (offsets.isEmpty())
            continue;
        const QString text = docs->text(1);
        DocRun run =
            matchDocument(*pattern.icuPattern(), docId, text, offsets, options.timeLimitSeconds);
        // A timed-out or failed document still passes its partial matches to FN below.
        if (run.end == DocEnd::TimedOut) {
            outcome.timed_out_doc_ids.push_back(docId);
        } else if (run.end == DocEnd::Failed) {
            outcome.failed_doc_ids.push_back(docId);
            outcome.failure_details.push_back(run.detail);
        }
        // Stopping early is not an error: the outcome gathered so far is returned.
        if (!fn(docId, run.matches))
            break;
    }
    return outcome;
}

Result<FullRegexOutcome>
FullRegexProcessor::collect_doc_full_regex_matches(SqliteDb &db, const FullRegexPattern &pattern,
                                                   const FullRegexRunOptions &options)
{
    QVector<FullRegexMatch> all;
    auto outcome = forEachDocMatches(db, pattern, options,
                                     [&all](int64_t, const QVector<FullRegexMatch> &matches) {
                                         all += matches;
                                         return true;
                                     });
    // On an error the collected matches are discarded along with the outcome.
    if (outcome)
        outcome->matches = std::move(all);
    return outcome;
}

QStringList FullRegexProcessor::corpusOutcomeWarnings(const FullRegexOutcome &outcome)
{
    QStringList warnings;
    if (!outcome.timed_out_doc_ids.isEmpty())
        warnings << QStringLiteral("Full Regex timed out for %1 file(s).")
                        .arg(outcome.timed_out_doc_ids.size());
    if (!outcome.failed_doc_ids.isEmpty())
        warnings << QStringLiteral("Full Regex failed for %1 file(s).")
                        .arg(outcome.failed_doc_ids.size());
    return warnings;
}

QString FullRegexProcessor::fileOutcomeWarning(const FullRegexOutcome &outcome)
{
    // A time-out takes precedence when both lists are non-empty.
    if (!outcome.timed_out_doc_ids.isEmpty())
        return QStringLiteral("Full Regex search timed out for this file. Please simplify the "
                              "pattern.");
    if (!outcome.failed_doc_ids.isEmpty())
        return QStringLiteral("Full Regex search failed:\n\n") + outcome.failure_details.value(0);
    return QString();
}

} // namespace lexmera
