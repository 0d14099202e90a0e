// The counting pass of the frequency list; see wordlist_counting.h.
#include "tools/word/engine/wordlist_counting.h"

#include "corpus/sqlite_db.h"
#include "tools/word/engine/wordlist_functions.h"

#include <QSet>

#include <algorithm>

namespace lexmera {
namespace wordlist {

namespace {

// A lexicon row's tokens make up less than this share of the corpus: its
// tokens are read through the type_id index one row at a time instead of one
// pass over every token.
constexpr double kSelectiveShare = 0.2;

Error dbError(SqliteDb &db)
{
    return makeError(db.errorMessage());
}

// Steps S to its end, running ROW on each row; fails with the database's
// error.
template <class Row> Status eachRow(SqliteDb &db, Statement &s, Row row)
{
    for (;;) {
        const Statement::Step step = s.step();
        if (step == Statement::Step::Done)
            return Status::success();
        if (step == Statement::Step::Error)
            return dbError(db);
        row();
    }
}

bool hasTypeIdIndex(SqliteDb &db)
{
    Result<QVariant> n = db.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'corpus' AND "
        "name IN ('corpus_type_id_id_index', 'corpus_type_id_index')"));
    return n && n->toLongLong() > 0;
}

} // namespace

Result<Lexicon> loadLexicon(SqliteDb &db)
{
    Lexicon lexicon;
    Result<Statement> columns = db.prepare(QStringLiteral("PRAGMA table_info(lexicon)"));
    if (!columns)
        return columns.error();
    QSet<QString> names;
    while (columns->step() == Statement::Step::Row)
        names.insert(columns->text(1));
    lexicon.hasRanges =
        names.contains(QStringLiteral("range")) && names.contains(QStringLiteral("range_lc"));
    const QString ranges =
        lexicon.hasRanges ? QStringLiteral("\"range\", range_lc") : QStringLiteral("0, 0");
    Result<Statement> read = db.prepare(
        QStringLiteral("SELECT type_id, type, type_lc, pos, headword, freq, %1 FROM lexicon "
                       "ORDER BY type_id")
            .arg(ranges));
    if (!read)
        return read.error();
    const Status stepped = eachRow(db, *read, [&] {
        LexiconRow row;
        row.typeId = read->int64(0);
        row.type = read->text(1);
        row.typeLc = read->text(2);
        row.pos = read->text(3);
        row.headword = read->text(4);
        row.freq = read->int64(5);
        row.range = read->int64(6);
        row.rangeLc = read->int64(7);
        lexicon.byTypeId.insert(row.typeId, lexicon.rows.size());
        ++lexicon.lcGroupSize[row.typeLc];
        lexicon.rows.push_back(std::move(row));
    });
    if (!stepped)
        return stepped.error();
    return lexicon;
}

QString keyText(const ListTypeSpec &listType, const QString &column, const LexiconRow &row,
                bool caseSensitive)
{
    if (column == QLatin1String("type"))
        return caseSensitive || listType.exactType ? row.type : row.typeLc;
    if (column == QLatin1String("pos"))
        return row.pos;
    return row.headword;
}

QString entryKey(const ListTypeSpec &listType, const LexiconRow &row, bool caseSensitive)
{
    QString key;
    for (const QString &column : listType.keyColumns) {
        key += keyText(listType, column, row, caseSensitive);
        key += QChar(0x1f);
    }
    return key;
}

int DocMap::docOf(int64_t corpusId) const
{
    auto it = std::upper_bound(from.begin(), from.end(), corpusId);
    if (it == from.begin())
        return -1;
    return docIds[size_t(it - from.begin() - 1)];
}

Result<DocMap> loadDocMap(SqliteDb &db)
{
    Result<Statement> read = db.prepare(
        QStringLiteral("SELECT doc_id, corpus_id_from FROM docs ORDER BY corpus_id_from"));
    if (!read)
        return read.error();
    DocMap map;
    const Status stepped = eachRow(db, *read, [&] {
        const int docId = read->integer(0);
        map.docIds.push_back(docId);
        map.from.push_back(read->int64(1));
        map.docCount = std::max(map.docCount, docId + 1);
    });
    if (!stepped)
        return stepped.error();
    return map;
}

Result<std::vector<char>> loadDocSet(SqliteDb &db, const QString &sql, const QVariantList &binds,
                                     int docCount)
{
    Result<Statement> read = db.prepare(sql);
    if (!read)
        return read.error();
    read->bindAll(binds);
    std::vector<char> set(size_t(std::max(docCount, 0)), 0);
    const Status stepped = eachRow(db, *read, [&] {
        const int64_t doc = read->int64(0);
        if (doc >= 0 && doc < int64_t(set.size()))
            set[size_t(doc)] = 1;
    });
    if (!stepped)
        return stepped.error();
    return set;
}

