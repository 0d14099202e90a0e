// Settings classes and modules: ordered named fields with type tags, typed
// readers that convert what a control wrote, and snapshots. The settings file
// and the control binding build on these; this file knows neither.
#include "base/settings_class.h"

#include <utility>

namespace lexmera {

namespace {

// A QSet has no order, so its texts are sorted to give a stable list: the set {"b", "a"} becomes
// ["a", "b"]. Any other value goes through QVariant's own QStringList conversion, and a value that
// cannot convert gives an empty list rather than a failure.
QStringList variantToStringList(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QSet<QString>>()) {
        QStringList list = value.value<QSet<QString>>().values();
        list.sort();
        return list;
    }
    if (value.canConvert<QStringList>())
        return value.toStringList();
    return {};
}

// A set is returned as it is; anything else goes through the list conversion, so duplicate texts
// collapse: ["a", "a", "b"] becomes {"a", "b"}.
QSet<QString> variantToStringSet(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QSet<QString>>())
        return value.value<QSet<QString>>();
    const QStringList list = variantToStringList(value);
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

SettingsClass::SettingsClass(QString name) : m_name(std::move(name)) {}

// Linear search by name that returns the first match, or -1 for an unknown name. Names stay unique
// because declare and addField both look the name up before they push a new field.
int SettingsClass::indexOf(const QString &field) const
{
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (m_fields[i].name == field)
            return i;
    }
    return -1;
}

// An invalid QVariant passes through unchanged, so "no value" can sit in a field of any type. Only
// TextSet and TextList values are normalised here; every other type keeps what was written, which
// is why the typed readers convert.
QVariant SettingsClass::coerce(FieldType type, const QVariant &value)
{
    if (!value.isValid())
        return value;
    switch (type) {
    case FieldType::TextSet:
        return QVariant::fromValue(variantToStringSet(value));
    case FieldType::TextList:
        // A value that is already a QStringList is returned without being rebuilt.
        if (value.userType() == QMetaType::QStringList)
            return value;
        return QVariant(variantToStringList(value));
    default:
        return value;
    }
}

SettingsClass &SettingsClass::declare(const QString &field, FieldType type,
                                      const QVariant &defaultValue)
{
    // The value is coerced once and the same result is stored as both the current value and the
    // default, so resetToDefaults brings back exactly this value.
    const QVariant value = coerce(type, defaultValue);
    const int i = indexOf(field);
    // A re-declared field keeps its place in the order.
    if (i >= 0) {
        m_fields[i].type = type;
        m_fields[i].value = value;
        m_fields[i].defaultValue = value;
    } else {
        m_fields.push_back(Field{field, type, value, value});
    }
    return *this;
}

bool SettingsClass::addField(const QString &field, const QVariant &value, FieldType type)
{
    // An existing field is never replaced here; only declare overwrites one.
    if (indexOf(field) >= 0)
        return false;
    const QVariant stored = coerce(type, value);
    m_fields.push_back(Field{field, type, stored, stored});
    return true;
}

bool SettingsClass::has(const QString &field) const
{
    return indexOf(field) >= 0;
}

QStringList SettingsClass::fieldNames() const
{
    QStringList names;
    names.reserve(int(m_fields.size()));
    for (const Field &f : m_fields)
        names.append(f.name);
    return names;
}

QVariant SettingsClass::get(const QString &field) const
{
    const int i = indexOf(field);
    return i < 0 ? QVariant() : m_fields[i].value;
}

bool SettingsClass::set(const QString &field, const QVariant &value)
{
    const int i = indexOf(field);
    if (i < 0)
        return false;
    // The type given at declaration decides the coercion, so a list written to a TextSet field is
    // stored as a set.
    m_fields[i].value = coerce(m_fields[i].type, value);
    return true;
}

FieldType SettingsClass::type(const QString &field) const
{
    const int i = indexOf(field);
    return i < 0 ? FieldType::Any : m_fields[i].type;
}

QVariant SettingsClass::defaultValue(const QString &field) const
{
    const int i = indexOf(field);
    return i < 0 ? QVariant() : m_fields[i].defaultValue;
}

// get returns an invalid QVariant for an unknown field, so an unknown name also reports true.
bool SettingsClass::isNull(const QString &field) const
{
    const QVariant v = get(field);
    return !v.isValid() || v.isNull();
}

