// The plain parameter records of one search: Params (the main search),
// ContextParams (the context search of the advanced search) and SQLParams (the
// SQL search terms and the document filter), with the switch rules every table
// tool applies when it fills them. A tool builds the records on the interface
// thread and hands copies to its worker; the query engine only reads them.
// Tools that need fields of their own derive from these records.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

struct Params
{
    QString corpus_path;  // "" means no corpus
    QString search_query; // the search box text, trimmed, or the term list joined with "|"
    bool search_with_words = false;
    bool search_with_case = false;
    bool search_with_regex = false;
    bool search_with_full_regex = false;
    bool use_context = false;
    bool use_sql = false;
};

struct ContextParams
{
    QString search_query; // context terms joined with "|"; "" when there are none
    bool search_with_words = false;
    bool search_with_case = false;
    bool search_with_regex = false;
    int span_left = 5;  // corpus rows before the hit's first token
    int span_right = 5; // corpus rows after it
    bool not_in_context = false;
    bool or_condition = true; // any one term suffices; false: every term must occur
};

struct SQLParams
{
    QString search_query; // SQL search terms joined with "|" (see sql_term.h)
};

// The three value options that decide how a value is compared; the query
// compiler reads them from the main or the context record.
struct MatchOptions
{
    bool search_with_words = false;
    bool search_with_case = false;
    bool search_with_regex = false;

    static MatchOptions of(const Params &p)
    {
        return {p.search_with_words, p.search_with_case, p.search_with_regex};
    }
    static MatchOptions of(const ContextParams &p)
    {
        return {p.search_with_words, p.search_with_case, p.search_with_regex};
    }
};

// The on/off states a tool reads from its search bar, the advanced-search
// settings and the document filter store when it starts a search.
struct SearchSwitches
{
    bool advancedSearch = false;    // "Adv Search" of the search bar
    bool termListGroup = false;     // the term-list group of the advanced search
    bool contextGroup = false;      // the context group
    bool sqlGroup = false;          // the SQL group
    bool fullRegex = false;         // "Full Regex" (KWIC, Plot and File View only)
    bool hasDocumentFilter = false; // the filter store holds a filter for the target corpus
};

// The term list as a search query: each entry trimmed, joined with "|".
QString termListQuery(const QStringList &terms);

// Applies the switch rules in their fixed order: use_context and use_sql
// start from the groups; "Full Regex" turns off Words, context and SQL and
// turns on Regex, emptying the context and SQL texts; context needs "Adv
// Search" and its group; SQL is on with a document filter, else with "Adv
// Search" and its group. With "Adv Search" and the term-list group on (and
// "Full Regex" off) the main query becomes termListQuery(termList). CONTEXT
// and SQL may be null for a tool without them. Any thread.
void applySearchSwitches(const SearchSwitches &switches, const QStringList &termList,
                         Params &params, ContextParams *context, SQLParams *sql);

} // namespace lexmera
