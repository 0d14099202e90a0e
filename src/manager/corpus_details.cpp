// Corpus details rows; see corpus_details.h.
#include "manager/corpus_details.h"

#include "corpus/store/connection.h"
#include "manager/library_entry.h"

namespace lexmera {

namespace {

const QString kLocked = QStringLiteral("database is locked");

} // namespace

Result<QVector<QPair<QString, QString>>> read_corpus_details(const QString &corpus_path)
{
    // The flag is brought up to date as the listing does it, without
    // waiting: a corpus that another program writes or replaces now is named
    // busy at once, and the window does not wait for it.
    const CorpusListingRead listed = readCorpusForListing(corpus_path);
    if (!listed.busy.isEmpty())
        return makeError(listed.busy + QStringLiteral(" Please wait and try again."), kLocked);
    // A write that begins after that look is waited for, measured, as a
    // search's read waits.
    const BusyWaitRun waits;
    const auto failed = [&](const QString &reason) -> Error {
        if (is_database_locked_error(reason))
            return makeError(corpusPickFailureReason(reason, waits), kLocked);
        return makeError(reason);
    };
    auto db = connect_with_busy_timeout(corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                        SqliteDb::Mode::ReadOnly);
    if (!db)
        return failed(db.error().text());
    auto statement = db->prepare(QStringLiteral("SELECT * FROM corpus_info LIMIT 1"));
    if (!statement) {
        const Error &error = statement.error();
        return failed(error.detail.isEmpty() ? error.message : error.detail);
    }
    const Statement::Step step = statement->step();
    if (step == Statement::Step::Error)
        return failed(db->errorMessage());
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
