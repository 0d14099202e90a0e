// Corpus details rows; see corpus_details.h.
#include "manager/corpus_details.h"

#include "corpus/store/connection.h"
#include "manager/library_entry.h"

namespace lexmera {

Result<QVector<QPair<QString, QString>>> read_corpus_details(const QString &corpus_path)
{
    // The flag is brought up to date as the listing does it, without waiting;
    // beside another program's write only the read below waits, measured, as
    // a search's read does.
    readCorpusForListing(corpus_path);
    auto db = connect_with_busy_timeout(corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                        SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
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
