// The counting pass of the frequency list; see wordlist_counting.h.
#include "tools/word/engine/wordlist_counting.h"

#include "corpus/store/sqlite_db.h"
#include "tools/word/engine/wordlist_functions.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace lexmera {
namespace wordlist {

namespace {

// A lexicon row's tokens make up less than this share of the corpus: its
// tokens are read through the type_id index one row at a time instead of one
// pass over every token.
constexpr double kSelectiveShare = 0.2;

// Builds the error from the connection's latest message, so it belongs directly after the step or
// prepare that failed.
Error dbError(SqliteDb &db)
{
    return makeError(db.errorMessage());
}

// Steps S to its end, running ROW on each row; fails with the database's
// error.
template <class Row> Status eachRow(SqliteDb &db, Statement &s, Row row)
{
    // Any step that is neither Done nor Error is treated as a row, so ROW runs once for each row
    // result.
    for (;;) {
        const Statement::Step step = s.step();
        if (step == Statement::Step::Done)
            return Status::success();
        if (step == Statement::Step::Error)
            return dbError(db);
        row();
    }
}

// Column I of the current row of S as UTF-8; the text of column SHARED,
// when I holds the same bytes, is shared instead of copied again.
QByteArray textColumn(sqlite3_stmt *s, int i, const QByteArray &shared = QByteArray(),
                      int sharedColumn = -1)
{
    // The text is fetched before the byte count so the count is that of the UTF-8 form. A NULL
    // column and an empty one both give an empty QByteArray.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    const int n = sqlite3_column_bytes(s, i);
    if (!p || n == 0)
        return QByteArray();
    // When the compared column holds the same bytes, the implicitly shared SHARED is returned
    // instead of a new copy. For example, a type_lc equal to its type then keeps a single buffer.
    if (sharedColumn >= 0) {
        const auto *q = reinterpret_cast<const char *>(sqlite3_column_text(s, sharedColumn));
        if (q && sqlite3_column_bytes(s, sharedColumn) == n && std::memcmp(p, q, size_t(n)) == 0)
            return shared;
    }
    return QByteArray(p, n);
}

// The current row of S, read with the columns of Lexicon::rowColumns.
LexiconRow readRow(const Statement &s)
{
    // The column order is that of rowColumns: 0 type_id, 1 type, 2 type_lc, 3 pos, 4 headword, 5
    // freq, 6 range, 7 range_lc.
    sqlite3_stmt *h = s.handle();
    LexiconRow row;
    row.typeId = s.int64(0);
    row.type = textColumn(h, 1);
    row.typeLc = textColumn(h, 2, row.type, 1);
    row.pos = textColumn(h, 3);
    row.headword = textColumn(h, 4, row.type, 1);
    row.freq = s.int64(5);
    row.range = s.int64(6);
    row.rangeLc = s.int64(7);
    return row;
}

// The text of COLUMN for an entry of LISTTYPE that holds ROW: the type as
// written with Case on or for the exact-type list type, type_lc otherwise.
const QByteArray &keyText(const ListTypeSpec &listType, Column column, const LexiconRow &row,
                          bool caseSensitive)
{
    // Headword leaves the switch and is returned after it, as is any value outside the enum.
    switch (column) {
    case Column::Type:
        return caseSensitive || listType.exactType ? row.type : row.typeLc;
    case Column::Pos:
        return row.pos;
    case Column::Headword:
        break;
    }
    return row.headword;
}

// Any name other than "type" or "pos" maps to Headword.
Column columnOf(const QString &name)
{
    if (name == QLatin1String("type"))
        return Column::Type;
    return name == QLatin1String("pos") ? Column::Pos : Column::Headword;
}

QVector<Column> columnsOf(const QStringList &names)
{
    QVector<Column> columns;
    for (const QString &name : names)
        columns << columnOf(name);
    return columns;
}

// This is true only if one of the two named indexes exists on corpus. A failing query counts as no
// index, which sends count() to the full pass.
bool hasTypeIdIndex(SqliteDb &db)
{
    Result<QVariant> n = db.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'corpus' AND "
        "name IN ('corpus_type_id_id_index', 'corpus_type_id_index')"));
    return n && n->toLongLong() > 0;
}

} // namespace

