// The settings file: typed JSON encoding, the current and the older form,
// atomic writes and the moving of AI keys out of a file into the store.
#include "base/settings_manager.h"

#include "base/api_key_store.h"
#include "base/global.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <limits>
#include <optional>

namespace lexmera {

namespace {

const QString kGlobalModule = QStringLiteral("Global");
const QString kAIClass = QStringLiteral("AI");

// Whole numbers up to 2^53 are exact as JSON numbers; larger ones are written
// as decimal text so that no digit is lost.
constexpr qint64 kExactJsonInteger = qint64(1) << 53;

bool isGlobal(const SettingsModule &module)
{
    return module.name() == kGlobalModule;
}

QString apiKeyKey(const QString &field)
{
    return kAIClass + QLatin1Char('.') + field;
}

bool isApiKeyKey(const QString &key)
{
    for (const QString &field : Global::apiKeyFields()) {
        if (key == apiKeyKey(field))
            return true;
    }
    return false;
}

Result<QJsonValue> encodeValue(const QVariant &value);

QJsonObject tagged(const char *tag, const QJsonValue &value)
{
    QJsonObject object;
    object.insert(QLatin1String(tag), value);
    return object;
}

Result<QJsonValue> encodeList(const QVariantList &items, const char *tag)
{
    QJsonArray array;
    for (const QVariant &item : items) {
        Result<QJsonValue> encoded = encodeValue(item);
        if (!encoded)
            return encoded.error();
        array.append(*encoded);
    }
    return QJsonValue(tagged(tag, array));
}

Result<QJsonValue> encodeValue(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue(tagged("none", QJsonValue::Null));
    const int type = value.userType();
    if (type == qMetaTypeId<QSet<QString>>()) {
        QStringList texts = value.value<QSet<QString>>().values();
        texts.sort(); // a stable file for the same set
        return encodeList(QVariant(texts).toList(), "set");
    }
    switch (type) {
    case QMetaType::QString:
        return QJsonValue(tagged("str", value.toString()));
    case QMetaType::Bool:
        return QJsonValue(tagged("bool", value.toBool()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qint64 n = value.toLongLong();
        if (n >= -kExactJsonInteger && n <= kExactJsonInteger)
            return QJsonValue(tagged("int", double(n)));
        return QJsonValue(tagged("int", QString::number(n)));
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 n = value.toULongLong();
        if (n <= quint64(kExactJsonInteger))
            return QJsonValue(tagged("int", double(n)));
        return QJsonValue(tagged("int", QString::number(n)));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d))
            return QJsonValue(tagged("float", d));
        return QJsonValue(tagged(
            "float", std::isnan(d) ? QStringLiteral("nan")
                                   : (d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"))));
    }
    case QMetaType::QStringList:
        return encodeList(value.toList(), "textlist");
    case QMetaType::QVariantList:
        return encodeList(value.toList(), "list");
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            Result<QJsonValue> encoded = encodeValue(it.value());
            if (!encoded)
                return encoded.error();
            object.insert(it.key(), *encoded);
        }
        return QJsonValue(tagged("map", object));
    }
    default:
        return makeError(QStringLiteral("A value of type %1 cannot be stored in a settings file.")
                             .arg(QString::fromLatin1(value.typeName())));
    }
}

Result<QVariant> decodeValue(const QJsonValue &json);

Result<QVariantList> decodeItems(const QJsonValue &json)
{
    if (!json.isArray())
        return makeError(QStringLiteral("A list in the settings file is not a JSON array."));
    QVariantList items;
    for (const QJsonValue &item : json.toArray()) {
        Result<QVariant> decoded = decodeValue(item);
        if (!decoded)
            return decoded.error();
        items.append(*decoded);
    }
    return items;
}

bool allTexts(const QVariantList &items)
{
    for (const QVariant &item : items) {
        if (item.userType() != QMetaType::QString)
            return false;
    }
    return true;
}

Result<QVariant> decodeValue(const QJsonValue &json)
{
    const Error malformed =
        makeError(QStringLiteral("The settings file holds a value without a known type."));
    if (!json.isObject() || json.toObject().size() != 1)
        return malformed;
    const QJsonObject object = json.toObject();
    const QString tag = object.begin().key();
    const QJsonValue inner = object.begin().value();
    if (tag == QLatin1String("none"))
        return QVariant();
    if (tag == QLatin1String("str") && inner.isString())
        return QVariant(inner.toString());
    if (tag == QLatin1String("bool") && inner.isBool())
        return QVariant(inner.toBool());
    if (tag == QLatin1String("int")) {
        bool ok = inner.isString();
        qint64 n = ok ? inner.toString().toLongLong(&ok) : 0;
        if (inner.isDouble()) {
            const double d = inner.toDouble();
            ok = std::floor(d) == d && std::fabs(d) <= double(kExactJsonInteger);
            n = qint64(d);
        }
        if (!ok)
            return malformed;
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return QVariant(int(n));
        return QVariant(qlonglong(n));
    }
    if (tag == QLatin1String("float")) {
        if (inner.isDouble())
            return QVariant(inner.toDouble());
        const QString text = inner.toString();
        if (text == QLatin1String("nan"))
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (text == QLatin1String("inf") || text == QLatin1String("-inf"))
            return QVariant(text.startsWith(QLatin1Char('-'))
                                ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity());
        return malformed;
    }
    if (tag == QLatin1String("list") || tag == QLatin1String("textlist") ||
        tag == QLatin1String("set")) {
        Result<QVariantList> items = decodeItems(inner);
        if (!items)
            return items.error();
        if (tag == QLatin1String("set")) {
            if (!allTexts(*items))
                return malformed;
            QSet<QString> set;
            for (const QVariant &item : *items)
                set.insert(item.toString());
            return QVariant::fromValue(set);
        }
        if (tag == QLatin1String("textlist")) {
            if (!allTexts(*items))
                return malformed;
            return QVariant(QVariant(*items).toStringList());
        }
        return QVariant(*items);
    }
    if (tag == QLatin1String("map") && inner.isObject()) {
        QVariantMap map;
        const QJsonObject members = inner.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            Result<QVariant> decoded = decodeValue(it.value());
            if (!decoded)
                return decoded.error();
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return malformed;
}

Result<QJsonObject> encodeMapping(const QVariantMap &mapping)
{
    QJsonObject object;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        Result<QJsonValue> encoded = encodeValue(it.value());
        if (!encoded)
            return makeError(encoded.error().message + QStringLiteral(" (%1)").arg(it.key()));
        object.insert(it.key(), *encoded);
    }
    return object;
}

Result<QVariantMap> decodeMapping(const QJsonObject &object)
{
    QVariantMap mapping;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Result<QVariant> decoded = decodeValue(it.value());
        if (!decoded)
            return makeError(decoded.error().message + QStringLiteral(" (%1)").arg(it.key()));
        mapping.insert(it.key(), *decoded);
    }
    return mapping;
}

Status writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(file.errorString(), path);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return makeError(error, path);
    }
    if (!file.commit())
        return makeError(file.errorString(), path);
    return Status::success();
}

