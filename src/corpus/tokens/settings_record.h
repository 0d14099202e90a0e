// A plain record mirrored by a settings class: the corpus manager's records
// (`Tokens` and the builder preferences) live as settings classes, so that the
// control binding reaches their fields by name and a page can snapshot them,
// while workers keep reading a plain struct copied from the class in one
// place. One field table per record names each member once; the class takes
// its fields and defaults from a default-constructed record.
// Interface thread for the live classes; the functions themselves are pure.
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace lexmera {

template <typename Record> struct RecordField
{
    using Member =
        std::variant<bool Record::*, int Record::*, QString Record::*, QStringList Record::*>;
    const char *name;
    Member member;
};

template <typename Record> using RecordFields = std::vector<RecordField<Record>>;

// Declares every field of the table in CLS with the value of a
// default-constructed record as type and default.
template <typename Record>
void declareRecordFields(SettingsClass &cls, const RecordFields<Record> &fields)
{
    const Record defaults;
    for (const RecordField<Record> &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        std::visit(
            [&](auto member) {
                using Value = std::decay_t<decltype(defaults.*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    cls.declare(name, FieldType::Boolean, defaults.*member);
                else if constexpr (std::is_same_v<Value, int>)
                    cls.declare(name, FieldType::Integer, defaults.*member);
                else if constexpr (std::is_same_v<Value, QString>)
                    // An empty text, never "no value".
                    cls.declare(name, FieldType::Text,
                                (defaults.*member).isNull() ? QStringLiteral("")
                                                            : defaults.*member);
                else
                    cls.declare(name, FieldType::TextList, defaults.*member);
            },
            f.member);
    }
}

// The record that CLS holds now; a field that is missing or does not convert
// keeps the record's default.
template <typename Record>
Record readRecordFields(const SettingsClass &cls, const RecordFields<Record> &fields)
{
    Record record;
    for (const RecordField<Record> &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        std::visit(
            [&](auto member) {
                using Value = std::decay_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    record.*member = cls.toBool(name, record.*member);
                else if constexpr (std::is_same_v<Value, int>)
                    record.*member = cls.toInt(name, record.*member);
                else if constexpr (std::is_same_v<Value, QString>)
                    record.*member = cls.toString(name, record.*member);
                else if (cls.has(name))
                    record.*member = cls.toStringList(name);
            },
            f.member);
    }
    return record;
}

// Writes every field of RECORD into CLS.
template <typename Record>
void writeRecordFields(SettingsClass &cls, const Record &record, const RecordFields<Record> &fields)
{
    for (const RecordField<Record> &f : fields)
        std::visit([&](auto member) { cls.set(QString::fromLatin1(f.name), record.*member); },
                   f.member);
}

} // namespace lexmera