// Column 1 of table_info is the column name. Both range columns must be present before the
// lexicon's stored ranges can answer an entry.
Result<bool> Lexicon::hasRangeColumns(SqliteDb &db)
{
    Result<Statement> columns = db.prepare(QStringLiteral("PRAGMA table_info(lexicon)"));
    if (!columns)
        return columns.error();
    QSet<QString> names;
    const Status stepped = eachRow(db, *columns, [&] { names.insert(columns->text(1)); });
    if (!stepped)
        return stepped.error();
    return names.contains(QStringLiteral("range")) && names.contains(QStringLiteral("range_lc"));
}

int Lexicon::indexOf(int64_t typeId) const
{
    // The binary search needs m_rows in ascending type_id order, which loadAll and seal establish.
    // For example, with ids 3, 7 and 9, typeId 7 gives 1 and typeId 8 gives -1.
    const auto it =
        std::lower_bound(m_rows.begin(), m_rows.end(), typeId,
                         [](const LexiconRow &row, int64_t id) { return row.typeId < id; });
    return it != m_rows.end() && it->typeId == typeId ? int(it - m_rows.begin()) : -1;
}

QString Lexicon::rowColumns(const QString &alias) const
{
    // Without range columns the constants 0, 0 are selected so that readRow's column positions
    // stay the same. "range" is double-quoted so it is read as a column name.
    const QString ranges = m_hasRanges ? QStringLiteral("%1.\"range\", %1.range_lc").arg(alias)
                                       : QStringLiteral("0, 0");
    return QStringLiteral("%1.type_id, %1.type, %1.type_lc, %1.pos, %1.headword, %1.freq, ")
               .arg(alias) +
           ranges;
}

Status Lexicon::loadAll(SqliteDb &db)
{
    m_rows.clear();
    // The count only reserves space. If it fails, loading goes on without reserving.
    if (Result<QVariant> n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM lexicon")))
        m_rows.reserve(size_t(n->toLongLong()));
    Result<Statement> read = db.prepare(
        QStringLiteral("SELECT %1 FROM lexicon").arg(rowColumns(QStringLiteral("lexicon"))));
    if (!read)
        return read.error();
    // A failed step returns with m_whole still false and the rows read so far kept in m_rows.
    const Status stepped = eachRow(db, *read, [&] { m_rows.push_back(readRow(*read)); });
    if (!stepped)
        return stepped;
    // Once the lexicon is whole, readCandidates stops storing rows and seal does nothing.
    m_whole = true;
    // Rows are stored in type_id order as a rule; sorted only when not.
    const auto byTypeId = [](const LexiconRow &a, const LexiconRow &b) {
        return a.typeId < b.typeId;
    };
    // Rows are sorted only when out of order. Duplicate type_ids are not removed on this path.
    if (!std::is_sorted(m_rows.begin(), m_rows.end(), byTypeId))
        std::stable_sort(m_rows.begin(), m_rows.end(), byTypeId);
    return Status::success();
}

Result<std::vector<int64_t>> Lexicon::readCandidates(SqliteDb &db, const QString &sql,
                                                     const QStringList &binds)
{
    Result<Statement> read = db.prepare(sql);
    if (!read)
        return read.error();
    // The binds are positional text parameters, numbered from 1 in list order.
    for (int i = 0; i < binds.size(); ++i)
        read->bind(i + 1, binds.at(i));
    std::vector<int64_t> ids;
    // The ids come back in the statement's order and may repeat. Rows read by several alternatives
    // pile up here until seal removes the duplicates.
    const Status stepped = eachRow(db, *read, [&] {
        ids.push_back(read->int64(0));
        if (!m_whole)
            m_rows.push_back(readRow(*read));
    });
    if (!stepped)
        return stepped.error();
    return ids;
}

void Lexicon::seal()
{
    if (m_whole)
        return;
    // Runs once after every alternative's candidates are read. It sorts the rows and keeps the
    // first row read for each type_id, which indexOf needs. It must also come before a
    // CountingPass is built, since the pass sizes its per-row vectors from rows().
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const LexiconRow &a, const LexiconRow &b) { return a.typeId < b.typeId; });
    m_rows.erase(
        std::unique(m_rows.begin(), m_rows.end(),
                    [](const LexiconRow &a, const LexiconRow &b) { return a.typeId == b.typeId; }),
        m_rows.end());
}

