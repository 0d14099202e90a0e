// The document filter store and its three SQL forms; see doc_filter_manager.h.
// The store is a plain value (DocFilterStore); the process-wide manager wraps
// one in a mutex and hands out copies, so the rendering rules live once.
#include "search/doc_filter_manager.h"

#include "corpus/store/sqlite_db.h"
#include "search/sql_term.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace lexmera {

namespace {

// The column that set_category_filter writes and get_category_values reads.
const QString kCategoryColumn = QStringLiteral("category");

QString normalisedRole(const QString &role)
{
    // " Target " and "TARGET" both become "target". A blank role becomes "", the corpus-wide key.
    return role.trimmed().toLower();
}

// The value lists of FILTERS_BY_COLUMN cleaned to the DocFilter invariants.
DocFilter cleanFilter(const QMap<QString, QStringList> &filtersByColumn)
{
    DocFilter filter;
    for (auto it = filtersByColumn.cbegin(); it != filtersByColumn.cend(); ++it) {
        // Column names are trimmed here but not lower-cased, so "Genre" and "genre" stay two
        // columns.
        const QString column = it.key().trimmed();
        if (column.isEmpty() || column == QLatin1String("doc_id"))
            continue;
        // operator[] makes the entry even when no value survives; the second loop drops such
        // entries.
        QStringList &values = filter[column]; // names equal once trimmed merge
        for (const QString &value : it.value()) {
            const QString trimmed = value.trimmed();
            if (!trimmed.isEmpty())
                values << trimmed;
        }
    }
    for (auto it = filter.begin(); it != filter.end();) {
        QStringList &values = it->second;
        // Sorting first lets std::unique, which removes only neighbouring equals, drop every
        // duplicate: " b", "a", "b", "" end as "a", "b".
        std::sort(values.begin(), values.end(), CodePointLess());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        // A column whose values were all blank is removed, so input made only of blank values
        // yields an empty filter.
        if (values.isEmpty())
            it = filter.erase(it);
        else
            ++it;
    }
    return filter;
}

QString sqlLiteral(QString value)
{
    // Each single quote is doubled: O'Brien gives 'O''Brien'.
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// EXPR IN (SELECT doc_id FROM doc_metadata WHERE "column" IN (VALUE_LIST))
QString matchClause(const QString &expr, const QString &column, const QString &valueList)
{
    // The value list comes in ready-made, either "?" marks or quoted literals, so forms A, B and C
    // share one clause shape.
    return expr + QLatin1String(" IN (SELECT doc_id FROM doc_metadata WHERE ") +
           quoteIdentifier(column) + QLatin1String(" IN (") + valueList + QLatin1String("))");
}

// Form B's clause of one column.
QString inlineClause(const QString &expr, const QString &column, const QStringList &values)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QString &value : values)
        literals << sqlLiteral(value);
    return matchClause(expr, column, literals.join(QLatin1String(", ")));
}

// JSON text with every character outside ASCII as a \u escape (surrogate
// pairs as two). Outside ASCII can only occur inside JSON strings, where the
// escape means the same character.
QString asciiJson(const QString &json)
{
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Called only inside Q_ASSERT, which is compiled out when QT_NO_DEBUG is defined. The attribute
// keeps those builds free of an unused-function warning.
[[maybe_unused]] bool isDocIdExpression(const QString &fieldName)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(fieldName).hasMatch();
}

} // namespace

bool CodePointLess::operator()(const QString &a, const QString &b) const
{
    // UTF-16 order differs from code-point order only where a surrogate meets
    // a unit in U+E000..U+FFFF; the usual fix-up moves surrogates above them.
    const auto key = [](ushort u) -> uint {
        // Units U+E000..U+FFFF move down by 0x800, to 0xD800..0xF7FF, and surrogates move up by
        // 0x2000, to 0xF800..0xFFFF. So U+FFFF (key 0xF7FF) sorts before U+10000, whose first unit
        // 0xD800 has key 0xF800.
        if (u >= 0xE000)
            return u - 0x800u;
        if (u >= 0xD800)
            return u + 0x2000u;
        return u;
    };
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const ushort x = a.at(i).unicode();
        const ushort y = b.at(i).unicode();
        if (x != y)
            return key(x) < key(y);
    }
    // When the texts are equal up to the shorter length, the shorter text comes first, so "ab"
    // precedes "abc".
    return a.size() < b.size();
}

