// Corpus details rows; see corpus_details.h.
#include "manager/corpus_details.h"

#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"

namespace lexmera {

Result<QVector<QPair<QString, QString>>> read_corpus_details(const QString &corpus_path)
{
    sync_indexed_flag(corpus_path);
    auto db = SqliteDb::open(corpus_path, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
    db->setBusyTimeout(5000);
    auto statement = db->prepare(QStringLiteral("SELECT * FROM corpus_info LIMIT 1"));
    if (!statement) {
        const Error &error = statement.error();
        return makeError(error.detail.isEmpty() ? error.message : error.detail);
    }
    const Statement::Step step = statement->step();
    if (step == Statement::Step::Error)
        return makeError(db->errorMessage());
    QVector<QPair<QString, QString>> rows;
    for (int i = 0; i < statement->columnCount(); ++i) {
        QString value;
        if (step == Statement::Step::Row && !statement->isNull(i))
            value = statement->value(i).toString();
        rows.append({statement->columnName(i), value});
    }
    return rows;
}

} // namespace lexmera
