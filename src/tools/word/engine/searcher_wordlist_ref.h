// SearcherWordListRef: the reader of a corpus imported from word lists. It
// ranks the stored `wordlist` rows by the chosen sort key and returns the
// frequency list's result record with the stored totals of `wordlist_info`,
// writing nothing. No search term, option, filter or minimum applies. The
// Word tab runs it in a thread of its own; the Keyword worker calls start()
// on its own thread.
#pragma once

#include "search/worker_kit.h"
#include "tools/word/engine/wordlist_params.h"

#include <optional>

namespace lexmera {

class SearcherWordListRef : public SearchWorker
{
    Q_OBJECT
public:
    // Of PARAMS only sort_by, invert_order and list_type are read.
    SearcherWordListRef(WordListRefParams path, WordListParams params);

    // As SearcherWordList::start, on the stored list.
    std::optional<WordListResult> start();

signals:
    void signalResult(const lexmera::WordListResult &result);

protected:
    void execute() override { start(); }

private:
    Result<WordListResult> read();

    WordListRefParams m_path;
    WordListParams m_params;
};

} // namespace lexmera