// DocFilterStore ---------------------------------------------------------

void DocFilterStore::set_filter(const QString &corpus_path,
                                const QMap<QString, QStringList> &filters_by_column,
                                const QString &role)
{
    // Paths are trimmed but otherwise compared exactly, so two spellings of one corpus path are
    // two keys.
    const QString path = corpus_path.trimmed();
    if (path.isEmpty())
        return;
    const Key key{path, normalisedRole(role)};
    DocFilter filter = cleanFilter(filters_by_column);
    // An empty or all-blank filter removes the stored one, so a stored filter is never empty.
    if (filter.empty())
        m_filters.erase(key);
    else
        m_filters[key] = std::move(filter);
}

void DocFilterStore::set_category_filter(const QString &corpus_path, const QStringList &categories,
                                         const QString &role)
{
    // Replaces the whole filter of the key, so any other columns it held are dropped.
    set_filter(corpus_path, {{kCategoryColumn, categories}}, role);
}

void DocFilterStore::clear_filter(const QString &corpus_path, const QString &role)
{
    const QString path = corpus_path.trimmed();
    // There is no fallback here: clearing a role's filter leaves the corpus-wide one in place.
    if (!path.isEmpty())
        m_filters.erase(Key{path, normalisedRole(role)});
}

const DocFilter *DocFilterStore::find(const QString &corpus_path, const QString &role,
                                      bool fallback_to_corpus) const
{
    const QString path = corpus_path.trimmed();
    if (path.isEmpty())
        return nullptr;
    auto it = m_filters.find(Key{path, normalisedRole(role)});
    // A role's own filter wins whole. It is never merged with the corpus-wide filter, whose
    // columns then do not apply.
    if (it == m_filters.end() && fallback_to_corpus)
        it = m_filters.find(Key{path, QString()});
    return it == m_filters.end() ? nullptr : &it->second;
}

DocFilter DocFilterStore::get_filter(const QString &corpus_path, const QString &role,
                                     bool fallback_to_corpus) const
{
    const DocFilter *filter = find(corpus_path, role, fallback_to_corpus);
    // Returns a copy, so the caller holds nothing that a later change to the store could move.
    return filter ? *filter : DocFilter();
}

bool DocFilterStore::has_filter(const QString &corpus_path, const QString &role,
                                bool fallback_to_corpus) const
{
    const DocFilter *filter = find(corpus_path, role, fallback_to_corpus);
    // Stored filters are never empty, so this amounts to whether find succeeds.
    return filter && !filter->empty();
}

QStringList DocFilterStore::get_values(const QString &corpus_path, const QString &column_name,
                                       const QString &role) const
{
    // Always uses the fallback. COLUMN_NAME is not trimmed, so it must match the stored name
    // exactly.
    const DocFilter *filter = find(corpus_path, role, true);
    if (!filter)
        return {};
    const auto it = filter->find(column_name);
    return it == filter->end() ? QStringList() : it->second;
}

QStringList DocFilterStore::get_category_values(const QString &corpus_path,
                                                const QString &role) const
{
    return get_values(corpus_path, kCategoryColumn, role);
}

DocsWhereClause DocFilterStore::get_docs_where_clause_and_params(const QString &corpus_path,
                                                                 const QString &role,
                                                                 bool fallback_to_corpus) const
{
    DocsWhereClause result;
    const DocFilter *filter = find(corpus_path, role, fallback_to_corpus);
    if (!filter)
        return result;
    QStringList clauses;
    // Columns come in code-point order and so do their values, so the params line up with the "?"
    // marks. {category: [a, b], genre: [x]} gives two clauses joined by AND, with params a, b, x.
    for (const auto &[column, values] : *filter) {
        // A column without values would render "IN ()"; skipping it keeps the SQL valid.
        if (values.isEmpty())
            continue;
        QStringList marks;
        for (const QString &value : values) {
            marks << QStringLiteral("?");
            result.params << value;
        }
        clauses << matchClause(QStringLiteral("doc_id"), column, marks.join(QLatin1String(", ")));
    }
    // No "WHERE" is written when no clause was made, so an empty result adds nothing where it is
    // appended.
    if (!clauses.isEmpty())
        result.clause = QLatin1String("WHERE ") + clauses.join(QLatin1String(" AND "));
    return result;
}

