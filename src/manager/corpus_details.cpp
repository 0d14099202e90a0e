// Corpus details rows; see corpus_details.h.
#include "manager/corpus_details.h"

#include "corpus/store/connection.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/tables/corpus_index_state.h"

namespace lexmera {

namespace {

const QString kLocked = QStringLiteral("database is locked");
const QString kTryAgain = QStringLiteral(" Please wait and try again.");

} // namespace

Result<QVector<QPair<QString, QString>>> read_corpus_details(const QString &corpus_path)
{
    // A replacement of the file may last seconds: it is not waited for. The
    // hold, kept while the file is read, lets the connection below open
    // without waiting for one either.
    const Result<CorpusUseHold> held = CorpusUseHold::tryTake(corpus_path, CorpusUseKind::Work);
    if (!held)
        return makeError(held.error().message + kTryAgain, kLocked);
    // Another connection's lock is waited for, measured, as a search's read
    // waits for it, but only for a moment.
    const BusyWaitRun waits;
    const auto failed = [&](const QString &reason) -> Error {
        if (is_database_locked_error(reason))
            return makeError(corpusPickFailureReason(reason, waits), kLocked);
        return makeError(reason);
    };
    auto db = connect_with_busy_timeout(corpus_path, kCorpusDetailsWaitSeconds);
    if (!db)
        return failed(db.error().text());
    // The flag first, so that the row of `indexed` shows the real state; a
    // file that cannot be written keeps its flag.
    if (const Result<bool> synced = sync_indexed_flag_on(*db); !synced)
        return failed(synced.error().text());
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
