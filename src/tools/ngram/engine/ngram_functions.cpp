// SLOT_FILLERS, COUNT_SLOT_TYPES, ENTROPY and TTRATIO.
#include "tools/ngram/engine/ngram_functions.h"

#include "corpus/store/sqlite_db.h"
#include "tools/word/engine/wordlist_functions.h"

#include <QHash>
#include <QStringList>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>

namespace lexmera {
namespace ngram {

namespace {

QString textArgument(sqlite3_value *value)
{
    // Converts with the byte length SQLite reports rather than relying on a terminating NUL.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

// None becomes SQL NULL.
void resultDouble(sqlite3_context *context, const std::optional<double> &value)
{
    if (value)
        sqlite3_result_double(context, *value);
    else
        sqlite3_result_null(context);
}

// Whether the UTF-8 text of VALUE holds no delimiter, so it is one filler:
// most groups of a large run have a single occurrence, and this spares them
// the conversions of the general path.
bool singleFiller(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    // A null text pointer is read as the empty string.
    const std::string_view text(bytes ? bytes : "", size_t(sqlite3_value_bytes(value)));
    return text.find(wordlist::kDelimiter) == std::string_view::npos;
}

// With no delimiter the value is its own summary with "(1)" appended, for example "cat" gives
// "cat(1)"; otherwise countFeatures counts the pieces.
void countSlotTypes(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (singleFiller(argv[0])) {
        std::string one(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                        size_t(sqlite3_value_bytes(argv[0])));
        one += "(1)";
        // SQLITE_TRANSIENT makes SQLite copy the text before the local string is destroyed.
        sqlite3_result_text(context, one.data(), int(one.size()), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray bytes = wordlist::countFeatures(textArgument(argv[0])).toUtf8();
    sqlite3_result_text(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

// SLOT_FILLERS keeps a pointer to its heap state in the aggregate context;
// xFinal runs for every context SQLite made, also for a statement that
// failed or was interrupted, so the state is freed there.
void slotFillersStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    // The aggregate context holds only a pointer, zeroed by SQLite on first use, so *state stays
    // null until the first non-NULL value arrives.
    auto **state =
        static_cast<SlotFillers **>(sqlite3_aggregate_context(context, sizeof(SlotFillers *)));
    // A null context means SQLite could not allocate it.
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // NULL values are skipped; a group of only NULLs never allocates state, and the final step
    // returns NULL.
    if (sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return;
    // No exception may leave through SQLite's frames: a failed allocation
    // fails the statement.
    try {
        if (!*state)
            *state = new SlotFillers;
        const auto *value = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
        (*state)->add(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), value,
                      sqlite3_value_bytes(argv[2]));
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

void slotFillersFinal(sqlite3_context *context)
{
    // Size 0 asks for the context without allocating one; it is null when no step ran for the
    // group.
    auto **state = static_cast<SlotFillers **>(sqlite3_aggregate_context(context, 0));
    if (!state || !*state) {
        sqlite3_result_null(context);
        return;
    }
    std::optional<std::string> text;
    bool failed = false;
    try {
        text = (*state)->joined();
    } catch (const std::bad_alloc &) {
        failed = true;
    }
    // The state is freed before the result is set, on the success, empty and failure paths alike.
    delete *state;
    *state = nullptr;
    if (failed)
        sqlite3_result_error_nomem(context);
    else if (text)
        sqlite3_result_text64(context, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else
        sqlite3_result_null(context);
}

void entropy(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int64_t n = sqlite3_value_int64(argv[0]);
    // n must be positive because normalisedEntropy gives none otherwise; one piece gives 0.0, as
    // the counted path does when k is 1.
    if (n > 0 && singleFiller(argv[1])) {
        sqlite3_result_double(context, 0.0); // one distinct filler
        return;
    }
    resultDouble(context, normalisedEntropy(n, textArgument(argv[1])));
}

void ttratio(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // TOKENS of 0 gives NULL.
    resultDouble(context,
                 typeTokenRatio(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1])));
}

} // namespace

void SlotFillers::add(int64_t doc, int64_t occurrence, const char *value, int bytes)
{
    // Tracks whether the pieces arrived sorted by (doc, occurrence), so joined() can skip sorting.
    if (!m_pieces.empty()) {
        const Piece &last = m_pieces.back();
        if (doc < last.doc || (doc == last.doc && occurrence < last.occurrence))
            m_inOrder = false;
    }
    // A null or non-positive length is stored as an empty piece, which still takes a place in the
    // join.
    const size_t length = value && bytes > 0 ? size_t(bytes) : 0;
    m_pieces.push_back({doc, occurrence, m_values.size(), length});
    // The bytes go into one buffer; each piece keeps only its offset and length.
    m_values.append(value ? value : "", length);
}

std::optional<std::string> SlotFillers::joined() const
{
    if (m_pieces.empty())
        return std::nullopt;
    // Sorts indices rather than pieces; stable_sort keeps the order of adding for equal keys.
    std::vector<size_t> order(m_pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (!m_inOrder)
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            const Piece &x = m_pieces[a];
            const Piece &y = m_pieces[b];
            return x.doc != y.doc ? x.doc < y.doc : x.occurrence < y.occurrence;
        });
    const std::string_view delimiter(wordlist::kDelimiter);
    std::string text;
    // Reserves the exact size: all value bytes plus one delimiter between each pair of pieces,
    // m_pieces being non-empty here.
    text.reserve(m_values.size() + (m_pieces.size() - 1) * delimiter.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            text.append(delimiter);
        const Piece &piece = m_pieces[order[i]];
        text.append(m_values, piece.offset, piece.bytes);
    }
    return text;
}

std::optional<double> normalisedEntropy(int64_t n, const QString &values)
{
    if (n <= 0)
        return std::nullopt;
    // Counted in order of first occurrence, so that the sum is taken in one
    // order in every run and the rounded result never differs between runs.
    QVector<int64_t> counts;
    QHash<QString, int> index;
    // split always yields at least one piece, even for an empty text, so counts is never empty.
    for (const QString &piece : values.split(QLatin1String(wordlist::kDelimiter))) {
        const auto it = index.constFind(piece);
        if (it == index.cend()) {
            index.insert(piece, counts.size());
            counts.push_back(1);
        } else {
            ++counts[it.value()];
        }
    }
    // With k = 1 the divisor ln k would be 0.
    if (counts.size() == 1)
        return 0.0;
    double sum = 0;
    for (int64_t c : counts) {
        // p uses N, not the number of pieces. For example, N 4 with pieces a, a, b, c gives counts
        // 2, 1, 1, a sum of about 1.0397, and 1.0397 / ln 3 ≈ 0.946.
        const double p = double(c) / double(n);
        sum -= p * std::log(p);
    }
    return sum / std::log(double(counts.size()));
}

std::optional<double> typeTokenRatio(int64_t types, int64_t tokens)
{
    if (tokens == 0)
        return std::nullopt;
    // For example, 3 types over 12 tokens give 0.25.
    return double(types) / double(tokens);
}

Status registerNgramFunctions(SqliteDb &db)
{
    struct Function
    {
        const char *name;
        int arguments;
        void (*call)(sqlite3_context *, int, sqlite3_value **);
    };
    const Function functions[] = {
        {"COUNT_SLOT_TYPES", 1, countSlotTypes}, {"ENTROPY", 2, entropy}, {"TTRATIO", 2, ttratio}};
    for (const Function &f : functions) {
        // SQLITE_DETERMINISTIC declares that equal arguments always give equal results, which each
        // of these functions keeps.
        if (sqlite3_create_function_v2(db.handle(), f.name, f.arguments,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.call, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            return makeError(
                QStringLiteral("%1 could not be registered.").arg(QString::fromLatin1(f.name)),
                db.errorMessage());
    }
    // Registered as an aggregate: no scalar callback, with step and final set.
    if (sqlite3_create_function_v2(db.handle(), "SLOT_FILLERS", 3,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                   slotFillersStep, slotFillersFinal, nullptr) != SQLITE_OK)
        return makeError(QStringLiteral("SLOT_FILLERS could not be registered."),
                         db.errorMessage());
    return Status::success();
}

} // namespace ngram
} // namespace lexmera
