// The word-list corpus reader.
#include "tools/word/engine/searcher_wordlist_ref.h"

#include "tools/word/engine/wordlist_tables.h"

namespace lexmera {

SearcherWordListRef::SearcherWordListRef(WordListRefParams path, WordListParams params)
    : m_path(std::move(path)), m_params(std::move(params))
{
    // Registers WordListResult as a Qt metatype so that signalResult can carry it over a queued
    // connection between threads.
    qRegisterMetaType<WordListResult>();
}

std::optional<WordListResult> SearcherWordListRef::start()
{
    beginRun();
    emit signalStatus(QStringLiteral("Use Word cache"));
    // read() runs first. Its result goes to finishRun together with the emitter of signalResult,
    // the names and messages used if it fails, and the timing label.
    return finishRun(
        read(), [this](const WordListResult &r) { emit signalResult(r); },
        QStringLiteral("Word List"), QStringLiteral("read the word list corpus"),
        QStringLiteral("Error reading the word list database entries."),
        QStringLiteral("Time taken (creating word list)"));
}

Result<WordListResult> SearcherWordListRef::read()
{
    // The list type and sort key are checked before any statement is built. A refused value ends
    // the read here, before the connection is opened.
    const Result<wordlist::ListRequest> request =
        wordlist::checkListRequest(m_params.list_type, m_params.sort_by, QStringLiteral("read"));
    if (!request)
        return request.error();
    const wordlist::ListTypeSpec *spec = &request->listType;
    Status s = openConnection(m_path.corpus_path, false, false, true);
    if (!s)
        return s.error();
    Result<Statement> totals = db().prepare(
        QStringLiteral("SELECT type_count, token_count, file_count FROM wordlist_info LIMIT 1"));
    if (!totals)
        return totals.error();
    // Only the first row of wordlist_info is read. A table with no row is an error rather than
    // zero totals.
    const Statement::Step step = totals->step();
    if (step == Statement::Step::Error)
        return makeError(db().errorMessage());
    if (step != Statement::Step::Row)
        return makeError(QStringLiteral("The table wordlist_info has no row."));
    WordListResult result;
    result.columns = spec->columns;
    // No term, filter or minimum narrows a stored list, so the stored totals fill the total,
    // corpus and current levels alike.
    result.total_type_count = result.corpus_type_count = result.type_count = totals->int64(0);
    result.total_token_count = result.corpus_token_count = result.token_count = totals->int64(1);
    result.total_file_count = result.corpus_file_count = result.file_count = totals->int64(2);
    // The ranking is done by the stored rows' statement, using the checked sort key, and reversed
    // when invert_order is set.
    Result<QVector<WordListRow>> rows =
        wordlist::readRankedRows(db(), *spec, request->sortKey, m_params.invert_order);
    if (!rows)
        return rows.error();
    result.rows = std::move(*rows);
    return result;
}

} // namespace lexmera