// Both an unknown field and a value without a QString conversion give the fallback.
QString SettingsClass::toString(const QString &field, const QString &fallback) const
{
    const QVariant v = get(field);
    if (!v.isValid() || !v.canConvert<QString>())
        return fallback;
    return v.toString();
}

int SettingsClass::toInt(const QString &field, int fallback) const
{
    return toOptionalInt(field).value_or(fallback);
}

// Text is trimmed before it is parsed, so " 11 " written by a combo box reads as 11. Text such as
// "abc" gives nullopt, and toInt then returns its fallback.
std::optional<int> SettingsClass::toOptionalInt(const QString &field) const
{
    if (isNull(field))
        return std::nullopt;
    bool ok = false;
    const QVariant v = get(field);
    const int n =
        v.userType() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// Text is compared trimmed and lower-cased: "TRUE" reads as true, and empty text reads as false
// rather than as the fallback. Text such as "yes" gives the fallback.
bool SettingsClass::toBool(const QString &field, bool fallback) const
{
    const QVariant v = get(field);
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.userType() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0") || t.isEmpty())
            return false;
        return fallback;
    }
    if (!v.canConvert<bool>())
        return fallback;
    return v.toBool();
}

// Same path as toOptionalInt: text is trimmed and parsed, and a failed parse gives the fallback.
double SettingsClass::toDouble(const QString &field, double fallback) const
{
    const QVariant v = get(field);
    if (!v.isValid() || v.isNull())
        return fallback;
    bool ok = false;
    const double d =
        v.userType() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : fallback;
}

QStringList SettingsClass::toStringList(const QString &field) const
{
    return variantToStringList(get(field));
}

QSet<QString> SettingsClass::toStringSet(const QString &field) const
{
    return variantToStringSet(get(field));
}

QVariantMap SettingsClass::toMap(const QString &field) const
{
    return get(field).toMap();
}

// A field added at run time goes back to the value it was added with, because addField stored that
// value as its default.
void SettingsClass::resetToDefaults()
{
    for (Field &f : m_fields)
        f.value = f.defaultValue;
}

SettingsSnapshot SettingsClass::snapshot() const
{
    // QVariant and the Qt containers it holds are implicitly shared: a write
    // to the class replaces the field's value and never reaches this copy.
    SettingsSnapshot copy;
    copy.reserve(int(m_fields.size()));
    for (const Field &f : m_fields)
        copy.append(qMakePair(f.name, f.value));
    return copy;
}

// Every value goes through set, so it is coerced by the field's current type, and a name the class
// no longer has is skipped because set returns false for it.
void SettingsClass::restore(const SettingsSnapshot &snapshot)
{
    for (const auto &entry : snapshot)
        set(entry.first, entry.second);
}

SettingsModule::SettingsModule(QString name) : m_name(std::move(name)) {}

// std::deque::emplace_back does not invalidate references to existing elements, which keeps
// references returned earlier by this method valid.
SettingsClass &SettingsModule::addClass(const QString &className)
{
    if (SettingsClass *existing = find(className))
        return *existing;
    m_classes.emplace_back(className);
    return m_classes.back();
}

bool SettingsModule::has(const QString &className) const
{
    return find(className) != nullptr;
}

QStringList SettingsModule::classNames() const
{
    QStringList names;
    for (const SettingsClass &c : m_classes)
        names.append(c.name());
    return names;
}

// Linear search by name that returns the first class with that name.
SettingsClass *SettingsModule::find(const QString &className)
{
    for (SettingsClass &c : m_classes) {
        if (c.name() == className)
            return &c;
    }
    return nullptr;
}

const SettingsClass *SettingsModule::find(const QString &className) const
{
    for (const SettingsClass &c : m_classes) {
        if (c.name() == className)
            return &c;
    }
    return nullptr;
}

QVariant SettingsModule::get(const QString &className, const QString &field) const
{
    const SettingsClass *c = find(className);
    return c ? c->get(field) : QVariant();
}

// Short-circuits to false when the class is unknown, so nothing is created.
bool SettingsModule::set(const QString &className, const QString &field, const QVariant &value)
{
    SettingsClass *c = find(className);
    return c && c->set(field, value);
}

bool SettingsModule::has(const QString &className, const QString &field) const
{
    const SettingsClass *c = find(className);
    return c && c->has(field);
}

void SettingsModule::resetToDefaults()
{
    for (SettingsClass &c : m_classes)
        c.resetToDefaults();
}

} // namespace lexmera
