// The settings file: typed JSON encoding, the current and the older form,
// each value checked against its field on reading (type, range), atomic
// writes with a kept copy, and the moving of AI keys out of the program's own
// file into the store.
#include "base/settings_manager.h"

#include "base/api_key_store.h"
#include "base/file_write.h"
#include "base/global.h"
#include "base/settings_ranges.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace lexmera {

namespace {

// Names used to recognise the Global module by its name and to build the "AI.<field>" keys of the
// API key entries.
const QString kGlobalModule = QStringLiteral("Global");
const QString kAIClass = QStringLiteral("AI");

// Whole numbers up to 2^53 are exact as JSON numbers; larger ones are written
// as decimal text so that no digit is lost.
constexpr qint64 kExactJsonInteger = qint64(1) << 53;

bool isGlobal(const SettingsModule &module)
{
    return module.name() == kGlobalModule;
}

// Gives the same "Class.field" form that get_settings_dict uses for every key, so an API key entry
// is found like any other entry.
QString apiKeyKey(const QString &field)
{
    return kAIClass + QLatin1Char('.') + field;
}

// True only for the key of one of Global::apiKeyFields; the check is a linear pass over that list.
bool isApiKeyKey(const QString &key)
{
    for (const QString &field : Global::apiKeyFields()) {
        if (key == apiKeyKey(field))
            return true;
    }
    return false;
}

Result<QJsonValue> encodeValue(const QVariant &value);

// Every stored value is a JSON object with exactly one member, whose name is the type tag: the int
// 5 becomes {"int": 5}. decodeValue rejects any object that does not have exactly one member.
QJsonObject tagged(const char *tag, const QJsonValue &value)
{
    QJsonObject object;
    object.insert(QLatin1String(tag), value);
    return object;
}

// Items are encoded one by one, recursively; the first item that cannot be encoded ends the whole
// list with that item's error.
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

// An invalid value is written as {"none": null}, and decodeValue turns that back into an invalid
// QVariant, so "no value" survives a save and a load.
Result<QJsonValue> encodeValue(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue(tagged("none", QJsonValue::Null));
    const int type = value.userType();
    // The set's type id is a registered user type, not a QMetaType constant, so it is tested
    // before the switch.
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
        // 42 is written as {"int": 42}, while 2^53 + 1 = 9007199254740993 is written as {"int":
        // "9007199254740993"} so that no digit is lost. decodeValue accepts both forms.
        const qint64 n = value.toLongLong();
        if (n >= -kExactJsonInteger && n <= kExactJsonInteger)
            return QJsonValue(tagged("int", double(n)));
        return QJsonValue(tagged("int", QString::number(n)));
    }
    // Unsigned values are read with toULongLong, so a value above the largest qint64 is not
    // wrapped into a negative number.
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 n = value.toULongLong();
        if (n <= quint64(kExactJsonInteger))
            return QJsonValue(tagged("int", double(n)));
        return QJsonValue(tagged("int", QString::number(n)));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON has no NaN or infinity, so such a value is written as the text "nan", "inf" or
        // "-inf", which decodeValue maps back.
        const double d = value.toDouble();
        if (std::isfinite(d))
            return QJsonValue(tagged("float", d));
        return QJsonValue(tagged(
            "float", std::isnan(d) ? QStringLiteral("nan")
                                   : (d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"))));
    }
    // A QStringList gets its own tag so that decoding gives a QStringList again rather than a
    // QVariantList.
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
    // Any other type fails with an error that names the type; encodeMapping then adds the key.
    default:
        return makeError(QStringLiteral("A value of type %1 cannot be stored in a settings file.")
                             .arg(QString::fromLatin1(value.typeName())));
    }
}

Result<QVariant> decodeValue(const QJsonValue &json);

// Fails when the value is not an array, or at the first item that does not decode.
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

// A tag whose inner value has the wrong JSON type, such as {"str": 5}, misses every branch and
// ends as malformed.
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
    // Accepts a JSON number or decimal text. A number must be whole and within ±2^53, so 3.5 or
    // 1e20 is malformed. A result that fits in int is an int; 3000000000 becomes a qlonglong.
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
    // Only a JSON number or the exact texts "nan", "inf" and "-inf" decode; any other inner value
    // is malformed.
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
    // A "set" or "textlist" whose items are not all text is malformed, while a "list" keeps
    // whatever its items decoded to.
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
    // Members are decoded recursively; the first member that fails fails the whole map.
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

// When a value cannot be encoded, the error gets the key appended, as in "... (Tool.field)", so
// the report names the entry.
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

// A mapping read entry by entry: the values that decode, and the keys of
// those that do not (an unknown type tag, a malformed value).
struct DecodedMapping
{
    QVariantMap values;
    QStringList undecodable;
};

// A bad entry does not stop the rest: each key that fails goes to undecodable, and applyChecked
// later reports it as dropped.
DecodedMapping decodeMappingLeniently(const QJsonObject &object)
{
    DecodedMapping out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Result<QVariant> decoded = decodeValue(it.value());
        if (decoded)
            out.values.insert(it.key(), *decoded);
        else
            out.undecodable << it.key();
    }
    return out;
}