// The API key entries of a Global mapping (key -> text), empty texts included.
QVariantMap apiKeyEntries(const QVariantMap &globalDict)
{
    QVariantMap entries;
    for (const QString &field : Global::apiKeyFields()) {
        const QString key = apiKeyKey(field);
        if (globalDict.contains(key))
            entries.insert(key, globalDict.value(key));
    }
    return entries;
}

QJsonObject withoutApiKeys(QJsonObject object)
{
    for (const QString &field : Global::apiKeyFields())
        object.remove(apiKeyKey(field));
    return object;
}

struct ReadOutcome
{
    Status status;
    bool hadApiKeys = false;
    QString storeFailure;
};

// Current form: the decoded top-level object.
ReadOutcome applyCurrentForm(const ToolSettingsList &tools, const QJsonObject &top)
{
    ReadOutcome outcome;
    const QJsonObject global = top.value(QStringLiteral("global")).toObject();
    Result<QVariantMap> globalDict = decodeMapping(global);
    if (!globalDict) {
        outcome.status = globalDict.error();
        return outcome;
    }
    outcome.hadApiKeys = !apiKeyEntries(*globalDict).isEmpty();
    const Status applied = apply_settings_dict(Global::module(), *globalDict);
    if (!applied)
        outcome.storeFailure = applied.error().text();
    const QJsonObject toolsObject = top.value(QStringLiteral("tools")).toObject();
    for (const ToolSettingsRef &tool : tools) {
        const QJsonValue entry = toolsObject.value(tool.label);
        if (!entry.isObject() || !tool.module)
            continue;
        Result<QVariantMap> dict = decodeMapping(entry.toObject());
        if (!dict) {
            outcome.status = makeError(tool.label + QStringLiteral(": ") + dict.error().message);
            return outcome;
        }
        apply_settings_dict(*tool.module, *dict);
    }
    return outcome;
}

