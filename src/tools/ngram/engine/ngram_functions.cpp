// COUNT_SLOT_TYPES, ENTROPY and TTRATIO.
#include "tools/ngram/engine/ngram_functions.h"

#include "corpus/sqlite_db.h"
#include "tools/word/engine/wordlist_functions.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <string_view>

namespace lexmera {
namespace ngram {

namespace {

QString textArgument(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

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
    const std::string_view text(bytes ? bytes : "", size_t(sqlite3_value_bytes(value)));
    return text.find(wordlist::kDelimiter) == std::string_view::npos;
}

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
        sqlite3_result_text(context, one.data(), int(one.size()), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray bytes = wordlist::countFeatures(textArgument(argv[0])).toUtf8();
    sqlite3_result_text(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

void entropy(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int64_t n = sqlite3_value_int64(argv[0]);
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
    resultDouble(context,
                 typeTokenRatio(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1])));
}

} // namespace

std::optional<double> normalisedEntropy(int64_t n, const QString &values)
{
    if (n <= 0)
        return std::nullopt;
    QHash<QString, int64_t> counts;
    for (const QString &piece : values.split(QLatin1String(wordlist::kDelimiter)))
        ++counts[piece];
    if (counts.size() == 1)
        return 0.0;
    double sum = 0;
    for (int64_t c : counts) {
        const double p = double(c) / double(n);
        sum -= p * std::log(p);
    }
    return sum / std::log(double(counts.size()));
}

std::optional<double> typeTokenRatio(int64_t types, int64_t tokens)
{
    if (tokens == 0)
        return std::nullopt;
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
        if (sqlite3_create_function_v2(db.handle(), f.name, f.arguments,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.call, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            return makeError(
                QStringLiteral("%1 could not be registered.").arg(QString::fromLatin1(f.name)),
                db.errorMessage());
    }
    return Status::success();
}

} // namespace ngram
} // namespace lexmera
