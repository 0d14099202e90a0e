// The list-type and sort tables of the frequency list.
#include "tools/word/engine/wordlist_list_types.h"

#include "search/worker_kit.h"

namespace lexmera {
namespace wordlist {

namespace {

// One list type: its name, text columns, grouping key, bracketed summary columns and exact-type
// flag. listTypeSpec copies these field by field into a ListTypeSpec.
struct Row
{
    const char *name;
    QStringList columns;
    QStringList key;
    QStringList summaries;
    bool exactType;
};

// The static vector is built on the first call only. The QString locals are built on every call
// but are read just that once. Example: "headword+[type]+[pos]" groups by headword and summarises
// type and pos.
const QVector<Row> &table()
{
    const QString t = QStringLiteral("type"), p = QStringLiteral("pos"),
                  h = QStringLiteral("headword");
    static const QVector<Row> rows = {
        {"type", {t}, {t}, {}, false},
        {"pos", {p}, {p}, {}, false},
        {"headword", {h}, {h}, {}, false},
        {"type+pos", {t, p}, {t, p}, {}, false},
        {"type+headword", {t, h}, {t, h}, {}, false},
        {"headword+pos", {h, p}, {h, p}, {}, false},
        {"type+pos+headword", {t, p, h}, {t, p, h}, {}, true},
        {"type+[pos]", {t, p}, {t}, {p}, false},
        {"headword+[type]", {h, t}, {h}, {t}, false},
        {"headword+[pos]", {h, p}, {h}, {p}, false},
        {"headword+[type]+[pos]", {h, t, p}, {h}, {t, p}, false},
    };
    return rows;
}

} // namespace

QStringList ListTypeSpec::sortKeys() const
{
    QStringList keys;
    for (const QString &column : keyColumns) {
        keys << column;
        // A key that contains "type" also offers the reversed ordering. "type+[pos]" offers type,
        // type_end, freq, range, while "pos" offers pos, freq, range.
        if (column == QLatin1String("type"))
            keys << QStringLiteral("type_end");
    }
    // freq and range are always appended, so the offered list is never empty.
    keys << QStringLiteral("freq") << QStringLiteral("range");
    return keys;
}

std::optional<ListTypeSpec> listTypeSpec(const QString &name)
{
    for (const Row &row : table()) {
        if (name == QLatin1String(row.name))
            return ListTypeSpec{name, row.columns, row.key, row.summaries, row.exactType};
    }
    return std::nullopt;
}

QStringList allListTypes()
{
    QStringList names;
    for (const Row &row : table())
        names << QLatin1String(row.name);
    return names;
}

std::optional<QString> sortOrderSql(const QString &sortBy, bool invert)
{
    struct Key
    {
        const char *sortBy;
        const char *expression;
        bool descending;
    };
    static const Key keys[] = {
        {"type", "\"type\"", false}, {"type_end", "STR_REV(\"type\")", false},
        {"pos", "\"pos\"", false},   {"headword", "\"headword\"", false},
        {"freq", "\"freq\"", true},  {"range", "\"range\"", true},
    };
    for (const Key &key : keys) {
        if (sortBy == QLatin1String(key.sortBy)) {
            // INVERT flips the table's direction. "freq" gives DESC, or ASC when inverted; "type"
            // gives ASC, or DESC when inverted. The expression text comes only from this table, so
            // no caller text enters the ORDER BY.
            const bool descending = key.descending != invert;
            return QLatin1String(key.expression) +
                   (descending ? QLatin1String(" DESC") : QLatin1String(" ASC"));
        }
    }
    return std::nullopt;
}

QString effectiveSortKey(const ListTypeSpec &listType, const QString &sortBy)
{
    const QStringList offered = listType.sortKeys();
    // first() always has an element here, because sortKeys ends in freq and range.
    return offered.contains(sortBy) ? sortBy : offered.first();
}

Result<ListRequest> checkListRequest(const QString &listType, const QString &sortBy,
                                     const QString &verb)
{
    const std::optional<ListTypeSpec> spec = listTypeSpec(listType);
    if (!spec)
        return workerRefusal(QStringLiteral("Unknown list type: \"%1\". The word list was not %2.")
                                 .arg(listType, verb));
    // The sort value is checked against the whole sort table before effectiveSortKey is applied.
    // "type_end" on a "headword" list passes and becomes "headword", while a value outside the
    // table is refused.
    if (!sortOrderSql(sortBy, false))
        return workerRefusal(QStringLiteral("Unknown sort order: \"%1\". The word list was not %2.")
                                 .arg(sortBy, verb));
    return ListRequest{*spec, effectiveSortKey(*spec, sortBy)};
}

namespace {
// Label/value pairs that both lookups search, one in each direction.
const std::pair<const char *, const char *> kLabels[] = {
    {"Type", "type"},         {"TypeEnd", "type_end"}, {"POS", "pos"},
    {"Headword", "headword"}, {"Frequency", "freq"},   {"Range", "range"},
};
} // namespace

QString sortKeyOfLabel(const QString &label)
{
    for (const auto &entry : kLabels) {
        if (label == QLatin1String(entry.first))
            return QLatin1String(entry.second);
    }
    // An unknown label falls back to the value of the first pair; labelOfSortKey likewise falls
    // back to "Type".
    return QStringLiteral("type");
}

QString labelOfSortKey(const QString &sortBy)
{
    for (const auto &entry : kLabels) {
        if (sortBy == QLatin1String(entry.second))
            return QLatin1String(entry.first);
    }
    return QStringLiteral("Type");
}

} // namespace wordlist
} // namespace lexmera