CountingPass::CountingPass(SqliteDb &db, const Lexicon &lexicon, const DocMap &docs,
                           const ListTypeSpec &listType, bool caseSensitive)
    : m_db(db), m_lexicon(lexicon), m_docs(docs), m_listType(listType), m_case(caseSensitive),
      m_scanned(size_t(lexicon.rows.size()), 0)
{
}

Result<QVector<Entry>> CountingPass::entriesOf(const QString &candidateSql,
                                               const QStringList &binds)
{
    QVector<int> rows;
    if (candidateSql.isEmpty()) {
        rows.reserve(m_lexicon.rows.size());
        for (int i = 0; i < m_lexicon.rows.size(); ++i)
            rows << i;
    } else {
        Result<Statement> read = m_db.prepare(candidateSql);
        if (!read)
            return read.error();
        for (int i = 0; i < binds.size(); ++i)
            read->bind(i + 1, binds.at(i));
        const Status stepped = eachRow(m_db, *read, [&] {
            const auto it = m_lexicon.byTypeId.constFind(read->int64(0));
            if (it != m_lexicon.byTypeId.constEnd())
                rows << it.value();
        });
        if (!stepped)
            return stepped.error();
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    QVector<Entry> entries;
    QHash<QString, int> index;
    for (int r : rows) {
        const QString key = entryKey(m_listType, m_lexicon.rows.at(r), m_case);
        auto it = index.find(key);
        if (it == index.end()) {
            index.insert(key, entries.size());
            entries.push_back(Entry{key, {r}});
        } else {
            entries[it.value()].rows << r;
        }
    }
    return entries;
}

bool CountingPass::lexiconAnswers(const Entry &entry) const
{
    if (m_restricted || !m_lexicon.hasRanges)
        return false;
    if (entry.rows.size() == 1)
        return true;
    // An entry keyed by type_lc alone that holds every row of its type_lc:
    // range_lc is its range.
    const bool byTypeLc = m_listType.keyColumns == QStringList{QStringLiteral("type")} && !m_case &&
                          !m_listType.exactType;
    const LexiconRow &first = m_lexicon.rows.at(entry.rows.first());
    return byTypeLc && m_lexicon.lcGroupSize.value(first.typeLc) == entry.rows.size();
}

Status CountingPass::count(const QVector<QVector<Entry>> &alternatives,
                           const std::vector<char> &searched, const std::vector<char> &filter)
{
    m_restricted = !searched.empty();
    const bool filtered = !filter.empty();
    const size_t n = size_t(m_lexicon.rows.size());
    std::vector<char> keepDocs(n, 0);
    int64_t scannedTokens = 0, allTokens = 0;
    for (const LexiconRow &row : m_lexicon.rows)
        allTokens += row.freq;
    for (const QVector<Entry> &entries : alternatives) {
        for (const Entry &entry : entries) {
            if (lexiconAnswers(entry))
                continue;
            for (int r : entry.rows) {
                if (!m_scanned[size_t(r)])
                    scannedTokens += m_lexicon.rows.at(r).freq;
                m_scanned[size_t(r)] = 1;
                if (entry.rows.size() > 1)
                    keepDocs[size_t(r)] = 1;
            }
        }
    }
    m_counts.assign(n, RowCounts());
    if (scannedTokens == 0 && !filtered)
        return Status::success();

    auto take = [&](int r, int64_t id) {
        if (!filtered && !m_scanned[size_t(r)])
            return;
        const int doc = m_docs.docOf(id);
        if (doc < 0)
            return;
        RowCounts &c = m_counts[size_t(r)];
        if (filtered && size_t(doc) < filter.size() && filter[size_t(doc)])
            ++c.filterCount;
        if (!m_scanned[size_t(r)])
            return;
        if (m_restricted && !(size_t(doc) < searched.size() && searched[size_t(doc)]))
            return;
        ++c.count;
        c.firstId = std::min(c.firstId, id);
        if (c.lastDoc != doc) {
            c.lastDoc = doc;
            ++c.range;
            if (keepDocs[size_t(r)])
                c.docs.push_back(doc);
        }
    };

    const bool selective = !filtered && hasTypeIdIndex(m_db) &&
                           double(scannedTokens) < kSelectiveShare * double(allTokens);
    if (selective) {
        Result<Statement> read =
            m_db.prepare(QStringLiteral("SELECT id FROM corpus WHERE type_id = ? ORDER BY id"));
        if (!read)
            return read.error();
        for (size_t r = 0; r < n; ++r) {
            if (!m_scanned[r])
                continue;
            read->reset();
            read->bind(1, m_lexicon.rows.at(int(r)).typeId);
            const Status stepped = eachRow(m_db, *read, [&] { take(int(r), read->int64(0)); });
            if (!stepped)
                return stepped.error();
        }
        return Status::success();
    }

    // One pass over every token: through the type_id index where there is
    // one (ids ascend within a type_id), else the table in id order.
    Result<Statement> read = m_db.prepare(
        QStringLiteral("SELECT type_id, id FROM corpus INDEXED BY corpus_type_id_id_index "
                       "WHERE type_id IS NOT NULL"));
    if (!read)
        read = m_db.prepare(
            QStringLiteral("SELECT type_id, id FROM corpus WHERE type_id IS NOT NULL"));
    if (!read)
        return read.error();
    int64_t lastTypeId = INT64_MIN;
    int r = -1;
    return eachRow(m_db, *read, [&] {
        const int64_t typeId = read->int64(0);
        if (typeId != lastTypeId) {
            lastTypeId = typeId;
            r = m_lexicon.byTypeId.value(typeId, -1);
        }
        if (r >= 0)
            take(r, read->int64(1));
    });
}

QVector<CountedRow> CountingPass::rowsOf(const QVector<Entry> &entries, int64_t minFreq,
                                         int64_t minRange) const
{
    QVector<CountedRow> out;
    std::vector<int> stamp(size_t(std::max(m_docs.docCount, 1)), -1);
    int entryNumber = 0;
    for (const Entry &entry : entries) {
        ++entryNumber;
        const bool fromLexicon = lexiconAnswers(entry);
        int64_t freq = 0, range = 0;
        if (fromLexicon) {
            for (int r : entry.rows)
                freq += m_lexicon.rows.at(r).freq;
            const LexiconRow &first = m_lexicon.rows.at(entry.rows.first());
            range = entry.rows.size() == 1 ? first.range : first.rangeLc;
        } else {
            for (int r : entry.rows)
                freq += m_counts[size_t(r)].count;
            if (entry.rows.size() == 1) {
                range = m_counts[size_t(entry.rows.first())].range;
            } else {
                for (int r : entry.rows) {
                    for (int doc : m_counts[size_t(r)].docs) {
                        if (stamp[size_t(doc)] != entryNumber) {
                            stamp[size_t(doc)] = entryNumber;
                            ++range;
                        }
                    }
                }
            }
        }
        if (freq == 0 || (minFreq > 1 && freq < minFreq) || (minRange > 1 && range < minRange))
            continue;
        CountedRow row;
        row.freq = freq;
        row.range = range;
        const LexiconRow &first = m_lexicon.rows.at(entry.rows.first());
        for (const QString &column : m_listType.columns) {
            QString text;
            if (m_listType.summaries.contains(column)) {
                // value -> (first occurrence, count); lexicon rows come in
                // type_id order, the order of first occurrence.
                QVector<std::pair<QString, int64_t>> items;
                QVector<int64_t> firsts;
                QHash<QString, int> index;
                for (int r : entry.rows) {
                    const LexiconRow &lex = m_lexicon.rows.at(r);
                    const int64_t count = fromLexicon ? lex.freq : m_counts[size_t(r)].count;
                    if (count == 0)
                        continue;
                    const int64_t firstSeen =
                        fromLexicon ? lex.typeId : m_counts[size_t(r)].firstId;
                    const QString value = keyText(m_listType, column, lex, m_case);
                    auto it = index.find(value);
                    if (it == index.end()) {
                        index.insert(value, items.size());
                        items.push_back({value, count});
                        firsts.push_back(firstSeen);
                    } else {
                        items[it.value()].second += count;
                        firsts[it.value()] = std::min(firsts[it.value()], firstSeen);
                    }
                }
                QVector<int> order(items.size());
                for (int i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::sort(order.begin(), order.end(),
                          [&](int a, int b) { return firsts[a] < firsts[b]; });
                QVector<std::pair<QString, int64_t>> sorted;
                for (int i : order)
                    sorted.push_back(items[i]);
                text = formatSummary(sorted);
            } else {
                text = keyText(m_listType, column, first, m_case);
            }
            if (column == QLatin1String("type"))
                row.type = text;
            else if (column == QLatin1String("pos"))
                row.pos = text;
            else
                row.headword = text;
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::pair<int64_t, int64_t> CountingPass::totals() const
{
    QSet<QString> keys;
    int64_t tokens = 0;
    for (const LexiconRow &row : m_lexicon.rows) {
        keys.insert(entryKey(m_listType, row, m_case));
        tokens += row.freq;
    }
    return {keys.size(), tokens};
}

std::pair<int64_t, int64_t> CountingPass::filteredTotals() const
{
    QSet<QString> keys;
    int64_t tokens = 0;
    for (size_t r = 0; r < m_counts.size(); ++r) {
        if (m_counts[r].filterCount == 0)
            continue;
        keys.insert(entryKey(m_listType, m_lexicon.rows.at(int(r)), m_case));
        tokens += m_counts[r].filterCount;
    }
    return {keys.size(), tokens};
}

} // namespace wordlist
} // namespace lexmera
