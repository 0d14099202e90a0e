// COUNT_FEATURES, FEATURE_SUMMARY and the summary text.
#include "tools/word/engine/wordlist_functions.h"

#include "corpus/store/sqlite_db.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace lexmera {
namespace wordlist {

namespace {

// Hands TEXT to SQLite as UTF-8. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
// because the QByteArray is destroyed when this function returns.
void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

void countFeaturesFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // A NULL argument fails the whole statement with an error, rather than giving NULL or an empty
    // summary.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_error(context, "COUNT_FEATURES expects a text argument.", -1);
        return;
    }
    // The text is fetched before its byte count, so the length describes the UTF-8 form that
    // sqlite3_value_text produced.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    resultText(context, countFeatures(QString::fromUtf8(bytes, sqlite3_value_bytes(argv[0]))));
}

// Per group: value -> (first corpus id, count).
struct SummaryState
{
    // A heap map reached through the aggregate context. SQLite zero-fills that context when it
    // first allocates it, so this pointer starts as null and the first step creates the map. The
    // map is keyed by value; the final step orders output by each value's first id.
    std::map<QString, std::pair<int64_t, int64_t>> *values;
};

void featureSummaryStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *state =
        static_cast<SummaryState *>(sqlite3_aggregate_context(context, sizeof(SummaryState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!state->values)
        state->values = new std::map<QString, std::pair<int64_t, int64_t>>;
    const int64_t id = sqlite3_value_int64(argv[0]);
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const QString value =
        bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(argv[1])) : QString();
    auto it = state->values->find(value);
    if (it == state->values->end())
        state->values->emplace(value, std::make_pair(id, int64_t(1)));
    else {
        // Keeps the smallest id seen, so the output order does not depend on the order in which
        // SQLite feeds the group's rows.
        it->second.first = std::min(it->second.first, id);
        ++it->second.second;
    }
}

void featureSummaryFinal(sqlite3_context *context)
{
    // With size 0 this returns null when no step allocated state for the group, and the result is
    // then an empty text.
    auto *state = static_cast<SummaryState *>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->values) {
        resultText(context, QString());
        return;
    }
    QVector<std::pair<int64_t, std::pair<QString, int64_t>>> ordered;
    for (const auto &entry : *state->values)
        ordered.push_back({entry.second.first, {entry.first, entry.second.second}});
    // Example: steps (5,"NN"), (3,"VB"), (7,"NN") leave NN→(5,2) and VB→(3,1). Sorting by first id
    // gives "VB(1); NN(2)".
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QVector<std::pair<QString, int64_t>> items;
    for (const auto &entry : ordered)
        items.push_back(entry.second);
    // The map is freed here, at the end of the group, and the pointer is cleared after the delete.
    delete state->values;
    state->values = nullptr;
    resultText(context, formatSummary(items));
}

} // namespace

QString formatSummary(const QVector<std::pair<QString, int64_t>> &valueCounts)
{
    QStringList items;
    for (const auto &entry : valueCounts)
        items << entry.first + QLatin1Char('(') + QString::number(entry.second) + QLatin1Char(')');
    return items.join(QStringLiteral("; "));
}

QString countFeatures(const QString &text)
{
    QVector<std::pair<QString, int64_t>> items;
    QHash<QString, int> index;
    // Empty pieces count too: "a<DELIM><DELIM>a" splits into a, empty, a and gives "a(2); (1)".
    // The hash stores each piece's slot in ITEMS, which keeps the order of first occurrence.
    for (const QString &piece : text.split(QLatin1String(kDelimiter))) {
        auto it = index.find(piece);
        if (it == index.end()) {
            index.insert(piece, items.size());
            items.push_back({piece, 1});
        } else {
            ++items[it.value()].second;
        }
    }
    return formatSummary(items);
}

Status registerWordListFunctions(SqliteDb &db)
{
    int rc = sqlite3_create_function_v2(db.handle(), "COUNT_FEATURES", 1,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        countFeaturesFunction, nullptr, nullptr, nullptr);
    // FEATURE_SUMMARY is registered only if COUNT_FEATURES succeeded, and unlike COUNT_FEATURES it
    // is not marked deterministic. Either failure returns the connection's error message.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db.handle(), "FEATURE_SUMMARY", 2, SQLITE_UTF8, nullptr,
                                        nullptr, featureSummaryStep, featureSummaryFinal, nullptr);
    if (rc != SQLITE_OK)
        return makeError(QStringLiteral("The word list functions could not be registered."),
                         db.errorMessage());
    return Status::success();
}

} // namespace wordlist
} // namespace lexmera