int DocMap::docOf(int64_t corpusId) const
{
    // upper_bound finds the first document that starts after corpusId, and the document before it
    // holds the row. For example, with from {1, 100, 250}, corpusId 120 lands on index 2, giving
    // docIds[1]. An id below the first start gives -1.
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
        // docCount is the largest doc_id plus one, not the number of documents, so doc ids can
        // index per-document vectors directly.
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
    // The set has one slot per doc id. Ids outside 0..docCount-1 are ignored, and a negative
    // docCount gives an empty set.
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

// m_scanned gets one zero per lexicon row, so the lexicon's rows must be final (loadAll, or
// readCandidates then seal) before the pass is built.
CountingPass::CountingPass(SqliteDb &db, const Lexicon &lexicon, const DocMap &docs,
                           const ListTypeSpec &listType, bool caseSensitive, bool everyToken)
    : m_db(db), m_lexicon(lexicon), m_docs(docs), m_listType(listType), m_case(caseSensitive),
      m_everyToken(everyToken), m_keyColumns(columnsOf(listType.keyColumns)),
      m_scanned(lexicon.rows().size(), 0)
{
}

QByteArray CountingPass::entryKey(const LexiconRow &row) const
{
    // A single key column makes the key the column's text itself, which markWholeGroups binds as a
    // type_lc. Several columns are each followed by a 0x1f byte: type "run" with pos "VB" gives
    // "run\x1fVB\x1f".
    if (m_keyColumns.size() == 1)
        return keyText(m_listType, m_keyColumns.first(), row, m_case);
    QByteArray key;
    for (Column column : m_keyColumns) {
        key += keyText(m_listType, column, row, m_case);
        key += '\x1f';
    }
    return key;
}

bool CountingPass::keyedByTypeLc() const
{
    // This is true only for a list keyed on type alone, without Case or exact type. Such an entry
    // then holds every accepted row that shares a type_lc.
    return m_listType.keyColumns == QStringList{QStringLiteral("type")} && !m_case &&
           !m_listType.exactType;
}

Result<QVector<Entry>> CountingPass::entriesOf(const std::vector<int64_t> *typeIds)
{
    const std::vector<LexiconRow> &lexicon = m_lexicon.rows();
    std::vector<int> rows;
    // Ids not in the lexicon are skipped. The row indexes are sorted and deduplicated so each
    // entry's rows ascend and repeat no row.
    if (typeIds) {
        for (int64_t id : *typeIds) {
            const int r = m_lexicon.indexOf(id);
            if (r >= 0)
                rows.push_back(r);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    const int n = typeIds ? int(rows.size()) : int(lexicon.size());
    QVector<Entry> entries;
    entries.reserve(n);
    QHash<QByteArray, int> index;
    index.reserve(n);
    // Rows with the same key merge into one entry. Entries appear in the order their first row
    // comes in rows(), that is, type_id order.
    for (int i = 0; i < n; ++i) {
        const int r = typeIds ? rows[size_t(i)] : i;
        const QByteArray key = entryKey(lexicon[size_t(r)]);
        auto it = index.find(key);
        if (it == index.end()) {
            index.insert(key, entries.size());
            // With every row, an entry holds all rows of its key, so wholeGroup starts true. With
            // candidates, markWholeGroups decides.
            entries.push_back(Entry{key, {r}, !typeIds});
        } else {
            entries[it.value()].rows << r;
        }
    }
    // The whole lexicon's entries already give the totals: distinct keys and summed freq. They are
    // cached so totals() does not recompute them.
    if (!typeIds) {
        // Every row: the entries are the distinct keys of the lexicon.
        int64_t tokens = 0;
        for (const LexiconRow &row : lexicon)
            tokens += row.freq;
        m_totals = std::make_pair(int64_t(entries.size()), tokens);
        return entries;
    }
    const Status marked = markWholeGroups(entries);
    if (!marked)
        return marked.error();
    return entries;
}

Status CountingPass::markWholeGroups(QVector<Entry> &entries)
{
    // wholeGroup only matters where lexiconAnswers can use range_lc, that is, keyed by type_lc
    // with stored ranges. Otherwise the flags stay false.
    if (!keyedByTypeLc() || !m_lexicon.hasRanges())
        return Status::success();
    QVector<Entry *> grouped;
    for (Entry &entry : entries) {
        if (entry.rows.size() > 1)
            grouped << &entry;
    }
    if (grouped.isEmpty())
        return Status::success();
    // A few entries look their type_lc up; many read every shared type_lc.
    constexpr int kLookups = 8192;
    // Up to 8192 multi-row entries each run one COUNT statement. More than that run one GROUP BY
    // over the lexicon, which reads every type_lc held by more than one row.
    if (grouped.size() <= kLookups) {
        Result<Statement> size =
            m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM lexicon WHERE type_lc = ?"));
        if (!size)
            return size.error();
        for (Entry *entry : grouped) {
            size->reset();
            size->bind(1, entry->key);
            if (size->step() != Statement::Step::Row)
                return dbError(m_db);
            // Any result other than a row, Done included, is reported as a database error. For
            // example, if "The", "the" and "THE" are all accepted, 3 rows equal 3 and the entry is
            // whole. If only two were accepted, the entry is not whole and its tokens are counted.
            entry->wholeGroup = size->int64(0) == entry->rows.size();
        }
        return Status::success();
    }
    Result<Statement> sizes = m_db.prepare(QStringLiteral(
        "SELECT type_lc, COUNT(*) FROM lexicon GROUP BY type_lc HAVING COUNT(*) > 1"));
    if (!sizes)
        return sizes.error();
    QHash<QByteArray, int64_t> groupSize;
    const Status stepped = eachRow(
        m_db, *sizes, [&] { groupSize.insert(textColumn(sizes->handle(), 0), sizes->int64(1)); });
    if (!stepped)
        return stepped;
    for (Entry *entry : grouped)
        entry->wholeGroup = groupSize.value(entry->key) == entry->rows.size();
    return Status::success();
}

bool CountingPass::lexiconAnswers(const Entry &entry) const
{
    // The lexicon's freq and ranges cover the whole corpus. They cannot answer when documents are
    // restricted, when every token must be counted, or when the range columns are missing.
    // m_restricted is set by count(), so this is only meaningful after count().
    if (m_everyToken || m_restricted || !m_lexicon.hasRanges())
        return false;
    if (entry.rows.size() == 1)
        return true;
    // An entry keyed by type_lc alone that holds every row of its type_lc:
    // range_lc is its range.
    return keyedByTypeLc() && entry.wholeGroup;
}

const RowCounts &CountingPass::countsOf(int row) const
{
    // Before count(), or when it found nothing to read, every row reads as zero counts through one
    // shared empty instance.
    static const RowCounts none;
    return m_counts.empty() ? none : m_counts[size_t(row)];
}

Status CountingPass::count(const QVector<QVector<Entry>> &alternatives,
                           const std::vector<char> &searched, const std::vector<char> &filter)
{
    // Both rowsOf and the skip test below depend on this flag, so rowsOf must follow count() with
    // the same searched set.
    m_restricted = !searched.empty();
    const bool filtered = !filter.empty();
    const std::vector<LexiconRow> &lexicon = m_lexicon.rows();
    const size_t n = lexicon.size();
    std::vector<char> keepDocs(n, 0);
    int64_t scannedTokens = 0;
    // Marks the rows of every entry the lexicon cannot answer. Each row's stored freq is added
    // once, to estimate how many tokens the pass will read. Rows of multi-row entries also keep
    // their document lists so rowsOf can take a union range.
    for (const QVector<Entry> &entries : alternatives) {
        for (const Entry &entry : entries) {
            if (lexiconAnswers(entry))
                continue;
            for (int r : entry.rows) {
                if (!m_scanned[size_t(r)])
                    scannedTokens += lexicon[size_t(r)].freq;
                m_scanned[size_t(r)] = 1;
                if (entry.rows.size() > 1)
                    keepDocs[size_t(r)] = 1;
            }
        }
    }
    m_counts.clear();
    // With nothing to scan and no filter, m_counts stays empty, no statement runs, and countsOf
    // returns zeros.
    if (scannedTokens == 0 && !filtered)
        return Status::success();
    m_counts.assign(n, RowCounts());

    // Takes one token. With a filter, every row's tokens are read so filterCount covers the whole
    // lexicon, but count and range grow only for scanned rows inside searched documents. Range
    // counts changes of document, which relies on a row's ids arriving in ascending order.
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
        // The earliest corpus id of the row orders the summary values in rowsOf.
        c.firstId = std::min(c.firstId, id);
        if (c.lastDoc != doc) {
            c.lastDoc = doc;
            ++c.range;
            if (keepDocs[size_t(r)])
                c.docs.push_back(doc);
        }
    };

    bool selective = false;
    // The per-row path needs no filter, since a filter needs every token, and not everyToken. It
    // is chosen when the scanned tokens are under 20% of the lexicon's tokens. For example,
    // 150,000 of 1,000,000 is below 200,000, so the rows are looked up one by one.
    if (!filtered && !m_everyToken && hasTypeIdIndex(m_db)) {
        const Result<std::pair<int64_t, int64_t>> all = totals();
        if (!all)
            return all.error();
        selective = double(scannedTokens) < kSelectiveShare * double(all->second);
    }
    if (selective) {
        Result<Statement> read =
            m_db.prepare(QStringLiteral("SELECT id FROM corpus WHERE type_id = ? ORDER BY id"));
        if (!read)
            return read.error();
        // One indexed statement runs per scanned row. ORDER BY id keeps the ids ascending, as
        // take's range counting needs.
        for (size_t r = 0; r < n; ++r) {
            if (!m_scanned[r])
                continue;
            read->reset();
            read->bind(1, lexicon[r].typeId);
            const Status stepped = eachRow(m_db, *read, [&] { take(int(r), read->int64(0)); });
            if (!stepped)
                return stepped;
        }
        return Status::success();
    }

    // One pass over every token: through the type_id index where there is
    // one (ids ascend within a type_id), else the table in id order.
    Result<Statement> read = m_db.prepare(
        QStringLiteral("SELECT type_id, id FROM corpus INDEXED BY corpus_type_id_id_index "
                       "WHERE type_id IS NOT NULL"));
    // If the named index is missing, the INDEXED BY prepare fails and the plain scan replaces it.
    // Only the second failure is returned.
    if (!read)
        read = m_db.prepare(
            QStringLiteral("SELECT type_id, id FROM corpus WHERE type_id IS NOT NULL"));
    if (!read)
        return read.error();
    // On the index path, one type_id's tokens arrive together, so indexOf runs once per type_id.
    // Tokens whose type_id is not among the loaded rows are skipped.
    int64_t lastTypeId = INT64_MIN;
    int r = -1;
    return eachRow(m_db, *read, [&] {
        const int64_t typeId = read->int64(0);
        if (typeId != lastTypeId) {
            lastTypeId = typeId;
            r = m_lexicon.indexOf(typeId);
        }
        if (r >= 0)
            take(r, read->int64(1));
    });
}

QVector<CountedRow> CountingPass::rowsOf(const QVector<Entry> &entries, int64_t minFreq,
                                         int64_t minRange) const
{
    const std::vector<LexiconRow> &lexicon = m_lexicon.rows();
    QVector<CountedRow> out;
    out.reserve(entries.size());
    // stamp holds, per document, the number of the last entry that counted it, so the union range
    // needs no clearing between entries. It has at least one slot.
    std::vector<int> stamp(size_t(std::max(m_docs.docCount, 1)), -1);
    int entryNumber = 0;
    for (const Entry &entry : entries) {
        ++entryNumber;
        const bool fromLexicon = lexiconAnswers(entry);
        const LexiconRow &first = lexicon[size_t(entry.rows.first())];
        int64_t freq = 0, range = 0;
        if (fromLexicon) {
            for (int r : entry.rows)
                freq += lexicon[size_t(r)].freq;
            // A lexicon answer sums the rows' freq. A single row gives its range, and a whole
            // type_lc group gives the first row's range_lc.
            range = entry.rows.size() == 1 ? first.range : first.rangeLc;
        } else {
            for (int r : entry.rows)
                freq += countsOf(r).count;
            if (entry.rows.size() == 1) {
                range = countsOf(entry.rows.first()).range;
            } else {
                for (int r : entry.rows) {
                    for (int doc : countsOf(r).docs) {
                        // For example, rows found in documents {0, 2} and {2, 5} count document 2
                        // once, for a range of 3.
                        if (stamp[size_t(doc)] != entryNumber) {
                            stamp[size_t(doc)] = entryNumber;
                            ++range;
                        }
                    }
                }
            }
        }
        // Entries with no tokens are dropped. Minimums of 0 or 1 filter nothing.
        if (freq == 0 || (minFreq > 1 && freq < minFreq) || (minRange > 1 && range < minRange))
            continue;
        CountedRow row;
        row.freq = freq;
        row.range = range;
        // Each column of the list type is filled. A summary column lists each distinct value of
        // the entry's rows with its count; other columns take the first row's text.
        for (const QString &name : m_listType.columns) {
            const Column column = columnOf(name);
            QByteArray text;
            if (m_listType.summaries.contains(name)) {
                // value -> (first occurrence, count); lexicon rows come in
                // type_id order, the order of first occurrence.
                QVector<std::pair<QString, int64_t>> items;
                QVector<int64_t> firsts;
                QHash<QString, int> index;
                for (int r : entry.rows) {
                    const LexiconRow &lex = lexicon[size_t(r)];
                    // A row's count comes from its stored freq or from the pass. Rows with no
                    // tokens are left out of the summary.
                    const int64_t count = fromLexicon ? lex.freq : countsOf(r).count;
                    if (count == 0)
                        continue;
                    const int64_t firstSeen = fromLexicon ? lex.typeId : countsOf(r).firstId;
                    const QString value =
                        QString::fromUtf8(keyText(m_listType, column, lex, m_case));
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
                // Values are ordered by their earliest first occurrence: the type_id when answered
                // from the lexicon, else the earliest corpus id counted.
                std::sort(order.begin(), order.end(),
                          [&](int a, int b) { return firsts[a] < firsts[b]; });
                QVector<std::pair<QString, int64_t>> sorted;
                for (int i : order)
                    sorted.push_back(items[i]);
                text = formatSummary(sorted).toUtf8();
            } else {
                text = keyText(m_listType, column, first, m_case);
            }
            if (column == Column::Type)
                row.type = text;
            else if (column == Column::Pos)
                row.pos = text;
            else
                row.headword = text;
        }
        out.push_back(std::move(row));
    }
    return out;
}

Result<std::pair<int64_t, int64_t>> CountingPass::totals()
{
    // The cache is filled by entriesOf over every row or by an earlier call.
    if (m_totals)
        return *m_totals;
    // A whole lexicon is counted in memory with the same keys entryKey builds.
    if (m_lexicon.whole()) {
        QSet<QByteArray> keys;
        int64_t tokens = 0;
        for (const LexiconRow &row : m_lexicon.rows()) {
            keys.insert(entryKey(row));
            tokens += row.freq;
        }
        m_totals = std::make_pair(int64_t(keys.size()), tokens);
        return *m_totals;
    }
    // The lexicon's distinct keys, grouped by its own columns.
    QStringList columns;
    // Otherwise SQL groups the lexicon by the same columns that keyText reads: type_lc stands for
    // type unless Case or exact type is set, and the other columns are quoted.
    for (const QString &column : m_listType.keyColumns) {
        if (column == QLatin1String("type"))
            columns << (m_case || m_listType.exactType ? QStringLiteral("type")
                                                       : QStringLiteral("type_lc"));
        else
            columns << quoteIdentifier(column);
    }
    Result<QVariant> keys =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM lexicon GROUP BY %1)")
                        .arg(columns.join(QStringLiteral(", "))));
    if (!keys)
        return keys.error();
    Result<QVariant> tokens = m_db.scalar(QStringLiteral("SELECT SUM(freq) FROM lexicon"));
    if (!tokens)
        return tokens.error();
    m_totals = std::make_pair(int64_t(keys->toLongLong()), int64_t(tokens->toLongLong()));
    return *m_totals;
}

std::pair<int64_t, int64_t> CountingPass::filteredTotals() const
{
    QSet<QByteArray> keys;
    int64_t tokens = 0;
    // Only rows with at least one token in the filter's documents count. An empty m_counts,
    // meaning count() read nothing, gives {0, 0}.
    for (size_t r = 0; r < m_counts.size(); ++r) {
        if (m_counts[r].filterCount == 0)
            continue;
        keys.insert(entryKey(m_lexicon.rows()[r]));
        tokens += m_counts[r].filterCount;
    }
    return {keys.size(), tokens};
}

} // namespace wordlist
} // namespace lexmera