// The next non-blank line of STREAM decoded as a mapping; no value at the end
// of the stream.
Result<std::optional<QVariantMap>> readNextMapping(QIODevice &stream)
{
    while (!stream.atEnd()) {
        const QByteArray line = stream.readLine();
        if (line.trimmed().isEmpty())
            continue;
        Result<QVariantMap> dict = decodeSettingsMapping(line);
        if (!dict)
            return dict.error();
        return std::optional<QVariantMap>(std::move(*dict));
    }
    return std::optional<QVariantMap>();
}

// Older form: one mapping per line, Global's first.
ReadOutcome applyOlderForm(const ToolSettingsList &tools, QByteArray bytes)
{
    ReadOutcome outcome;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    Result<std::optional<QVariantMap>> globalDict = readNextMapping(stream);
    if (!globalDict || !*globalDict) {
        outcome.status = globalDict ? makeError(QStringLiteral("The settings file is empty."))
                                    : globalDict.error();
        return outcome;
    }
    outcome.hadApiKeys = !apiKeyEntries(**globalDict).isEmpty();
    const Status applied = apply_settings_dict(Global::module(), **globalDict);
    if (!applied)
        outcome.storeFailure = applied.error().text();
    for (const ToolSettingsRef &tool : tools) {
        Result<std::optional<QVariantMap>> dict = readNextMapping(stream);
        if (!dict) {
            outcome.status = makeError(tool.label + QStringLiteral(": ") + dict.error().message,
                                       dict.error().detail);
            return outcome;
        }
        if (!*dict) {
            outcome.status =
                makeError(QStringLiteral("The settings file ends before the settings of \"%1\".")
                              .arg(tool.label));
            return outcome;
        }
        if (tool.module)
            apply_settings_dict(*tool.module, **dict);
    }
    return outcome;
}

// The file again with only the API key entries taken out.
Result<QByteArray> contentWithoutApiKeys(const QByteArray &bytes, const QJsonDocument &document)
{
    if (document.isObject()) {
        QJsonObject top = document.object();
        top.insert(QStringLiteral("global"),
                   withoutApiKeys(top.value(QStringLiteral("global")).toObject()));
        return QJsonDocument(top).toJson(QJsonDocument::Indented);
    }
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument first = QJsonDocument::fromJson(line);
        line = QJsonDocument(withoutApiKeys(first.object())).toJson(QJsonDocument::Compact);
        break;
    }
    return lines.join('\n');
}

} // namespace

QVariantMap get_settings_dict(const SettingsModule &module)
{
    QVariantMap dict;
    const bool global = isGlobal(module);
    for (const SettingsClass &cls : module.classes()) {
        for (const QString &field : cls.fieldNames()) {
            const QString key = cls.name() + QLatin1Char('.') + field;
            if (global && isApiKeyKey(key))
                continue;
            dict.insert(key, cls.get(field));
        }
    }
    return dict;
}

