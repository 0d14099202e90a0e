// QueryProcessorASTProcessor: the query facade the search workers call. It
// answers through the parser and compiler and hands an operation to the older
// processor (query_processor.h) when its own way fails, reporting each
// operation's fallback once per facade through a status and a warning
// callback. It also gives the guarded joins of the SQL search terms (with a
// warning per refused term) and the EXISTS condition of a context search.
#pragma once

#include "base/result.h"
#include "search/query_processor.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace lexmera {

class SqliteDb;

// "generate_query_where_terms_and_bind_values expects a single query alternative."
extern const char *const kSingleAlternativeExpected;

// One object per record and thread; not shared between threads.
class QueryProcessorASTProcessor
{
public:
    using Callback = std::function<void(const QString &)>;

    explicit QueryProcessorASTProcessor(QueryRecord record);

    // Where fallbacks are reported; either may be empty. Returns *this.
    QueryProcessorASTProcessor &set_fallback_reporter(Callback status, Callback warning);
    // OWNER's signalStatus and signalWarning receive the reports; OWNER must
    // outlive the facade.
    template <typename Owner> QueryProcessorASTProcessor &set_fallback_reporter(Owner *owner)
    {
        return set_fallback_reporter([owner](const QString &s) { owner->signalStatus(s); },
                                     [owner](const QString &w) { owner->signalWarning(w); });
    }

    // The query's texts read the same on both ways: the older processor
    // gives them (see there).
    QStringList get_query_or_strings() const { return m_legacy.get_query_or_strings(); }
    QStringList get_query_strings() const { return m_legacy.get_query_strings(); }
    QVector<int> get_query_lengths() const { return m_legacy.get_query_lengths(); }
    int get_query_length(const QString &text) const { return m_legacy.get_query_length(text); }
    QStringList get_query_components(const QString &text) const
    {
        return m_legacy.get_query_components(text);
    }

    // The SQL search terms of the record that pass the guard on DB
    // (sql_term_guard.h); each refused term is warned once per facade.
    QStringList create_kwic_sql_meta_from_elements(SqliteDb &db);
    QStringList create_kwic_sql_meta_where_elements(SqliteDb &db);
    // One restriction per accepted term against MAINALIAS (whose table is
    // MAINTABLE): MAINALIAS."column" IN (SELECT METAi."column" FROM "table" AS
    // METAi WHERE (METAi.condition)); no joins, no bind values. A term thus
    // keeps or drops a hit, never repeats it.
    SqlFragments build_meta_filter_fragments(SqliteDb &db,
                                             const QString &mainAlias = QStringLiteral("R0"),
                                             const QString &mainTable = QStringLiteral("corpus"));

    // The conditions of one alternative; empty for a text without terms. A
    // parse error or more than one alternative falls back to the older
    // processor, whose error is returned.
    Result<CompiledTerm>
    generate_query_where_terms_and_bind_values(const QString &text,
                                               const QString &lexMarker = QStringLiteral("LEX"),
                                               const QString &corpusMarker = QStringLiteral("R"));
    Result<CompiledTerm>
    generate_query_component_sql_values(int position, const QString &component,
                                        const QString &lexMarker = QStringLiteral("LEX"),
                                        const QString &corpusMarker = QStringLiteral("R"));

    // Context search of the record (ContextParams): on failure the older
    // processor tries again and its error is returned.
    QStringList create_sql_context_from_elements(int count = 1) const;
    Result<CompiledTerm> create_sql_context_where_elements();
    Result<CompiledTerm> create_sql_context_AND_where_elements();
    Result<ContextCondition> create_sql_context_where_and_bind_values();
    // The same condition against MAINALIAS instead of R0; a failure is
    // reported and returned.
    Result<ContextCondition>
    build_context_filter_fragment(const QString &mainAlias = QStringLiteral("R0"));

    // Reports OPERATION's fallback once: the status "AST <operation> failed.
    // Falling back to legacy." and, unless INVALIDVALUE, a warning with
    // ERROR's text. A throwing callback is ignored.
    void _report_fallback(const QString &operation, const Error &error, bool invalidValue = true);

private:
    void warnOnce(const QString &warning);
    Result<QVector<QueryTerm>> contextTerms() const;

    QueryRecord m_record;
    QueryProcessor m_legacy;
    QueryParserAST m_parser;
    QueryCompilerAST m_compiler;
    Callback m_status;
    Callback m_warning;
    QSet<QString> m_reported;
    QSet<QString> m_warned;
};

} // namespace lexmera
