// The creator's own index building; see corpus_creator_indexes.h. The numbers
// behind it (10 million rows on a 2 GHz core): an index kept up by appends
// costs 5 to 6 seconds; CREATE INDEX on the finished table reads the table
// and sorts all of its keys first, and the `type_id` keys, null on blank
// rows, miss SQLite's integer sort, so each of those two took 11 to 12
// seconds with four sorting threads busy besides; filled in key order from
// the type ids the writer kept, each takes 6 to 9 seconds on one thread.
#include "corpus/corpus_creator_indexes.h"

#include "corpus/corpus_index_state.h"
#include "corpus/schema.h"

#include <QStringList>

#include <sqlite3.h>

namespace lexmera {

namespace {

const QString kStandInPrefix = QStringLiteral("lexmera_build_");
const QString kTypeId = QStringLiteral("type_id");

Result<int> rootPage(SqliteDb &db, const QString &name)
{
    const Result<QVariant> root =
        db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name});
    if (!root)
        return root.error();
    if (!root->isValid() || root->toInt() <= 0)
        return makeError(QStringLiteral("The corpus tables could not be indexed."),
                         QStringLiteral("No b-tree for %1.").arg(name));
    return root->toInt();
}

// Runs SQL, one CREATE TABLE or CREATE INDEX, as an imposter over the b-tree
// at ROOT: the object enters this connection's schema only and nothing is
// written to the file. Imposter mode is switched off again on every path.
Status createStandIn(SqliteDb &db, int root, const QString &sql)
{
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db.handle(), "main", 1, root);
    const Status st = db.exec(sql);
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db.handle(), "main", 0, 0);
    return st;
}

QString quotedColumns(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quoteIdentifier(c);
    return quoted.join(QStringLiteral(", "));
}

bool ledByTypeId(const RequiredIndex &index)
{
    return index.table == QLatin1String(schema::kCorpus) && !index.columns.isEmpty() &&
           index.columns.first() == kTypeId;
}

} // namespace

Result<CorpusIndexPlan> CorpusIndexPlan::begin(SqliteDb &db, bool typeIdIndexes)
{
    CorpusIndexPlan plan;
    const QVector<RequiredIndex> all = raw_required_indexes();
    for (const RequiredIndex &index : all) {
        if (ledByTypeId(index))
            continue;
        if (Status st = db.exec(index.sql); !st)
            return st.error();
    }
    if (!typeIdIndexes)
        return plan;

    // The stand-in of `corpus`: the same columns over the same b-tree.
    const QString corpus = kStandInPrefix + QLatin1String(schema::kCorpus);
    Result<int> root = rootPage(db, QLatin1String(schema::kCorpus));
    if (!root)
        return root.error();
    QStringList columns;
    for (const schema::ColumnDef &c : schema::corpusColumns())
        columns << quoteIdentifier(QString::fromLatin1(c.name)) + QLatin1Char(' ') +
                       QString::fromLatin1(c.type);
    Status st =
        createStandIn(db, *root,
                      QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(quoteIdentifier(corpus), columns.join(QStringLiteral(", "))));
    if (!st)
        return st.error();
    // A library built without its test interfaces ignores imposter mode and
    // has made an ordinary table: it goes, and the rows go to `corpus`.
    const Result<QVariant> ordinary =
        db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {corpus});
    if (!ordinary)
        return ordinary.error();
    if (ordinary->isValid()) {
        if (Status dropped = db.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(corpus)));
            !dropped)
            return dropped.error();
        return plan;
    }
    plan.m_standIns = true;
    plan.m_corpusTable = corpus;

    for (const RequiredIndex &index : all) {
        if (index.table != QLatin1String(schema::kCorpus))
            continue;
        if (ledByTypeId(index)) {
            if (Status made = db.exec(index.sql); !made)
                return made.error();
        }
        root = rootPage(db, index.name);
        if (!root)
            return root.error();
        const QString standIn = kStandInPrefix + index.name;
        if (!ledByTypeId(index)) {
            st = createStandIn(db, *root,
                               QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                   .arg(quoteIdentifier(standIn), quoteIdentifier(corpus),
                                        quotedColumns(index.columns)));
            if (!st)
                return st.error();
            continue;
        }
        // An index b-tree holds the key columns and then the rowid; so does a
        // WITHOUT ROWID table whose primary key is all of its columns. As an
        // imposter its key columns take nulls (the blank rows' type_id).
        QStringList keys = index.columns;
        keys << QStringLiteral("row");
        st = createStandIn(db, *root,
                           QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (%2)) WITHOUT ROWID")
                               .arg(quoteIdentifier(standIn), quotedColumns(keys)));
        if (!st)
            return st.error();
        plan.m_typeIdIndexes.push_back({index.name, standIn, int(index.columns.size())});
    }
    return plan;
}

void CorpusIndexPlan::end(SqliteDb &db)
{
    if (!m_standIns)
        return;
    // Imposter mode off with a root page: the connection forgets its parsed
    // schema and reads it again from the file (the transaction's own view).
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db.handle(), "main", 0, 1);
    m_standIns = false;
    m_corpusTable = QLatin1String(schema::kCorpus);
    m_typeIdIndexes.clear();
}

} // namespace lexmera
