// The document filter store: per corpus and role ("target", "reference") the
// metadata values a document must have to take part in a search, kept for the
// whole process and rendered as SQL for the panes, the tools and their
// workers. Values are bound or written as quoted literals and column names as
// quoted identifiers, so any metadata text renders safely. Which columns a
// corpus offers, and recovering from a filter that no longer fits it, is left
// to the corpus panes.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <mutex>
#include <utility>

namespace lexmera {

// The roles under which the panes and tools keep filters.
inline constexpr char kDocFilterRoleTarget[] = "target";
inline constexpr char kDocFilterRoleReference[] = "reference";

// Orders texts by code point (a character outside the BMP after U+FFFF),
// which is the order of column names and values in a filter.
struct CodePointLess
{
    bool operator()(const QString &a, const QString &b) const;
};

// One filter: metadata column name -> accepted values. Invariants: no empty
// name and no "doc_id"; every value list non-empty, its values trimmed,
// non-empty, distinct and in ascending code-point order. A document passes
// when, for every column, one of its doc_metadata rows holds one of that
// column's values there.
using DocFilter = std::map<QString, QStringList, CodePointLess>;

// Form A: a WHERE clause for a selection from `docs` and its bind values.
struct DocsWhereClause
{
    QString clause;      // "WHERE doc_id IN (SELECT doc_id FROM doc_metadata WHERE ...)", or ""
    QVariantList params; // one per "?", in order
};

// The filters as a plain value: not synchronised, so it belongs to one thread
// at a time. A worker gets one from DocFilterManager::snapshot() and renders
// from it for its whole run.
//
// Every operation but the swap takes a corpus path (trimmed, otherwise used as
// given) and a role (trimmed and lower-cased; empty: the filter for the corpus
// as a whole). An empty path changes nothing and reads as no filter. Readers
// with FALLBACK_TO_CORPUS take the corpus-wide filter when the role has none.
class DocFilterStore
{
public:
    // Replaces the filter of (CORPUS_PATH, ROLE) with FILTERS_BY_COLUMN
    // cleaned to the DocFilter invariants (names trimmed, "" and "doc_id"
    // skipped, values trimmed, blanks dropped, duplicates merged, sorted;
    // columns left without values dropped). No column left: the filter is
    // removed.
    void set_filter(const QString &corpus_path, const QMap<QString, QStringList> &filters_by_column,
                    const QString &role = QString());
    // set_filter with the one column "category".
    void set_category_filter(const QString &corpus_path, const QStringList &categories,
                             const QString &role = QString());
    // Removes the filter stored under exactly (CORPUS_PATH, ROLE).
    void clear_filter(const QString &corpus_path, const QString &role = QString());

    // A copy of the filter that applies, or an empty one.
    DocFilter get_filter(const QString &corpus_path, const QString &role = QString(),
                         bool fallback_to_corpus = true) const;
    bool has_filter(const QString &corpus_path, const QString &role = QString(),
                    bool fallback_to_corpus = true) const;
    // One column's values of get_filter (with fallback), or empty.
    QStringList get_values(const QString &corpus_path, const QString &column_name,
                           const QString &role = QString()) const;
    QStringList get_category_values(const QString &corpus_path,
                                    const QString &role = QString()) const;

    // Form A, values bound: "WHERE doc_id IN (SELECT doc_id FROM doc_metadata
    // WHERE "c" IN (?, ?)) AND ...", columns in order. Empty without a filter.
    DocsWhereClause get_docs_where_clause_and_params(const QString &corpus_path,
                                                     const QString &role = QString(),
                                                     bool fallback_to_corpus = true) const;
    // Form C: one SQL search term per column, ["docs", "doc_id IN (...)",
    // "doc_id"] with the values as quoted literals, characters outside ASCII
    // as \u escapes and every "|" written "\|" (see sql_term.h). Empty without
    // a filter.
    QStringList build_sql_terms(const QString &corpus_path, const QString &role = QString(),
                                bool fallback_to_corpus = true) const;
    // Form B: "FIELD_NAME IN (SELECT doc_id FROM doc_metadata WHERE "c" IN
    // ('a', 'b')) AND FIELD_NAME IN (...)", values as quoted literals so that
    // the condition can travel in parameter records. FIELD_NAME is one of the
    // program's own document-id expressions ("doc_id", "S0_doc_id",
    // "docs.doc_id", "R0.doc_id"). Empty without a filter.
    QString build_doc_id_condition(const QString &corpus_path,
                                   const QString &field_name = QStringLiteral("doc_id"),
                                   const QString &role = QString(),
                                   bool fallback_to_corpus = true) const;

    // After target and reference exchanged roles: each corpus's filter moves
    // to its new role (the new target's "reference" filter becomes its
    // "target" filter, the new reference's "target" filter its "reference"
    // one; whatever those keys held before is dropped). One corpus in both
    // roles has its two role filters exchanged. Corpus-wide filters stay.
    void swap_filters(const QString &tar_corpus_path, const QString &ref_corpus_path);

    bool isEmpty() const { return m_filters.empty(); }

private:
    using Key = std::pair<QString, QString>; // (trimmed path, normalised role)
    const DocFilter *find(const QString &corpus_path, const QString &role,
                          bool fallback_to_corpus) const;
    std::map<Key, DocFilter> m_filters;
};

// The process-wide store, safe for every thread: the interface thread writes
// it while workers read it. Each read() or write() runs its function under one
// lock, so a reader never sees a call half done (a swap is seen whole or not
// at all), and several store operations in one function are seen together. A
// worker takes one snapshot() when its run starts and reads only that copy,
// so a later write does not change a running search.
class DocFilterManager
{
public:
    DocFilterManager() = default;
    DocFilterManager(const DocFilterManager &) = delete;
    DocFilterManager &operator=(const DocFilterManager &) = delete;

    // A copy of every filter. Any thread.
    DocFilterStore snapshot() const;

    // Calls F with the store under the lock and returns a copy of what F
    // returns: read([&](const DocFilterStore &s) { return s.has_filter(p); }).
    // F must not keep the reference or call back into this manager. Any thread.
    template <class F> auto read(F &&f) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<F>(f)(static_cast<const DocFilterStore &>(m_store));
    }
    // As read(), with the store open for changes.
    template <class F> auto write(F &&f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<F>(f)(m_store);
    }

private:
    mutable std::mutex m_mutex;
    DocFilterStore m_store;
};

// The one store of the process, made on first use. Any thread.
DocFilterManager &doc_filter_manager();

} // namespace lexmera
