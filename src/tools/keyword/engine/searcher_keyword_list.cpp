/*
 * Runs one keyword search. It lists the target corpus and then the reference corpus through the
 * chosen source tool (Word, Cluster, N-Gram or Collocate) and turns each result into a
 * KeywordSourceList with one key per item. It hands both lists to CreateKeywordList, which writes
 * `keywordlist` and `keywordlist_info` into the target corpus, and then reads those tables back in
 * the chosen sort order. Each source worker runs nested through followSource: its warnings are
 * passed on once, and they mark the run failed unless they concern a single pattern or term. Free
 * helpers read corpus shapes to offer the list types both corpora share, and copy the Keyword,
 * Cluster, N-Gram and Collocate tab settings into the run's records before the run starts.
 */
#include "tools/keyword/engine/searcher_keyword_list.h"

#include "base/global.h"
#include "base/json_writer.h"
#include "corpus/store/connection.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/list_types.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/engine/searcher_cluster.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/collocate/engine/searcher_collocate.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/engine/searcher_ngram.h"
#include "tools/word/engine/searcher_wordlist.h"
#include "tools/word/engine/searcher_wordlist_ref.h"

#include <QElapsedTimer>
#include <QHash>
#include <QVariantMap>

namespace lexmera {

namespace {

// Tool name, action and generic message handed to reportFailure; kError also heads the error of a
// failed `keywordlist_info` read.
const QString kTool = QStringLiteral("Keyword List");
const QString kAction = QStringLiteral("build the keyword list");
const QString kError = QStringLiteral("Error creating keyword list database entries.");
const QString kTarget = QStringLiteral("target");
// Put into the reference signature's search_query when the reference is a stored word list, in
// place of the empty text used for a reference built from texts.
const QString kImported = QStringLiteral("__imported_word_list__");

// The text columns that make the key of each list type: a conflated list
// type is keyed by its unbracketed part.
QStringList keyColumns(const QString &listType)
{
    // Example: "type+[pos]" keys by type alone, so "run" tagged VB and "run" tagged NN share one
    // key and meet in the join. A list type missing from the table gets an empty column list from
    // value(), so get_row_key builds every such row's key from the same empty list.
    static const QHash<QString, QStringList> columns = {
        {"type", {"type"}},
        {"type+[pos]", {"type"}},
        {"type+pos", {"type", "pos"}},
        {"type+headword", {"type", "headword"}},
        {"type+pos+headword", {"type", "pos", "headword"}},
        {"pos", {"pos"}},
        {"headword", {"headword"}},
        {"headword+[type]", {"headword"}},
        {"headword+[pos]", {"headword"}},
        {"headword+[type]+[pos]", {"headword"}},
        {"headword+pos", {"headword", "pos"}}};
    return columns.value(listType);
}

// A Cluster or N-Gram item from its slot values: a slot without a value
// reads "+" in the key (the tuple of slot texts) and in the label.
KeywordSourceRow slotRow(const QVariantList &slotValues, int64_t freq, int64_t range)
{
    // Example: slots ("of", null, "the") give the label "of + the" and a key that is the JSON text
    // of ["of", "+", "the"]; pos and headword stay empty.
    QStringList words;
    for (const QVariant &value : slotValues)
        words << (value.isNull() ? QStringLiteral("+") : value.toString());
    return {toJsonText(words), words.join(QLatin1Char(' ')), QString(), QString(), freq, range};
}

// Whether a source worker's WARNING says that its list is not the one asked
// for (a failed statement, context search or list builder, a refused
// record): every warning but those about single values or terms. An invalid
// or timed-out regular expression only matches nothing, and a refused SQL
// term is left out by the source tool itself.
bool isSourceFailure(const QString &warning)
{
    // Only warnings of these three kinds leave m_sourceFailed unset; every other text a source
    // emits, whatever its wording, makes build refuse the run after that source returns.
    return !isInvalidPatternWarning(warning) &&
           !warning.startsWith(QLatin1String(kRegexTimeOutWarning)) &&
           !warning.startsWith(QLatin1String("The SQL search term "));
}

// The fields that the Cluster and Collocate runs take alike: the search
// record, the corpus of ROLE with its document-filter role and SQL record
// SQL, the limits and list type, an unreversed order, and the run copies.
template <class Record>
void fillSharedSourceFields(Record &record, const KeywordSearchParams &params, const QString &path,
                            const QString &role, const QString &listType, const SQLParams &sql)
{
    // The Params base of the record is assigned from the search record first, so every field set
    // below overrides what that copy carried.
    static_cast<Params &>(record) = params;
    record.corpus_path = path;
    // Follows this side's own SQL text rather than the target's use_sql flag, so a reference run
    // uses SQL only when it has its own query.
    record.use_sql = !sql.search_query.isEmpty();
    record.min_freq = params.min_freq;
    record.min_range = params.min_range;
    // The keyword query sorts the final list, so the source's own order is irrelevant and is left
    // unreversed.
    record.invert_order = false;
    record.list_type = listType;
    record.doc_filter_role = role;
    record.use_query_ast = params.use_query_ast;
    record.doc_filters = params.doc_filters;
}

// Any column name other than "type" or "pos" reads the headword.
QString columnText(const WordListRow &row, const QString &column)
{
    if (column == QLatin1String("type"))
        return row.type;
    if (column == QLatin1String("pos"))
        return row.pos;
    return row.headword;
}

} // namespace

Result<KeywordCorpusShape> readKeywordCorpusShape(const QString &path)
{
    // Waits for a writer's lock as every read of a picked corpus does.
    Result<SqliteDb> db =
        connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
    // A corpus without a readable corpus_info record is an error for the caller, not an empty
    // shape.
    const Result<CorpusInfoRecord> info = readCorpusInfo(*db);
    if (!info)
        return info.error();
    KeywordCorpusShape shape;
    shape.format = info->text(QString::fromLatin1(info_key::format));
    shape.list_types =
        listTypesForIndexerType(info->text(QString::fromLatin1(info_key::indexer_type)), true);
    // A stored word list offers only the list type it was saved with, read from the first
    // `wordlist_info` row. An empty table is an error rather than a shape with no list types.
    if (shape.format == QLatin1String(kFormatWordList)) {
        Result<Statement> read =
            db->prepare(QStringLiteral("SELECT list_type FROM wordlist_info LIMIT 1"));
        if (!read)
            return read.error();
        const Statement::Step step = read->step();
        if (step == Statement::Step::Error)
            return makeError(db->errorMessage());
        if (step != Statement::Step::Row)
            return makeError(QStringLiteral("wordlist_info is empty"));
        shape.list_types = QStringList{read->text(0)};
    }
    return shape;
}

QStringList commonKeywordListTypes(const KeywordCorpusShape &tar, const KeywordCorpusShape &ref)
{
    // Display order of the offered list types.
    static const QStringList order = {"type",
                                      "type+pos",
                                      "type+[pos]",
                                      "type+headword",
                                      "type+pos+headword",
                                      "pos",
                                      "headword",
                                      "headword+[type]",
                                      "headword+pos",
                                      "headword+[pos]",
                                      "headword+[type]+[pos]"};
    // Keeps a's order and drops repeats; a type present in only one list is left out.
    auto common = [](const QStringList &a, const QStringList &b) {
        QStringList both;
        for (const QString &t : a) {
            if (b.contains(t) && !both.contains(t))
                both << t;
        }
        return both;
    };
    // Only a stored word list is cut down, to the part before its first '+': "type+pos+headword"
    // becomes "type".
    auto reduced = [](const KeywordCorpusShape &side) {
        if (side.format != QLatin1String(kFormatWordList))
            return side.list_types;
        QStringList out;
        for (const QString &t : side.list_types)
            out << t.section(QLatin1Char('+'), 0, 0);
        return out;
    };
    QStringList types = common(tar.list_types, ref.list_types);
    // The cut-down lists are tried only when the exact intersection is empty. Example: a stored
    // target "type+pos+headword" and a text-built reference offering "type" share nothing exactly,
    // but the cut-down target "type" matches.
    if (types.isEmpty())
        types = common(reduced(tar), reduced(ref));
    // A list type outside the fixed order comes first, in its own order.
    std::stable_sort(types.begin(), types.end(), [](const QString &a, const QString &b) {
        return order.indexOf(a) < order.indexOf(b);
    });
    return types;
}

// Copies the global, Cluster, N-Gram and Collocate settings into the run record so the worker
// reads them from the record and not from the interface settings while it runs.
void takeKeywordRunCopies(KeywordSearchParams &params)
{
    // The query AST is used unless the general setting turns it off.
    params.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    // The document filters are taken as a snapshot, so a filter change during the run does not
    // reach it.
    params.doc_filters = doc_filter_manager().snapshot();
    params.right_to_left = Global::Direction().toBool(QStringLiteral("radioButtonRTL"));

    const SettingsClass &cluster = cluster_settings::Controllers();
    params.cluster_size = cluster.toInt(QStringLiteral("spinBoxClusterMinSize"), 2);
    params.cluster_on_left = cluster.toBool(QStringLiteral("radioButtonClusterOnLeft"));
    params.cluster_on_right = cluster.toBool(QStringLiteral("radioButtonClusterOnRight"));
    params.only_true_clusters =
        cluster_settings::Preferences().toBool(QStringLiteral("checkBoxOnlyTrueClusters"));

    params.ngram_size = ngram_settings::Controllers().toInt(QStringLiteral("spinBoxNgramSize"), 2);
    params.open_slots = ngram_settings::Controllers().toInt(QStringLiteral("spinBoxOpenSlotSize"));
    params.only_true_ngrams =
        ngram_settings::Preferences().toBool(QStringLiteral("checkBoxOnlyTrueNgrams"));

    // Read by name: fields the Collocate module lacks keep the record's
    // defaults, which are that module's own.
    SettingsModule &collocate = collocate_settings::module();
    // find() returns a pointer; when a class is absent, every field it would set keeps the
    // record's default.
    const SettingsClass *controls = collocate.find(QStringLiteral("Controllers"));
    const SettingsClass *prefs = collocate.find(QStringLiteral("Preferences"));
    if (controls) {
        params.collocate_span_left =
            controls->toInt(QStringLiteral("spinBoxCollocateSpanFrom"), params.collocate_span_left);
        params.collocate_span_right =
            controls->toInt(QStringLiteral("spinBoxCollocateSpanTo"), params.collocate_span_right);
    }
    if (prefs) {
        params.collocate_likelihood_measure = prefs->toString(QStringLiteral("comboBoxProbStat"),
                                                              params.collocate_likelihood_measure);
        params.collocate_likelihood_measure_threshold =
            prefs->toString(QStringLiteral("comboBoxProbStatThreshold"),
                            params.collocate_likelihood_measure_threshold);
        params.collocate_effect_size_measure = prefs->toString(
            QStringLiteral("comboBoxEffectStat"), params.collocate_effect_size_measure);
        params.collocate_effect_size_measure_threshold =
            prefs->toString(QStringLiteral("comboBoxEffectStatThreshold"),
                            params.collocate_effect_size_measure_threshold);
        params.collocate_make_lowercase =
            prefs->toBool(QStringLiteral("checkBoxTreatLC"), params.collocate_make_lowercase);
    }
}

// Fills both run records from the Keyword tab; called before the worker starts.
void takeKeywordSettings(KeywordListParams &keyword, KeywordSearchParams &params)
{
    const SettingsClass &controllers = keyword_settings::Controllers();
    const SettingsClass &prefs = keyword_settings::Preferences();
    // Clamped to at least 1: a stored 0 or a negative value becomes 1, so an item needs at least
    // one occurrence in at least one document.
    params.min_freq = std::max(1, controllers.toInt(QStringLiteral("spinBoxKeywordMinFreq"), 1));
    params.min_range = std::max(1, controllers.toInt(QStringLiteral("spinBoxKeywordMinRange"), 1));
    // An unknown label gives an empty key, which build refuses as "Unknown sort key" before any
    // source runs.
    params.sort_by = keyword_settings::sortKeyOfLabel(
        controllers.toString(QStringLiteral("comboBoxKeywordSortBy")));
    params.invert_order = controllers.toBool(QStringLiteral("checkBoxKeywordInvert"));
    // Filled before the keyword fields below; neither half reads the other.
    takeKeywordRunCopies(params);

    // Lowercased so the label matches the lower-case keys that keyColumns and the source workers
    // use.
    keyword.list_type = prefs.toString(QStringLiteral("comboBoxListType")).toLower();
    keyword.source = controllers.toString(QStringLiteral("comboBoxSource"), QStringLiteral("Word"));
    // Precision comes from the global Statistics settings (default 3), not from the Keyword tab.
    keyword.float_precision =
        Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    keyword.keyword_measure = prefs.toString(QStringLiteral("comboBoxProbStat"));
    keyword.effect_size_measure = prefs.toString(QStringLiteral("comboBoxEffectStat"));
    keyword.keyness_measure_threshold = prefs.toString(QStringLiteral("comboBoxProbStatThreshold"));
    keyword.effect_size_measure_threshold =
        prefs.toString(QStringLiteral("comboBoxEffectStatThreshold"));
    keyword.show_negative_keywords = prefs.toBool(QStringLiteral("checkBoxShowNegKeywords"));
}

SearcherKeywordList::SearcherKeywordList(KeywordListParams keyword, KeywordSearchParams params,
                                         ContextParams context, SQLParams sql, SQLParams refSql)
    : m_keyword(std::move(keyword)), m_params(std::move(params)), m_context(std::move(context)),
      m_sql(std::move(sql)), m_refSql(std::move(refSql))
{
}

// A single key column gives its plain text; several give the JSON text of the list. Example: a
// "type+pos" row ("run", "VB") is keyed by the JSON text of ["run", "VB"].
QString SearcherKeywordList::get_row_key(const WordListRow &row, const QString &list_type)
{
    const QStringList columns = keyColumns(list_type);
    if (columns.size() == 1)
        return columnText(row, columns.first());
    QStringList texts;
    for (const QString &column : columns)
        texts << columnText(row, column);
    return toJsonText(texts);
}

// Example: "freq_tar" gives "freq_tar DESC", or "freq_tar ASC" when inverted; "type" gives "type
// ASC", or "type DESC" when inverted. The result is spliced into the ORDER BY, and only the fixed
// expressions below can appear in it.
QString SearcherKeywordList::get_sort_condition(const QString &sort_by, bool invert)
{
    static const QStringList descending = {"freq_tar",  "range_tar",  "freq_ref",
                                           "range_ref", "likelihood", "effect"};
    QString expression;
    bool ascending = true;
    if (sort_by == QLatin1String("type")) {
        expression = QStringLiteral("type");
    } else if (sort_by == QLatin1String("type_end")) {
        expression = QStringLiteral("STR_REV(type)");
    } else if (descending.contains(sort_by)) {
        expression = sort_by;
        ascending = false;
    } else {
        // Any other key gives empty text, which build treats as a refusal.
        return QString();
    }
    // The default direction flips exactly when invert is set.
    return expression + (ascending != invert ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

bool SearcherKeywordList::isWordListCorpus(const QString &role) const
{
    // Any role other than the target reads the reference format.
    return (role == kTarget ? m_keyword.tar_corpus_format : m_keyword.ref_corpus_format) ==
           QLatin1String("word_list");
}

std::optional<KeywordSourceList> SearcherKeywordList::build_source_results(const QString &role)
{
    if (m_keyword.source == QLatin1String("Word"))
        return wordSource(role);
    if (m_keyword.source == QLatin1String("Cluster"))
        return clusterSource(role);
    if (m_keyword.source == QLatin1String("N-Gram"))
        return ngramSource(role);
    if (m_keyword.source == QLatin1String("Collocate"))
        return collocateSource(role);
    // After this warning, build refuses the run silently because the message has already gone out.
    emit signalWarning(QStringLiteral("Unsupported keyword source: %1").arg(m_keyword.source));
    return std::nullopt;
}

// Relays each source warning once per run, since m_passedWarnings is cleared only in build.
// Callers keep the returned InnerRun in a local while the source's start() runs, and build checks
// takeInnerFailure afterwards.
SearchWorker::InnerRun SearcherKeywordList::followSource(SearchWorker &source)
{
    connect(&source, &SearchWorker::signalWarning, this, [this](const QString &warning) {
        // Recorded before the duplicate check, so a repeated failure warning still marks the run
        // failed.
        if (isSourceFailure(warning))
            m_sourceFailed = true;
        if (m_passedWarnings.contains(warning))
            return;
        m_passedWarnings.insert(warning);
        emit signalWarning(warning);
    });
    return InnerRun(*this, source);
}

std::optional<KeywordSourceList> SearcherKeywordList::wordSource(const QString &role)
{
    const bool target = role == kTarget;
    const QString path = target ? m_keyword.tar_corpus_path : m_keyword.ref_corpus_path;
    WordListParams word;
    word.corpus_path = path;
    word.list_type = m_keyword.list_type;
    word.sort_by = QStringLiteral("freq");
    word.invert_order = m_params.invert_order;
    word.min_freq = m_params.min_freq;
    word.min_range = m_params.min_range;
    word.use_query_ast = m_params.use_query_ast;
    word.doc_filters = m_params.doc_filters;
    word.doc_filter_role = role;

    std::optional<WordListResult> listed;
    // A stored word list is read as saved: no search query or context applies to it.
    if (isWordListCorpus(role)) {
        SearcherWordListRef reader(WordListRefParams{path}, word);
        const InnerRun following = followSource(reader);
        listed = reader.start();
    } else if (target) {
        word.search_query = m_params.search_query;
        word.search_with_words = m_params.search_with_words;
        word.search_with_case = m_params.search_with_case;
        word.search_with_regex = m_params.search_with_regex;
        word.search_with_full_regex = m_params.search_with_full_regex;
        word.use_context = m_params.use_context;
        word.use_sql = m_params.use_sql;
        SearcherWordList searcher(word, m_context, m_sql);
        const InnerRun following = followSource(searcher);
        listed = searcher.start();
    } else {
        // The reference is listed whole: it is the look-up for the target's
        // items, restricted only by its own document filter and SQL terms and,
        // when both corpora are built from texts, by the same context.
        const bool sameContext = !isWordListCorpus(kTarget);
        word.search_with_words = true;
        word.search_with_case = m_params.search_with_case;
        word.use_context = sameContext && m_params.use_context;
        word.use_sql = !m_refSql.search_query.isEmpty();
        ContextParams context;
        if (sameContext) {
            context = m_context;
        } else {
            context.search_with_words = true;
            context.span_left = context.span_right = 0;
        }
        SearcherWordList searcher(word, context, m_refSql);
        const InnerRun following = followSource(searcher);
        listed = searcher.start();
    }
    // A source that produced nothing has already warned through followSource.
    if (!listed)
        return std::nullopt;

    KeywordSourceList list;
    list.type_count = listed->corpus_type_count;
    list.token_count = listed->corpus_token_count;
    list.file_count = listed->file_count;
    list.rows.reserve(listed->rows.size());
    if (!isWordListCorpus(role)) {
        // The engine lists an entry once per alternative that matches it
        // ("the|th*" lists "the" twice): the rows go to the join as they
        // are, where a later row on a key replaces the earlier one.
        for (const WordListRow &row : listed->rows)
            list.rows.push_back({get_row_key(row, m_keyword.list_type), row.type, row.pos,
                                 row.headword, row.freq, row.range});
        return list;
    }
    // A stored list read at a coarser list type than it holds has several
    // rows on one key, each a part of the item: their frequencies are added
    // and the largest range kept, so an item's counts are never those of one
    // stored row.
    QHash<QString, int> seen;
    // seen maps a key to its index in list.rows. Example: a "type+pos" list read at "type" with
    // rows ("run", VB, freq 5, range 3) and ("run", NN, 2, 4) yields one "run" row with freq 7 and
    // range 4, keeping the first row's pos and headword.
    for (const WordListRow &row : listed->rows) {
        const QString key = get_row_key(row, m_keyword.list_type);
        auto it = seen.constFind(key);
        if (it != seen.constEnd()) {
            KeywordSourceRow &earlier = list.rows[*it];
            earlier.freq += row.freq;
            earlier.range = std::max(earlier.range, row.range);
            continue;
        }
        seen.insert(key, list.rows.size());
        list.rows.push_back({key, row.type, row.pos, row.headword, row.freq, row.range});
    }
    return list;
}

// Right-to-left mode swaps the sides: "cluster on left" with RTL gives "right". With neither side
// chosen, the result is "leftright".
QString SearcherKeywordList::get_cluster_position() const
{
    const QString left = QStringLiteral("left"), right = QStringLiteral("right");
    if (m_params.cluster_on_left)
        return m_params.right_to_left ? right : left;
    if (m_params.cluster_on_right)
        return m_params.right_to_left ? left : right;
    return QStringLiteral("leftright");
}

std::optional<KeywordSourceList> SearcherKeywordList::clusterSource(const QString &role)
{
    const bool target = role == kTarget;
    const SQLParams &sql = target ? m_sql : m_refSql;
    ClusterParams cluster;
    fillSharedSourceFields(cluster, m_params,
                           target ? m_keyword.tar_corpus_path : m_keyword.ref_corpus_path, role,
                           m_keyword.list_type, sql);
    // Size, position and true-cluster flag come from the Cluster tab copy taken at run start.
    cluster.size = m_params.cluster_size;
    cluster.position = get_cluster_position();
    cluster.only_true_clusters = m_params.only_true_clusters;
    cluster.sort_by = QStringLiteral("freq");
    SearcherCluster searcher(cluster, m_context, sql);
    const InnerRun following = followSource(searcher);
    std::optional<ClusterResult> listed = searcher.start();
    if (!listed)
        return std::nullopt;

    KeywordSourceList list;
    list.type_count = listed->type_count;
    list.token_count = listed->token_count;
    list.file_count = listed->file_count;
    list.rows.reserve(listed->rows.size());
    for (const ClusterRow &row : listed->rows) {
        QVariantList slotValues;
        for (const QString &word : row.words)
            slotValues << QVariant(word); // a null text stays a null value
        // Cluster items are keyed by their slot tuple, so the same words in the same slots join
        // across corpora.
        list.rows.push_back(slotRow(slotValues, row.freq, row.range));
    }
    return list;
}

// Shared by ngramSource and build_source_signature, so the signature's document-filter condition
// is exactly the one the run used.
NgramParams SearcherKeywordList::ngramParams(const QString &role) const
{
    NgramParams ngram;
    ngram.corpus_path = role == kTarget ? m_keyword.tar_corpus_path : m_keyword.ref_corpus_path;
    ngram.only_true_ngrams = m_params.only_true_ngrams;
    ngram.ngram_size = m_params.ngram_size;
    ngram.list_type = m_keyword.list_type;
    ngram.doc_filter_role = role;
    ngram.doc_filters = m_params.doc_filters;
    return ngram;
}

std::optional<KeywordSourceList> SearcherKeywordList::ngramSource(const QString &role)
{
    const NgramParams ngram = ngramParams(role);
    NgramSearchParams search;
    search.search_query = m_params.search_query;
    search.search_with_words = m_params.search_with_words;
    search.search_with_case = m_params.search_with_case;
    search.search_with_regex = m_params.search_with_regex;
    // use_case mirrors search_with_case; both carry the same flag.
    search.use_case = m_params.search_with_case;
    search.open_slots = m_params.open_slots;
    search.float_precision = m_keyword.float_precision;
    search.min_freq = m_params.min_freq;
    search.min_range = m_params.min_range;
    search.invert_order = false;
    search.sort_by = QStringLiteral("freq");
    search.use_query_ast = m_params.use_query_ast;
    SearcherNgram searcher(ngram, search);
    const InnerRun following = followSource(searcher);
    std::optional<NgramResult> listed = searcher.start();
    if (!listed)
        return std::nullopt;

    KeywordSourceList list;
    list.type_count = listed->corpus_type_count;
    list.token_count = listed->corpus_token_count;
    list.file_count = listed->corpus_file_count;
    list.rows.reserve(listed->rows.size());
    for (int i = 0; i < listed->rows.size(); ++i) {
        QVariantList slotValues;
        // Reads the columns S0_type … S(n-1)_type of row i, where n is the result's ngram_size; a
        // null slot becomes "+" in slotRow.
        for (int slot = 0; slot < listed->ngram_size; ++slot)
            slotValues << listed->value(i, QStringLiteral("S%1_type").arg(slot));
        list.rows.push_back(slotRow(slotValues,
                                    listed->value(i, QStringLiteral("freq")).toLongLong(),
                                    listed->value(i, QStringLiteral("range")).toLongLong()));
    }
    return list;
}

std::optional<KeywordSourceList> SearcherKeywordList::collocateSource(const QString &role)
{
    const bool target = role == kTarget;
    const SQLParams &sql = target ? m_sql : m_refSql;
    CollocateParams collocate;
    fillSharedSourceFields(collocate, m_params,
                           target ? m_keyword.tar_corpus_path : m_keyword.ref_corpus_path, role,
                           m_keyword.list_type, sql);
    // The runs take the spans mirrored in right-to-left mode; the signature
    // keeps them as set.
    collocate.span_left = m_params.collocate_span_left;
    collocate.span_right = m_params.collocate_span_right;
    // Only the run's copy is swapped; m_params keeps the spans as set.
    if (m_params.right_to_left)
        std::swap(collocate.span_left, collocate.span_right);
    collocate.likelihood_measure = m_params.collocate_likelihood_measure;
    collocate.likelihood_measure_threshold = m_params.collocate_likelihood_measure_threshold;
    collocate.effect_size_measure = m_params.collocate_effect_size_measure;
    collocate.effect_size_measure_threshold = m_params.collocate_effect_size_measure_threshold;
    collocate.float_precision = m_keyword.float_precision;
    // Rows carry freq_lr, and that count becomes the item frequency below.
    collocate.sort_by = QStringLiteral("freq_lr");
    SearcherCollocate searcher(collocate, m_context, sql);
    const InnerRun following = followSource(searcher);
    std::optional<CollocateResult> listed = searcher.start();
    if (!listed)
        return std::nullopt;

    KeywordSourceList list;
    list.type_count = listed->type_count;
    list.token_count = listed->token_count;
    // The documents of the corpus, 0 when its corpus_info has no row.
    const Result<CorpusInfoRecord> info = readCorpusInfo(collocate.corpus_path);
    // A failed corpus_info read gives 0 documents instead of failing the source.
    list.file_count = info ? info->integer(QString::fromLatin1(info_key::file_count)) : 0;
    list.rows.reserve(listed->rows.size());
    for (const CollocateRow &row : listed->rows) {
        // The collocate type serves as both key and label, with no pos or headword; the frequency
        // is freq_lr.
        list.rows.push_back({row.type, row.type, QString(), QString(), row.freq_lr, row.range});
        // Only target ids are kept, keyed by type; a later row with the same type replaces the
        // earlier entry (QHash::insert).
        if (target && !row.ids.isEmpty())
            m_tarJumpIds.insert(row.type, row.ids);
    }
    return list;
}

// A row gets a payload (mode "collocate", its type as term, and the stored ids) only when its type
// has non-empty ids; any other row keeps an empty map.
QVector<KeywordRow>
SearcherKeywordList::add_keyword_jump_payloads(QVector<KeywordRow> rows,
                                               const QHash<QString, QString> &jump_ids)
{
    for (KeywordRow &row : rows) {
        const auto it = jump_ids.constFind(row.type);
        if (it == jump_ids.constEnd() || it->isEmpty())
            continue;
        row.jump_payload = {{QStringLiteral("mode"), QStringLiteral("collocate")},
                            {QStringLiteral("term"), row.type},
                            {QStringLiteral("ids"), *it}};
    }
    return rows;
}

// Builds the JSON text of the settings that shape one side's source list, stored with the keyword
// list. The fields sit in a QVariantMap, which orders them by key; a later insert of the same key
// replaces the earlier value, as the Word reference branch does.
QString SearcherKeywordList::build_source_signature(const QString &role) const
{
    const bool target = role == kTarget;
    QVariantMap fields = {{"source_result_version", 4},
                          {"source", m_keyword.source},
                          {"role", role},
                          {"list_type", m_keyword.list_type},
                          {"min_freq", m_params.min_freq},
                          {"min_range", m_params.min_range}};
    // Fields that every source reads from the search record.
    fields.insert("search_query", m_params.search_query);
    fields.insert("search_with_words", m_params.search_with_words);
    fields.insert("search_with_case", m_params.search_with_case);
    fields.insert("search_with_regex", m_params.search_with_regex);
    // An N-Gram source returns before the context and SQL fields are added, since ngramSource
    // reads neither.
    if (m_keyword.source == QLatin1String("N-Gram")) {
        fields.insert("ngram_size", m_params.ngram_size);
        fields.insert("open_slots", m_params.open_slots);
        fields.insert("only_true_ngrams", m_params.only_true_ngrams);
        fields.insert("doc_filter_condition", docFilterCondition(ngramParams(role)));
        return toJsonText(fields);
    }
    fields.insert("use_context", m_params.use_context);
    // Matches the sources: the reference uses SQL only when its own query has text.
    fields.insert("use_sql", target ? m_params.use_sql : !m_refSql.search_query.isEmpty());
    fields.insert("context_search_query", m_context.search_query);
    fields.insert("sql_search_query", target ? m_sql.search_query : m_refSql.search_query);
    // Unlike wordSource, this also checks that the reference is built from texts; a stored
    // reference is read without context either way.
    if (m_keyword.source == QLatin1String("Word") && !target) {
        // The reference is listed whole, with the context only when both
        // corpora are built from texts.
        const bool useContext = !isWordListCorpus(kTarget) &&
                                !isWordListCorpus(QStringLiteral("reference")) &&
                                m_params.use_context;
        fields.insert("search_query", isWordListCorpus(role) ? kImported : QString(""));
        fields.insert("use_context", useContext);
        fields.insert("context_search_query", useContext ? m_context.search_query : QString(""));
    } else if (m_keyword.source == QLatin1String("Cluster")) {
        fields.insert("size", m_params.cluster_size);
        fields.insert("position", get_cluster_position());
        fields.insert("only_true_clusters", m_params.only_true_clusters);
    } else if (m_keyword.source == QLatin1String("Collocate")) {
        fields.insert("span_left", m_params.collocate_span_left);
        fields.insert("span_right", m_params.collocate_span_right);
        fields.insert("likelihood_measure", m_params.collocate_likelihood_measure);
        fields.insert("likelihood_measure_threshold",
                      m_params.collocate_likelihood_measure_threshold);
        fields.insert("effect_size_measure", m_params.collocate_effect_size_measure);
        fields.insert("effect_size_measure_threshold",
                      m_params.collocate_effect_size_measure_threshold);
        fields.insert("make_lowercase", m_params.collocate_make_lowercase);
    }
    return toJsonText(fields);
}

// Always pairs beginRun with endRun. Success emits signalResult; a refusal warns only when it
// carries text, since empty refusals follow a warning a source already gave; any other error goes
// to reportFailure.
std::optional<KeywordSearchResult> SearcherKeywordList::start()
{
    beginRun();
    emit signalStatus(QString());
    Result<KeywordSearchResult> built = build();
    std::optional<KeywordSearchResult> record;
    if (built) {
        record = std::move(*built);
        emit signalResult(*record);
    } else if (isWorkerRefusal(built.error())) {
        if (!built.error().detail.isEmpty())
            emit signalWarning(built.error().detail);
    } else {
        reportFailure(built.error(), kTool, kAction, kError);
    }
    endRun(QStringLiteral("Time taken (creating keyword list)"));
    return record;
}

Result<KeywordSearchResult> SearcherKeywordList::build()
{
    // The sort key is checked before any source runs, so a bad key costs no listing.
    const QString order = get_sort_condition(m_params.sort_by, m_params.invert_order);
    if (order.isEmpty())
        return workerRefusal(QStringLiteral("Unknown sort key: \"%1\".").arg(m_params.sort_by));
    // The Cluster, N-Gram and Collocate workers build texts for the plain
    // list types only.
    if (m_keyword.source != QLatin1String("Word") && m_keyword.list_type.contains(QLatin1Char('[')))
        return workerRefusal(
            QStringLiteral("The list type \"%1\" combines values of several entries and serves "
                           "the Word source only. Choose a list type without brackets for the "
                           "%2 source.")
                .arg(m_keyword.list_type, m_keyword.source));
    // A failed source run has reported its own warning.
    m_sourceFailed = false;
    // Per-run state is cleared here, so warnings are de-duplicated and failures, jump ids and
    // timings counted within this run only.
    m_passedWarnings.clear();
    m_tarJumpIds.clear();
    m_sourceSeconds.clear();
    // Records the wall-clock seconds of each side's listing under its role.
    const auto timedSource = [this](const QString &role) {
        QElapsedTimer clock;
        clock.start();
        std::optional<KeywordSourceList> list = build_source_results(role);
        m_sourceSeconds.insert(role, clock.nsecsElapsed() / 1e9);
        return list;
    };
    // A busy or damaged database that ended a source run is this run's
    // failure; any other failed source has reported its own warning.
    std::optional<KeywordSourceList> tar = timedSource(kTarget);
    // The target runs first; the reference is never listed when the target failed or a stop was
    // requested.
    if (std::optional<Error> failed = takeInnerFailure())
        return *failed;
    if (!tar || m_sourceFailed || stopRequested())
        return workerRefusal(QString());
    std::optional<KeywordSourceList> ref = timedSource(QStringLiteral("reference"));
    if (std::optional<Error> failed = takeInnerFailure())
        return *failed;
    if (!ref || m_sourceFailed || stopRequested())
        return workerRefusal(QString());

    // The connection is opened on the target corpus, where CreateKeywordList writes and the
    // queries below read.
    Status s = openConnection(m_keyword.tar_corpus_path, m_params.search_with_case);
    if (!s)
        return s.error();
    // Signatures are built only after both sources succeeded and are stored through the record
    // passed to CreateKeywordList.
    m_keyword.tar_source_signature = build_source_signature(kTarget);
    m_keyword.ref_source_signature = build_source_signature(QStringLiteral("reference"));

    // Both source lists are moved in; tar and ref are not read after this point.
    CreateKeywordList create({m_keyword.tar_corpus_path, m_keyword.list_type},
                             {m_keyword.ref_corpus_path, m_keyword.list_type}, m_keyword,
                             std::move(*tar), std::move(*ref));
    // Progress, timing and warnings of the nested computation reach this worker's listeners
    // directly.
    connect(&create, &SearchWorker::signalProgress, this, &SearchWorker::signalProgress);
    connect(&create, &SearchWorker::signalTime, this, &SearchWorker::signalTime);
    connect(&create, &SearchWorker::signalWarning, this, &SearchWorker::signalWarning);
    std::optional<KeywordListResult> created;
    {
        const InnerRun inner(*this, create);
        created = create.start();
    }
    if (std::optional<Error> failed = takeInnerFailure())
        return *failed;
    if (!created)
        return workerRefusal(QString());

    KeywordSearchResult result;
    // RANK() uses the same order as the rows, so ties share a rank: likelihoods 9, 9, 4 get ranks
    // 1, 1, 3.
    Result<Statement> read = db().prepare(
        QStringLiteral("SELECT type, pos, headword, RANK() OVER (ORDER BY %1) AS rank, freq_tar, "
                       "freq_ref, range_tar, range_ref, likelihood, effect FROM keywordlist "
                       "ORDER BY %1")
            .arg(order));
    Statement::Step step = Statement::Step::Error;
    if (read) {
        while ((step = read->step()) == Statement::Step::Row) {
            // The jump payloads of a Collocate source are added once the
            // whole list is read.
            KeywordRow row{read->text(0),  read->text(1),  read->text(2),  read->int64(3),
                           read->int64(4), read->int64(5), read->int64(6), read->int64(7),
                           read->real(8),  read->real(9),  QVariantMap()};
            // The hit token count is the sum of the target frequencies of the rows read.
            result.hit_token_count += row.freq_tar;
            result.rows.push_back(std::move(row));
        }
    }
    // A failed step mid-read (or a failed prepare, which leaves step at Error) warns and empties
    // the list unless endsWorkerRun says the error ends the run.
    if (step == Statement::Step::Error) {
        // A busy or damaged database is not the query's fault: it ends the run.
        if (const Error error = makeError(db().errorMessage()); endsWorkerRun(error))
            return error;
        emit signalWarning(QStringLiteral("Error creating the database entries. Check that your "
                                          "search query is valid. The error is shown below:\n") +
                           db().errorMessage());
        result.rows.clear();
        result.hit_token_count = 0;
    }
    if (m_keyword.source == QLatin1String("Collocate"))
        result.rows = add_keyword_jump_payloads(std::move(result.rows), m_tarJumpIds);
    // Counted after a possible clearing, so a failed read reports 0 types.
    result.hit_type_count = result.rows.size();

    Result<Statement> info = db().prepare(
        QStringLiteral("SELECT tar_type_count, tar_token_count, tar_file_count, ref_type_count, "
                       "ref_token_count, ref_file_count FROM keywordlist_info LIMIT 1"));
    if (!info)
        return info.error();
    const Statement::Step infoStep = info->step();
    if (infoStep == Statement::Step::Error)
        return makeError(kError, db().errorMessage());
    // With no info row, the run is refused without a message.
    if (infoStep != Statement::Step::Row)
        return workerRefusal(QString());
    // Columns are read in the SELECT's order: target counts first, then reference counts.
    result.tar_type_count = info->int64(0);
    result.tar_token_count = info->int64(1);
    result.tar_file_count = info->int64(2);
    result.ref_type_count = info->int64(3);
    result.ref_token_count = info->int64(4);
    result.ref_file_count = info->int64(5);
    return result;
}

} // namespace lexmera
