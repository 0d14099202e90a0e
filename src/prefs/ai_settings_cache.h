// The model lists of the three cloud AI services as the AI settings page keeps
// them: the per-user cache files ("openai_models_latest.json" and the like in
// the "ai_models" folder) in their written and read forms, the default model
// rules, and the recommended selection that those rules make of a list. No
// widgets; the page (prefs/ai_settings.h) reads and writes through these.
//
// Threads: any thread; nothing here keeps state.
#pragma once

#include "base/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lexmera {

// The service keys of the three cloud services, in page order.
const QStringList &aiModelServiceKeys(); // "openai", "gemini", "claude"

struct ModelRules
{
    QStringList exclude_patterns;
    QStringList priority_patterns;
};

// The built-in rules of a service key; empty rules for an unknown key.
ModelRules DEFAULT_MODEL_RULES(const QString &serviceKey);

// What a cache file gave when it was read.
struct ModelCacheContent
{
    QStringList models;               // trimmed, empty entries dropped
    std::optional<QJsonObject> rules; // the `rules` member when an object
    bool showAllDefault = false;      // read, with no effect on the page
};

// "{key}_models_latest.json".
QString modelCacheFileName(const QString &serviceKey);

// Reads a cache: a JSON list is the model list; an object gives it from the
// first of `models`, `all_models` and `items` that is a list. A missing or
// unreadable file, or other content, gives an empty list and no rules.
ModelCacheContent readModelCache(const QString &path);

// The default rules of the key, with the cache's `exclude_patterns` and
// `priority_patterns` each replacing the default list when they are a list.
ModelRules rulesInForce(const QString &serviceKey, const std::optional<QJsonObject> &cacheRules);

// MODELS without duplicates, sorted by character codes.
QStringList sortedUnique(const QStringList &models);
// Names in which no exclude pattern is found, ordered by the first priority
// pattern found (names with none last), then by the name in lower case;
// when every name is excluded, sortedUnique(MODELS). Invalid patterns are
// skipped.
QStringList recommendedModels(const QStringList &models, const ModelRules &rules);
// What a model drop-down lists: sortedUnique(MODELS), or its recommended
// selection unless SHOW_ALL.
QStringList displayModels(const QStringList &models, bool showAll, const ModelRules &rules);

// "2025-03-04T05:06:07.123000+00:00" for a time in UTC; the fraction is left
// out when it is zero.
QString isoUtcTimestamp(const QDateTime &utc);

// The written form of a cache: UTF-8, members in their fixed order, two-space
// indentation, characters outside ASCII as they are, a final line break.
QByteArray modelCacheJson(const QString &serviceKey, const QStringList &models,
                          const ModelRules &rules, bool showAll, const QDateTime &nowUtc);

// Writes modelCacheJson to PATH (replacing the file as a whole). Fails with
// the file system's error text.
Status writeModelCache(const QString &path, const QString &serviceKey, const QStringList &models,
                       const ModelRules &rules, bool showAll,
                       const QDateTime &nowUtc = QDateTime::currentDateTimeUtc());

} // namespace lexmera