Status apply_settings_dict(SettingsModule &module, const QVariantMap &dict)
{
    const bool global = isGlobal(module);
    Status storeStatus;
    for (SettingsClass &cls : module.classes()) {
        if (global && Global::isProgramIdentityClass(cls.name()))
            continue;
        for (const QString &field : cls.fieldNames()) {
            const QString key = cls.name() + QLatin1Char('.') + field;
            const auto it = dict.constFind(key);
            if (it == dict.cend())
                continue;
            if (global && isApiKeyKey(key)) {
                const QString text = it.value().toString().trimmed();
                if (text.isEmpty())
                    continue;
                const Status stored = store_api_key(serviceForApiKeyField(field), text);
                if (!stored && storeStatus)
                    storeStatus = stored;
                continue;
            }
            cls.set(field, it.value());
        }
    }
    return storeStatus;
}

Result<QByteArray> encodeSettingsMapping(const QVariantMap &mapping)
{
    Result<QJsonObject> object = encodeMapping(mapping);
    if (!object)
        return object.error();
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

Result<QVariantMap> decodeSettingsMapping(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return makeError(QStringLiteral("The settings file could not be decoded."),
                         error.errorString());
    if (!document.isObject())
        return makeError(QStringLiteral("The settings file does not hold a mapping."));
    return decodeMapping(document.object());
}

Status init_save_settings(const ToolSettingsList &tools, const QString &path)
{
    QStringList failures;
    QJsonObject toolsObject;
    for (const ToolSettingsRef &tool : tools) {
        if (!tool.module) {
            failures << tool.label + QStringLiteral(": the tool has no settings module");
            continue;
        }
        Result<QJsonObject> encoded = encodeMapping(get_settings_dict(*tool.module));
        if (!encoded) {
            failures << tool.label + QStringLiteral(": ") + encoded.error().message;
            continue;
        }
        toolsObject.insert(tool.label, *encoded);
    }
    if (!failures.isEmpty())
        return makeError(QStringLiteral("Failed to collect settings for one or more tools:\n") +
                         failures.join(QLatin1Char('\n')));
    Result<QJsonObject> global = encodeMapping(get_settings_dict(Global::module()));
    if (!global)
        return global.error();
    QJsonObject top;
    top.insert(QLatin1String(kSettingsFormatKey), QLatin1String(kSettingsFormatV2));
    top.insert(QStringLiteral("global"), *global);
    top.insert(QStringLiteral("tools"), toolsObject);
    return writeFileAtomically(path, QJsonDocument(top).toJson(QJsonDocument::Indented));
}

Status init_load_settings(const ToolSettingsList &tools, const QString &path,
                          const std::function<void(const QString &)> &warn)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("The settings file could not be read."),
                         file.errorString() + QStringLiteral(": ") + path);
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const bool currentForm = parseError.error == QJsonParseError::NoError && document.isObject() &&
                             document.object().value(QLatin1String(kSettingsFormatKey)) ==
                                 QLatin1String(kSettingsFormatV2);
    const ReadOutcome outcome =
        currentForm ? applyCurrentForm(tools, document.object()) : applyOlderForm(tools, bytes);
    if (!outcome.status)
        return outcome.status;
    if (!outcome.storeFailure.isEmpty() && warn)
        warn(outcome.storeFailure);
    if (outcome.hadApiKeys) {
        Result<QByteArray> cleaned =
            contentWithoutApiKeys(bytes, currentForm ? document : QJsonDocument());
        const Status written = cleaned ? writeFileAtomically(path, *cleaned) : cleaned.error();
        if (!written && warn)
            warn(written.error().text());
    }
    return Status::success();
}

Status load_settings(SettingsModule &module, QIODevice &stream)
{
    Result<std::optional<QVariantMap>> dict = readNextMapping(stream);
    if (!dict)
        return dict.error();
    if (!*dict)
        return makeError(QStringLiteral("The settings file has no further settings."));
    apply_settings_dict(module, **dict);
    return Status::success();
}

} // namespace lexmera