QStringList DocFilterStore::build_sql_terms(const QString &corpus_path, const QString &role,
                                            bool fallback_to_corpus) const
{
    QStringList terms;
    const DocFilter *filter = find(corpus_path, role, fallback_to_corpus);
    if (!filter)
        return terms;
    for (const auto &[column, values] : *filter) {
        if (values.isEmpty())
            continue;
        // One term per column: the docs table, the condition with literal values, and the doc_id
        // column.
        const SqlSearchTerm term{QStringLiteral("docs"),
                                 inlineClause(QStringLiteral("doc_id"), column, values),
                                 QStringLiteral("doc_id")};
        // The conversion comes after formatting, so every part of the term text, names as well as
        // values, ends up ASCII.
        terms << asciiJson(formatSqlSearchTerm(term));
    }
    return terms;
}

QString DocFilterStore::build_doc_id_condition(const QString &corpus_path,
                                               const QString &field_name, const QString &role,
                                               bool fallback_to_corpus) const
{
    // The field name is written as given: it must be one of the program's
    // own expressions, never outside text.
    Q_ASSERT(isDocIdExpression(field_name));
    const DocFilter *filter = find(corpus_path, role, fallback_to_corpus);
    if (!filter)
        return QString();
    QStringList clauses;
    for (const auto &[column, values] : *filter) {
        if (!values.isEmpty())
            clauses << inlineClause(field_name, column, values);
    }
    // Joined without "WHERE", ready to combine with other conditions. A single column gives one
    // clause and no "AND".
    return clauses.join(QLatin1String(" AND "));
}

void DocFilterStore::swap_filters(const QString &tar_corpus_path, const QString &ref_corpus_path)
{
    const QString tar = tar_corpus_path.trimmed();
    const QString ref = ref_corpus_path.trimmed();
    const QString target = QString::fromLatin1(kDocFilterRoleTarget);
    const QString reference = QString::fromLatin1(kDocFilterRoleReference);

    // Removes and returns the filter under exactly (PATH, ROLE). An empty path is skipped and
    // gives nothing.
    const auto takeOut = [this](const QString &path, const QString &role) {
        std::optional<DocFilter> taken;
        if (path.isEmpty())
            return taken;
        const auto it = m_filters.find(Key{path, role});
        if (it != m_filters.end()) {
            taken = std::move(it->second);
            m_filters.erase(it);
        }
        return taken;
    };
    // The filters the two corpora carried in their old roles.
    std::optional<DocFilter> tarFilter = takeOut(tar, reference);
    // Both filters are taken out before anything is written. When TAR and REF are the same path,
    // its old reference filter is held as tarFilter and its old target filter as refFilter, and
    // the writes below exchange them.
    std::optional<DocFilter> refFilter = takeOut(ref, target);
    // Clears whatever sat under the new roles, so those keys end up holding only the moved filters
    // or nothing.
    takeOut(tar, target);
    takeOut(ref, reference);
    // A corpus that had no filter in its old role ends with no filter in its new role.
    if (tarFilter && !tar.isEmpty())
        m_filters[Key{tar, target}] = std::move(*tarFilter);
    if (refFilter && !ref.isEmpty())
        m_filters[Key{ref, reference}] = std::move(*refFilter);
}

// DocFilterManager -------------------------------------------------------

DocFilterStore DocFilterManager::snapshot() const
{
    // The copy is made while the lock is held; the caller then reads it without any lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_store;
}

DocFilterManager &doc_filter_manager()
{
    // A function-local static is made on the first call, and C++ runs that initialisation once
    // even when several threads call at the same time.
    static DocFilterManager manager;
    return manager;
}

} // namespace lexmera
