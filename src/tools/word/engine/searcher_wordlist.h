// SearcherWordList: the frequency-list engine. One object serves one run of
// one corpus built from texts: it counts every entry of the list type (or
// those the search term, the context terms, the SQL terms and the document
// filter leave), keeps those that reach the minimums, writes them into the
// corpus's `wordlist` table with the run's record in `wordlist_info`, and
// returns the rows ranked by one sort key with the corpus totals. The Word
// tab runs it in a thread of its own (SearchWorkerRunner); the Collocate and
// Keyword workers call start() on their own thread. A corpus imported from
// word lists is refused: its stored list has the same table names, and the
// word-list reader (searcher_wordlist_ref.h) serves it.
#pragma once

#include "search/worker_kit.h"
#include "tools/word/engine/wordlist_params.h"

#include <optional>

namespace lexmera {

class SearcherWordList : public SearchWorker
{
    Q_OBJECT
public:
    // Values of the records a run refuses (list type, sort key) never reach
    // a statement.
    SearcherWordList(WordListParams params, ContextParams context, SQLParams sql);

    // The whole run on the calling thread: the result record, or none after
    // a reported failure (or a stop). Emits progress -1 first and, on every
    // path after the connection is closed, progress 100, the time
    // "Time taken (creating word list)" and signalFinished.
    std::optional<WordListResult> start();

signals:
    void signalResult(const lexmera::WordListResult &result);

protected:
    void execute() override { start(); }

private:
    Result<WordListResult> build();

    WordListParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
};

} // namespace lexmera