// The kept copy lies next to the file: "settings.json" becomes "settings.json.bak". Each new copy
// replaces the one before.
QString backupPath(const QString &path)
{
    return path + QStringLiteral(".bak");
}

// ---- Checking one value against its field ----

bool isWholeNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    const int type = value.userType();
    return isWholeNumberType(type) || type == QMetaType::Double || type == QMetaType::Float;
}

bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString;
}

bool isScalar(const QVariant &value)
{
    return isText(value) || isNumber(value) || value.userType() == QMetaType::Bool;
}

// A QVariantList counts only when every item is text; an empty list counts.
bool isTextCollection(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QStringList || type == qMetaTypeId<QSet<QString>>())
        return true;
    if (type != QMetaType::QVariantList)
        return false;
    const QVariantList items = value.toList();
    return std::all_of(items.begin(), items.end(), isText);
}

// Every value must be a number; an empty map counts.
bool isMapOfNumbers(const QVariant &value)
{
    if (value.userType() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    return std::all_of(map.begin(), map.end(), isNumber);
}

// The number a value stands for: a number, or a text that reads as one.
std::optional<double> numberIn(const QVariant &value)
{
    if (isNumber(value))
        return value.toDouble();
    if (isText(value)) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Whether a field of TYPE can hold VALUE. Any field may hold no value; an
// Integer or Real field also holds the text a combo box writes.
bool fits(FieldType type, const QVariant &value)
{
    if (!value.isValid())
        return true;
    switch (type) {
    case FieldType::Text:
        return isScalar(value);
    case FieldType::Integer:
    case FieldType::Real:
        return isNumber(value) || isText(value);
    case FieldType::Boolean:
        return value.userType() == QMetaType::Bool;
    case FieldType::TextList:
    case FieldType::TextSet:
        return isTextCollection(value);
    case FieldType::IntMap:
        return isMapOfNumbers(value);
    case FieldType::Map:
        return value.userType() == QMetaType::QVariantMap;
    case FieldType::Any:
        return true;
    }
    return true;
}

// A value as the report shows it: short, on one line.
QString shown(const QVariant &value)
{
    // Longer texts are cut to 40 characters and end with "...".
    constexpr int kShownLength = 40;
    QString text = value.toString().simplified();
    if (text.size() > kShownLength)
        text = text.left(kShownLength) + QStringLiteral("...");
    return text;
}

// Whole values are printed as integers; other values use 17 significant digits, so the text reads
// back as the same double.
QString numberText(double value, bool whole)
{
    return whole ? QString::number(qint64(value)) : QString::number(value, 'g', 17);
}

enum class Verdict { Take, Clamped, Drop };

// VALUE checked for a field with RANGE: taken as it is, replaced by the
// nearest bound in the same form (text stays text), or dropped when it is no
// number at all.
Verdict checkRanged(const SettingRange &range, QVariant &value)
{
    const std::optional<double> number = numberIn(value);
    if (!number || std::isnan(*number))
        return Verdict::Drop;
    double wanted = *number;
    if (range.whole && std::isfinite(wanted))
        wanted = std::round(wanted);
    const double allowed = std::clamp(wanted, range.minimum, range.maximum);
    if (allowed == *number)
        return Verdict::Take;
    if (isText(value))
        value = numberText(allowed, range.whole);
    else if (range.whole)
        value = int(allowed);
    else
        value = allowed;
    return Verdict::Clamped;
}

// Reads the current form's top-level object or the older form's lines into
// the modules; collects what it could not take.
struct ReadState
{
    SettingsReadReport report;
    bool hadApiKeys = false; // a non-empty key entry in the Global mapping
};

// Walks the module's own classes and fields, not the mapping, so a key the module lacks is ignored
// without a report. For each field: an undecodable entry is dropped, an absent one leaves the
// field as it is, an API key goes to the store, a ranged value is checked against its range, and
// anything else must fit the field's type.
SettingsReadReport applyChecked(SettingsModule &module, const QVariantMap &dict,
                                const QStringList &undecodable, const QString &label)
{
    SettingsReadReport report;
    const bool global = isGlobal(module);
    const QString prefix = label.isEmpty() ? QString() : label + QStringLiteral(": ");
    for (SettingsClass &cls : module.classes()) {
        if (global && Global::isProgramIdentityClass(cls.name()))
            continue;
        for (const QString &field : cls.fieldNames()) {
            const QString key = cls.name() + QLatin1Char('.') + field;
            if (undecodable.contains(key)) {
                report.dropped << prefix + key;
                continue;
            }
            const auto it = dict.constFind(key);
            if (it == dict.cend())
                continue;
            // An API key is never written into the class. A non-text value is dropped; no value or
            // blank text is skipped; a non-empty text goes to the credential store, and a refusal
            // records the service in keysNotSaved.
            if (global && isApiKeyKey(key)) {
                if (!isText(it.value()) && it.value().isValid()) {
                    report.dropped << prefix + key;
                    continue;
                }
                const QString text = it.value().toString().trimmed();
                if (text.isEmpty())
                    continue;
                const QString service = serviceForApiKeyField(field);
                if (!store_api_key(service, text))
                    report.keysNotSaved << service;
                continue;
            }
            QVariant value = it.value();
            // The range check stands in for the type check, so a ranged field written as text
            // keeps text even when it is clamped.
            if (const std::optional<SettingRange> range = settingRange(module.name(), key)) {
                const Verdict verdict = checkRanged(*range, value);
                if (verdict == Verdict::Drop) {
                    report.dropped << prefix + key;
                    continue;
                }
                if (verdict == Verdict::Clamped)
                    report.clamped << QStringLiteral("%1%2: %3 became %4")
                                          .arg(prefix, key, shown(it.value()), shown(value));
            } else if (!fits(cls.type(field), value)) {
                report.dropped << prefix + key;
                continue;
            }
            cls.set(field, value);
        }
    }
    return report;
}

// Counts only entries that are non-empty after trimming; this decides whether the program's own
// file is rewritten without its keys.
bool hasApiKeyEntry(const QVariantMap &globalDict)
{
    for (const QString &field : Global::apiKeyFields()) {
        if (!globalDict.value(apiKeyKey(field)).toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

// Works on a copy of the object; only the "AI.<field>" entries are removed.
QJsonObject withoutApiKeys(QJsonObject object)
{
    for (const QString &field : Global::apiKeyFields())
        object.remove(apiKeyKey(field));
    return object;
}

// hadApiKeys is taken from the decoded values before they are applied, whether or not the store
// then accepts the keys.
void applyGlobal(ReadState &state, const DecodedMapping &global)
{
    state.hadApiKeys = hasApiKeyEntry(global.values);
    state.report.append(applyChecked(Global::module(), global.values, global.undecodable, {}));
}

// Current form: the decoded top-level object. A "global" or "tools" entry
// that is not a mapping, or a tool's entry that is not one, is left out and
// reported; the rest of the file still applies.
void applyCurrentForm(ReadState &state, const ToolSettingsList &tools, const QJsonObject &top)
{
    // Global is applied before the tools. A "global" entry that is not a mapping is reported, and
    // the tools are still read.
    const QJsonValue global = top.value(QStringLiteral("global"));
    if (global.isObject())
        applyGlobal(state, decodeMappingLeniently(global.toObject()));
    else if (!global.isUndefined())
        state.report.dropped << QStringLiteral("global");

    const QJsonValue toolsValue = top.value(QStringLiteral("tools"));
    if (!toolsValue.isObject()) {
        if (!toolsValue.isUndefined())
            state.report.dropped << QStringLiteral("tools");
        return;
    }
    const QJsonObject toolsObject = toolsValue.toObject();
    // Tools are matched to entries by label. A tool missing from the file, or without a module, is
    // skipped; file entries whose label is not in the list are ignored.
    for (const ToolSettingsRef &tool : tools) {
        const QJsonValue entry = toolsObject.value(tool.label);
        if (entry.isUndefined() || !tool.module)
            continue;
        if (!entry.isObject()) {
            state.report.dropped << tool.label;
            continue;
        }
        const DecodedMapping dict = decodeMappingLeniently(entry.toObject());
        state.report.append(applyChecked(*tool.module, dict.values, dict.undecodable, tool.label));
    }
}

// JSON text that must hold one object: the object.
Result<QJsonObject> parseMapping(const QByteArray &json)
{
    // A parse failure carries Qt's error text as the detail.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return makeError(QStringLiteral("The settings file could not be decoded."),
                         error.errorString());
    if (!document.isObject())
        return makeError(QStringLiteral("The settings file does not hold a mapping."));
    return document.object();
}

// The next non-blank line of STREAM as a mapping read entry by entry; no
// value at the end of the stream. Fails for a line that is no JSON object.
Result<std::optional<DecodedMapping>> readNextMapping(QIODevice &stream)
{
    // Blank lines are skipped. The result has three states: an error, an empty optional at the end
    // of the stream, or a mapping.
    while (!stream.atEnd()) {
        const QByteArray line = stream.readLine();
        if (line.trimmed().isEmpty())
            continue;
        Result<QJsonObject> object = parseMapping(line);
        if (!object)
            return object.error();
        return std::optional<DecodedMapping>(decodeMappingLeniently(*object));
    }
    return std::optional<DecodedMapping>();
}

// Older form: one mapping per line, Global's first.
Status applyOlderForm(ReadState &state, const ToolSettingsList &tools, QByteArray bytes)
{
    // QBuffer needs a non-const QByteArray, which is why the bytes are taken by value. Lines are
    // read in a fixed order, Global's then one per tool in list order, and each mapping is applied
    // as soon as it is read, so a failure on a later line leaves the earlier modules already
    // changed.
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    Result<std::optional<DecodedMapping>> global = readNextMapping(stream);
    if (!global)
        return global.error();
    if (!*global)
        return makeError(QStringLiteral("The settings file is empty."));
    // A file of the older form holds only typed values: an untyped mapping
    // (such as an INI file's or another program's JSON) is not one.
    if ((*global)->values.isEmpty() && !(*global)->undecodable.isEmpty())
        return makeError(QStringLiteral("The settings file holds no settings of this program."));
    applyGlobal(state, **global);
    for (const ToolSettingsRef &tool : tools) {
        Result<std::optional<DecodedMapping>> dict = readNextMapping(stream);
        if (!dict)
            return makeError(tool.label + QStringLiteral(": ") + dict.error().message,
                             dict.error().detail);
        if (!*dict)
            return makeError(QStringLiteral("The settings file ends before the settings of \"%1\".")
                                 .arg(tool.label));
        // A tool without a module still uses up its line, so the lines of later tools stay matched
        // to their tools.
        if (tool.module)
            state.report.append(
                applyChecked(*tool.module, (*dict)->values, (*dict)->undecodable, tool.label));
    }
    return Status::success();
}

// The file again with only the API key entries taken out.
QByteArray contentWithoutApiKeys(const QByteArray &bytes, const QJsonDocument &document)
{
    // The current form is rewritten as a whole, indented, so its layout may change. The older form
    // has only its first non-blank line, Global's, rewritten compactly; every other line stays
    // byte for byte.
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

// Flattens the module into "Class.field" keys. Global's API keys are left out, so they never reach
// a saved file. Program identity classes are included here and are skipped only when a file is
// read.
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

SettingsReadReport apply_settings_dict(SettingsModule &module, const QVariantMap &dict,
                                       const QString &label)
{
    return applyChecked(module, dict, {}, label);
}

// Lists are concatenated; keptCopy is taken from OTHER only when OTHER has one.
void SettingsReadReport::append(const SettingsReadReport &other)
{
    clamped << other.clamped;
    dropped << other.dropped;
    keysNotSaved << other.keysNotSaved;
    fileWarnings << other.fileWarnings;
    if (!other.keptCopy.isEmpty())
        keptCopy = other.keptCopy;
}

// Paragraphs are separated by blank lines; a report with nothing in it gives an empty string.
QString SettingsReadReport::describe() const
{
    auto listed = [](const QString &heading, const QStringList &items) {
        return heading + QStringLiteral("\n- ") + items.join(QStringLiteral("\n- "));
    };
    QStringList paragraphs;
    if (!clamped.isEmpty())
        paragraphs << listed(QStringLiteral("These numbers were outside the range that their "
                                            "setting allows and now hold the nearest allowed "
                                            "value:"),
                             clamped);
    if (!dropped.isEmpty())
        paragraphs << listed(QStringLiteral("These entries could not be read and were left out; "
                                            "their settings keep their values:"),
                             dropped);
    for (const QString &service : keysNotSaved)
        paragraphs << QStringLiteral("The system credential store did not take the %1 API key: "
                                     "the key is kept for this session only and has not been "
                                     "saved.")
                          .arg(service);
    paragraphs << fileWarnings;
    if (!keptCopy.isEmpty())
        paragraphs
            << QStringLiteral("A copy of the settings file as it was is kept as %1.").arg(keptCopy);
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Compact output keeps the mapping on one line, the shape readNextMapping reads.
Result<QByteArray> encodeSettingsMapping(const QVariantMap &mapping)
{
    Result<QJsonObject> object = encodeMapping(mapping);
    if (!object)
        return object.error();
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

// Unlike a file load, this fails on any undecodable entry and names the first such key.
Result<QVariantMap> decodeSettingsMapping(const QByteArray &json)
{
    Result<QJsonObject> object = parseMapping(json);
    if (!object)
        return object.error();
    DecodedMapping decoded = decodeMappingLeniently(*object);
    if (!decoded.undecodable.isEmpty())
        return makeError(QStringLiteral("The settings file holds a value without a known type "
                                        "(%1).")
                             .arg(decoded.undecodable.first()));
    return decoded.values;
}

// All tools are encoded before any file is touched, so one failure leaves both the file and its
// copy unchanged. The previous file is copied byte for byte to ".bak" before it is replaced; when
// that copy fails, the file is not replaced.
Status init_save_settings(const ToolSettingsList &tools, const QString &path, bool keepPrevious)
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
    if (keepPrevious && QFileInfo::exists(path)) {
        QFile previous(path);
        if (!previous.open(QIODevice::ReadOnly))
            return makeError(QStringLiteral("The previous settings file could not be read to "
                                            "keep a copy of it."),
                             previous.errorString() + QStringLiteral(": ") + path);
        const Status kept = writeFileAtomically(backupPath(path), previous.readAll());
        if (!kept)
            return makeError(QStringLiteral("A copy of the previous settings file could not be "
                                            "kept, so it has not been replaced."),
                             kept.error().text());
    }
    return writeFileAtomically(path, QJsonDocument(top).toJson(QJsonDocument::Indented));
}

Result<SettingsReadReport> init_load_settings(const ToolSettingsList &tools, const QString &path,
                                              const SettingsReadOptions &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("The settings file could not be read."),
                         file.errorString() + QStringLiteral(": ") + path);
    const QByteArray bytes = file.readAll();
    file.close();

    // Only a JSON object whose format key equals kSettingsFormatV2 is the current form. Anything
    // else, a JSON object without that marker included, is read as the older form.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const bool currentForm = parseError.error == QJsonParseError::NoError && document.isObject() &&
                             document.object().value(QLatin1String(kSettingsFormatKey)) ==
                                 QLatin1String(kSettingsFormatV2);
    ReadState state;
    Status read = Status::success();
    if (currentForm)
        applyCurrentForm(state, tools, document.object());
    else
        read = applyOlderForm(state, tools, bytes);

    // A file that is not the program's own is left untouched: no copy is kept and no keys are
    // taken out, and a read failure is returned as it is.
    if (!options.ownFile) {
        if (!read)
            return read.error();
        return state.report;
    }

    // The program's own file: taken out of it are the keys the store now
    // holds (all of them, or none: a key the store refused stays where it is
    // until the file is replaced), and a file that was not read whole is
    // copied first.
    const bool keysMoved = read && state.hadApiKeys && state.report.keysNotSaved.isEmpty();
    // When the keys were moved, the kept copy is also made without them, so the copy does not hold
    // keys that the store now has.
    const QByteArray content =
        keysMoved ? contentWithoutApiKeys(bytes, currentForm ? document : QJsonDocument()) : bytes;
    // A copy is kept when the read failed, or when any entry was clamped or dropped, so the values
    // that were changed or left out can still be found.
    if (!read || !state.report.clamped.isEmpty() || !state.report.dropped.isEmpty()) {
        const Status kept = writeFileAtomically(backupPath(path), content);
        if (kept)
            state.report.keptCopy = backupPath(path);
        else
            state.report.fileWarnings
                << QStringLiteral("A copy of the settings file could not be kept: %1")
                       .arg(kept.error().text());
    }
    // The error's detail is extended with where the copy lies or, when no copy could be kept, with
    // the reason.
    if (!read) {
        Error error = read.error();
        const QString more = state.report.keptCopy.isEmpty()
                                 ? state.report.fileWarnings.join(QLatin1Char('\n'))
                                 : QStringLiteral("A copy of the settings file as it was is "
                                                  "kept as %1.")
                                       .arg(state.report.keptCopy);
        error.detail = error.detail.isEmpty() ? more : error.detail + QStringLiteral("\n\n") + more;
        return error;
    }
    // The own file is rewritten only to take the keys out; clamped or dropped values stay in it
    // until the next save.
    if (keysMoved) {
        const Status written = writeFileAtomically(path, content);
        if (!written)
            state.report.fileWarnings
                << QStringLiteral("The API keys could not be taken out of the settings file: %1")
                       .arg(written.error().text());
    }
    return state.report;
}

// Reads the next mapping from wherever STREAM stands, so calls in sequence read one module each.
// The read report is discarded.
Status load_settings(SettingsModule &module, QIODevice &stream)
{
    Result<std::optional<DecodedMapping>> dict = readNextMapping(stream);
    if (!dict)
        return dict.error();
    if (!*dict)
        return makeError(QStringLiteral("The settings file has no further settings."));
    applyChecked(module, (*dict)->values, (*dict)->undecodable, {});
    return Status::success();
}

} // namespace lexmera
