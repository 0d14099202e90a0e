// The creator's own index building; see corpus_creator_indexes.h. The numbers
// behind the sort of the indexes led by `type_id` (10 million rows on a
// shared 8-core machine, both indexes together): made on the empty table and
// kept up by the inserts, they cost 80 seconds more writing and a fifth more
// file; CREATE INDEX with temporary storage in memory sorts all keys in one
// list on one thread, 70 seconds; with temporary files and the build's page
// cache of 256 MiB, SQLite's sorter cuts the keys into runs of the cache's
// size, too few to keep its threads busy, 50 seconds; with a cache of 4 MiB
// and six sorting threads, 8 to 9 seconds, about twice what filling the
// index b-trees with the same keys in order takes.
#include "corpus/create/corpus_creator_indexes.h"

#include "base/stopwatch.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tables/schema.h"

#include <QThread>

#include <algorithm>

namespace lexmera {

namespace {

const QString kTypeId = QStringLiteral("type_id");

// The page cache of the sort, in KiB: SQLite's sorter writes runs of this
// size to its temporary files and sorts them on its threads.
constexpr int kSortCacheKiB = 4096;

bool ledByTypeId(const RequiredIndex &index)
{
    return index.table == QLatin1String(schema::kCorpus) && !index.columns.isEmpty() &&
           index.columns.first() == kTypeId;
}

// Sorting threads beside the one that reads the table and writes the index;
// SQLite takes at most 8.
int sortThreads()
{
    return std::clamp(QThread::idealThreadCount() * 3 / 4, 1, 8);
}

// The connection settings the sort changes: cache_size, temp_store, threads.
struct SortSettings
{
    qint64 cacheSize = 0;
    int tempStore = 0;
    int threads = 0;
};

Result<SortSettings> readSortSettings(SqliteDb &db)
{
    SortSettings s;
    const Result<QVariant> cache = db.scalar(QStringLiteral("PRAGMA cache_size"));
    const Result<QVariant> temp = db.scalar(QStringLiteral("PRAGMA temp_store"));
    const Result<QVariant> threads = db.scalar(QStringLiteral("PRAGMA threads"));
    for (const Result<QVariant> *v : {&cache, &temp, &threads}) {
        if (!*v)
            return v->error();
    }
    s.cacheSize = cache->toLongLong();
    s.tempStore = temp->toInt();
    s.threads = threads->toInt();
    return s;
}

Status applySortSettings(SqliteDb &db, const SortSettings &s)
{
    return db.exec(
        QStringLiteral("PRAGMA cache_size = %1; PRAGMA temp_store = %2; PRAGMA threads = %3")
            .arg(s.cacheSize)
            .arg(s.tempStore)
            .arg(s.threads));
}

} // namespace

Status makeIndexesKeptUpByInserts(SqliteDb &db)
{
    for (const RequiredIndex &index : raw_required_indexes()) {
        if (ledByTypeId(index))
            continue;
        if (Status st = db.exec(index.sql); !st)
            return st;
    }
    return Status::success();
}

Status makeTypeIdIndexes(SqliteDb &db, QVector<QPair<QString, double>> *indexSeconds)
{
    const Result<SortSettings> own = readSortSettings(db);
    if (!own)
        return own.error();
    // temp_store 1 is FILE: with temporary storage in memory SQLite's sorter
    // runs on one thread only. A negative cache_size is in KiB.
    Status st = applySortSettings(db, SortSettings{-kSortCacheKiB, 1, sortThreads()});
    for (const RequiredIndex &index : raw_required_indexes()) {
        if (!st)
            break;
        if (!ledByTypeId(index))
            continue;
        const Stopwatch clock;
        st = db.exec(index.sql);
        if (indexSeconds)
            indexSeconds->append({index.name, clock.seconds()});
    }
    const Status restored = applySortSettings(db, *own);
    return st ? restored : st;
}

} // namespace lexmera
