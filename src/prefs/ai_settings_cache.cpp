// Model-list caches and the recommended selection of the AI settings page.
#include "prefs/ai_settings_cache.h"

#include "base/file_write.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace lexmera {

namespace {

// Turns each JSON array entry into trimmed text: strings as they are, numbers and booleans through
// QVariant, nested arrays and objects as compact JSON. Null and undefined entries give empty text,
// so they are dropped along with blank strings.
QStringList jsonTexts(const QJsonArray &array)
{
    QStringList texts;
    for (const QJsonValue &value : array) {
        QString text;
        if (value.isString())
            text = value.toString();
        else if (value.isDouble() || value.isBool())
            text = value.toVariant().toString();
        else if (value.isArray())
            text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        else if (value.isObject())
            text =
                QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        text = text.trimmed();
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// Compiles each pattern and silently drops the ones that fail to compile. Rules therefore never
// throw, but a mistyped pattern simply stops filtering. The "(?i)" prefix used by the default
// rules is PCRE inline case-insensitivity.
QList<QRegularExpression> compiled(const QStringList &patterns)
{
    QList<QRegularExpression> out;
    for (const QString &pattern : patterns) {
        QRegularExpression expression(pattern);
        if (expression.isValid())
            out << expression;
    }
    return out;
}

// JSON text of a string as Python's json module writes it with
// ensure_ascii off: quotes, backslashes and control characters escaped.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Writes one quoted entry per line, indented two spaces past INDENT, with the closing bracket at
// INDENT. For example, ["a","b"] with INDENT "  " becomes "[\n    \"a\",\n    \"b\"\n  ]". An
// empty list stays on one line as [].
QString textList(const QStringList &texts, const QString &indent)
{
    if (texts.isEmpty())
        return QStringLiteral("[]");
    QStringList lines;
    for (const QString &text : texts)
        lines << indent + QStringLiteral("  ") + quoted(text);
    return QStringLiteral("[\n") + lines.join(QStringLiteral(",\n")) + QLatin1Char('\n') + indent +
           QLatin1Char(']');
}

} // namespace

const QStringList &aiModelServiceKeys()
{
    // The function-local static is initialised once, and C++ makes that initialisation
    // thread-safe, which keeps the header's "any thread" promise.
    static const QStringList keys = {QStringLiteral("openai"), QStringLiteral("gemini"),
                                     QStringLiteral("claude")};
    return keys;
}

ModelRules DEFAULT_MODEL_RULES(const QString &serviceKey)
{
    if (serviceKey == QLatin1String("openai"))
        return {{"(?i)audio", "(?i)realtime", "(?i)transcribe|tts|speech",
                 "(?i)embedding|moderation", "(?i)vision|image", "(?i)search",
                 "(?i)preview|experimental|beta"},
                {"(?i)-latest$", "(?i)^gpt-", "(?i)^o\\d"}};
    if (serviceKey == QLatin1String("gemini"))
        return {{"(?i)audio", "(?i)realtime|live", "(?i)embedding", "(?i)search",
                 "(?i)preview|experimental|beta"},
                {"(?i)^gemini-2", "(?i)^gemini-"}};
    if (serviceKey == QLatin1String("claude"))
        return {{"(?i)audio", "(?i)realtime", "(?i)embedding", "(?i)search",
                 "(?i)preview|experimental|beta"},
                {"(?i)-latest$", "(?i)^claude-"}};
    return {};
}

QString modelCacheFileName(const QString &serviceKey)
{
    return serviceKey + QStringLiteral("_models_latest.json");
}

ModelCacheContent readModelCache(const QString &path)
{
    ModelCacheContent content;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return content;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return content;
    if (document.isArray()) {
        content.models = jsonTexts(document.array());
        return content;
    }
    if (!document.isObject())
        return content;
    const QJsonObject object = document.object();
    // Only the first member that is an array counts, checked in this order. If "models" holds a
    // string but "all_models" holds a list, all_models is used. If none is a list, models stays
    // empty while rules and the flag are still read.
    for (const char *member : {"models", "all_models", "items"}) {
        const QJsonValue value = object.value(QLatin1String(member));
        if (value.isArray()) {
            content.models = jsonTexts(value.toArray());
            break;
        }
    }
    if (object.value(QStringLiteral("rules")).isObject())
        content.rules = object.value(QStringLiteral("rules")).toObject();
    // A missing or non-boolean member reads as false.
    content.showAllDefault = object.value(QStringLiteral("show_all_default")).toBool();
    return content;
}

ModelRules rulesInForce(const QString &serviceKey, const std::optional<QJsonObject> &cacheRules)
{
    ModelRules rules = DEFAULT_MODEL_RULES(serviceKey);
    if (!cacheRules)
        return rules;
    // Each list is replaced independently. A cache giving "exclude_patterns": [] turns off every
    // exclusion while the default priorities stay.
    const QJsonValue exclude = cacheRules->value(QStringLiteral("exclude_patterns"));
    if (exclude.isArray())
        rules.exclude_patterns = jsonTexts(exclude.toArray());
    const QJsonValue priority = cacheRules->value(QStringLiteral("priority_patterns"));
    if (priority.isArray())
        rules.priority_patterns = jsonTexts(priority.toArray());
    return rules;
}

QStringList sortedUnique(const QStringList &models)
{
    QStringList out = models;
    // Sorting by QString's operator< orders by UTF-16 code units, so "Zeta" comes before "alpha".
    // std::unique only removes adjacent duplicates, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QStringList recommendedModels(const QStringList &models, const ModelRules &rules)
{
    const QList<QRegularExpression> exclude = compiled(rules.exclude_patterns);
    const QList<QRegularExpression> priority = compiled(rules.priority_patterns);
    const QStringList names = sortedUnique(models);
    QVector<QPair<int, QString>> kept; // (priority index, name)
    for (const QString &name : names) {
        const bool excluded = std::any_of(exclude.begin(), exclude.end(),
                                          [&](const auto &e) { return e.match(name).hasMatch(); });
        if (excluded)
            continue;
        // A name that matches no priority pattern gets rank priority.size(), one past the last
        // index, so it sorts after every matched name.
        int rank = priority.size();
        for (int i = 0; i < priority.size(); ++i) {
            // The first matching pattern decides the rank. With the openai defaults,
            // "gpt-4o-latest" gets rank 0 through "-latest$", "gpt-4o" gets 1, "o1" gets 2 and
            // "davinci" gets 3. "gpt-4o-audio-preview" was already excluded before ranking.
            if (priority.at(i).match(name).hasMatch()) {
                rank = i;
                break;
            }
        }
        kept.append({rank, name});
    }
    if (kept.isEmpty())
        return names;
    // Equal ranks are ordered case-insensitively. The stable sort keeps names that differ only in
    // case in the code-unit order sortedUnique gave them, so "GPT-4" stays before "gpt-4".
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.toLower() < b.second.toLower();
    });
    QStringList out;
    for (const auto &entry : kept)
        out << entry.second;
    return out;
}

QStringList displayModels(const QStringList &models, bool showAll, const ModelRules &rules)
{
    return showAll ? sortedUnique(models) : recommendedModels(models, rules);
}

QString isoUtcTimestamp(const QDateTime &utc)
{
    const QDateTime time = utc.toUTC();
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int ms = time.time().msec();
    // Milliseconds are widened to six microsecond digits: 123 ms becomes ".123000" and 5 ms
    // becomes ".005000". A time on a whole second gets no fraction.
    if (ms != 0)
        text += QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
    return text + QStringLiteral("+00:00");
}

QByteArray modelCacheJson(const QString &serviceKey, const QStringList &models,
                          const ModelRules &rules, bool showAll, const QDateTime &nowUtc)
{
    // Unlike readModelCache's caller path, the input here may hold blanks or padding, so names are
    // trimmed and blanks dropped before de-duplication. The counts and both lists then agree.
    QStringList all;
    for (const QString &model : models) {
        const QString trimmed = model.trimmed();
        if (!trimmed.isEmpty())
            all << trimmed;
    }
    all = sortedUnique(all);
    // Computed from the cleaned list, so count_recommended equals count_all when every name is
    // excluded.
    const QStringList recommended = recommendedModels(all, rules);
    const QString indent = QStringLiteral("  ");
    QStringList members;
    // Text is assembled by hand instead of through QJsonDocument, which fixes the member order and
    // the two-space layout.
    members << indent + QStringLiteral("\"service\": ") + quoted(serviceKey);
    members << indent + QStringLiteral("\"updated_at_utc\": ") + quoted(isoUtcTimestamp(nowUtc));
    members << indent + QStringLiteral("\"count_all\": ") + QString::number(all.size());
    members << indent + QStringLiteral("\"count_recommended\": ") +
                   QString::number(recommended.size());
    members << indent + QStringLiteral("\"show_all_default\": ") +
                   (showAll ? QStringLiteral("true") : QStringLiteral("false"));
    members << indent + QStringLiteral("\"filter_version\": \"v2-exclude-first\"");
    const QString inner = indent + indent;
    // The rules written are the ones passed in, not the defaults. The nested lists use the deeper
    // indent, and the closing brace returns to the member indent.
    members << indent + QStringLiteral("\"rules\": {\n") + inner +
                   QStringLiteral("\"exclude_patterns\": ") +
                   textList(rules.exclude_patterns, inner) + QStringLiteral(",\n") + inner +
                   QStringLiteral("\"priority_patterns\": ") +
                   textList(rules.priority_patterns, inner) + QLatin1Char('\n') + indent +
                   QLatin1Char('}');
    members << indent + QStringLiteral("\"recommended_models\": ") + textList(recommended, indent);
    members << indent + QStringLiteral("\"all_models\": ") + textList(all, indent);
    return (QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n"))
        .toUtf8();
}

Status writeModelCache(const QString &path, const QString &serviceKey, const QStringList &models,
                       const ModelRules &rules, bool showAll, const QDateTime &nowUtc)
{
    // The whole text is built before writing, so a failed write leaves no partly written cache
    // behind this call. The user-facing message comes first and the file system's own text follows
    // as detail.
    const Status written =
        writeFileAtomically(path, modelCacheJson(serviceKey, models, rules, showAll, nowUtc));
    if (!written)
        return makeError(QStringLiteral("The model list could not be written."),
                         written.error().text());
    return Status::success();
}

} // namespace lexmera
