// Settings classes and modules: the named, ordered fields that hold the
// program's current settings (the application-wide Global module and every
// tool's Preferences/Controllers module). Everything goes by name, because the
// control binding, the settings file and the settings pages all match a
// control or a file key to a field by its name. No widgets, no file I/O here.
//
// Threads: only the interface thread writes fields. A worker never reads a
// live class or module; the interface thread copies what a run needs
// (`SettingsClass` and `SettingsModule` are cheap implicitly shared values, so
// a copy taken at the start of a run is a snapshot that later writes do not
// reach) and hands the copy to the worker.
#pragma once

#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <deque>
#include <optional>
#include <vector>

namespace lexmera {

// What a field holds. A field may also hold "no value" (a null QVariant) at
// any time; `isNull` tells. The tag says how the settings file and the typed
// readers treat the value; it does not stop a combo box from writing its text
// into an Integer field (readers convert).
enum class FieldType {
    Text,     // QString
    Integer,  // int (or its decimal text once a combo box has written it)
    Boolean,  // bool
    Real,     // double
    TextList, // QStringList, order kept
    TextSet,  // QSet<QString>; a list written here is stored as a set
    IntMap,   // QVariantMap of text -> int
    Map,      // QVariantMap of text -> any value
    Any,      // whatever was written; fields added at run time default to this
};

// A deep copy of every field of one class: field name and value, in field
// order. What `backupSettings` takes and `restoreSettings` writes back.
using SettingsSnapshot = QVector<QPair<QString, QVariant>>;

// One settings class: a name and its fields in declaration order; fields added
// at run time follow the declared ones. Value type: copying gives an
// independent class (Qt's implicit sharing makes the copy cheap and a later
// write to either side never shows in the other).
class SettingsClass
{
public:
    explicit SettingsClass(QString name = QString());

    const QString &name() const { return m_name; }

    // Declares a field with its type and built-in default (current value =
    // default). For module definitions; chains. Re-declaring a name replaces
    // that field's type and default in place and resets its value.
    SettingsClass &declare(const QString &field, FieldType type, const QVariant &defaultValue);

    // Adds a field at run time (after all existing ones) with `value` as its
    // current value and its default. Returns false, and changes nothing, when
    // the field already exists.
    bool addField(const QString &field, const QVariant &value, FieldType type = FieldType::Any);

    bool has(const QString &field) const;
    QStringList fieldNames() const; // declaration order, run-time fields last
    int size() const { return int(m_fields.size()); }

    // Current value; an invalid QVariant for an unknown field or for "no value".
    QVariant get(const QString &field) const;
    // Writes an existing field. Returns false, and adds nothing, for an
    // unknown field. A TextSet field given a list stores the set of its texts;
    // a TextList field given a set or a QVariantList stores a QStringList;
    // other values are stored as given (so text "11" in an Integer field).
    bool set(const QString &field, const QVariant &value);

    FieldType type(const QString &field) const;        // Any for an unknown field
    QVariant defaultValue(const QString &field) const; // invalid for unknown
    bool isNull(const QString &field) const;           // true for unknown too

    // Typed readers: convert what the field holds, `fallback` when the field
    // is unknown, holds no value or does not convert (text "11" -> 11,
    // "true"/"1" -> true, a list -> a set and back).
    QString toString(const QString &field, const QString &fallback = QString()) const;
    int toInt(const QString &field, int fallback = 0) const;
    std::optional<int> toOptionalInt(const QString &field) const; // nullopt: no value
    bool toBool(const QString &field, bool fallback = false) const;
    double toDouble(const QString &field, double fallback = 0.0) const;
    QStringList toStringList(const QString &field) const;
    QSet<QString> toStringSet(const QString &field) const;
    QVariantMap toMap(const QString &field) const;

    // Every field (declared and run-time) back to its default.
    void resetToDefaults();

    // Deep copy of all fields in order (what `backupSettings` needs).
    SettingsSnapshot snapshot() const;
    // Sets every field named in the snapshot that the class still has to the
    // saved value. Fields gained after the snapshot keep their values; names
    // the class lacks are skipped. An empty snapshot does nothing.
    void restore(const SettingsSnapshot &snapshot);

private:
    struct Field
    {
        QString name;
        FieldType type = FieldType::Any;
        QVariant value;
        QVariant defaultValue;
    };
    int indexOf(const QString &field) const;
    static QVariant coerce(FieldType type, const QVariant &value);

    QString m_name;
    std::vector<Field> m_fields;
};

// A settings module: an ordered list of settings classes, looked up by name
// (Global; a tool's module with `Preferences` and `Controllers`). Value type:
// a copy is an independent snapshot of every class. References returned by
// `cls`/`addClass` stay valid while the module lives (classes are never
// removed).
class SettingsModule
{
public:
    explicit SettingsModule(QString name = QString());

    const QString &name() const { return m_name; }

    // Appends a new, empty class, or returns the existing one of that name.
    SettingsClass &addClass(const QString &className);

    bool has(const QString &className) const;
    QStringList classNames() const; // in the order they were added
    int size() const { return int(m_classes.size()); }

    // nullptr for an unknown class; the module keeps ownership.
    SettingsClass *find(const QString &className);
    const SettingsClass *find(const QString &className) const;

    // Iteration in order (the settings file walks classes this way).
    const std::deque<SettingsClass> &classes() const { return m_classes; }
    std::deque<SettingsClass> &classes() { return m_classes; }

    // Shortcuts by class and field name: invalid QVariant / false when the
    // class or the field is unknown.
    QVariant get(const QString &className, const QString &field) const;
    bool set(const QString &className, const QString &field, const QVariant &value);
    bool has(const QString &className, const QString &field) const;

    void resetToDefaults(); // every class back to its defaults

private:
    QString m_name;
    std::deque<SettingsClass> m_classes;
};

} // namespace lexmera
