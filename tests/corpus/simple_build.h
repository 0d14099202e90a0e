// Test helper: the parameters of a plain build through the real creator (UTF-8
// input, simple word indexer, no full text, tokenising on the calling thread),
// for tests that check how the creator passes over and reports a file.
#pragma once

#include "corpus/create/corpus_creator.h"

namespace lexmera {

inline CorpusCreatorParams simpleBuildParams(const QString &folder, const QStringList &files)
{
    CorpusCreatorParams p;
    p.db_name = "c.db";
    p.save_to_path = folder;
    p.info = CorpusInfoRecord{{"full_name", "c"},
                              {"short_name", "c"},
                              {"encoding", "utf_8_sig"},
                              {"token_definition", "[\\p{L}]+"},
                              {"format", "raw_files"},
                              {"indexer_type", "type"},
                              {"indexer", "simple_word_indexer"},
                              {"supports_full_regex", 0},
                              {"available_in_repo", false}};
    p.corpus_files = files;
    p.tokenizerThreads = 1;
    return p;
}

} // namespace lexmera
