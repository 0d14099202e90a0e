// Test helper: a small real corpus built by the program's own creator (and
// indexer, when asked) for the library tests.
#pragma once

#include "../test_files.h"
#include "corpus/corpus_creator.h"
#include "corpus/corpus_index_state.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {

// Builds DB_PATH from two short texts; indexes it when INDEXED. Returns the path.
inline QString buildLibraryTestCorpus(const QString &dbPath, bool indexed)
{
    QTemporaryDir texts;
    EXPECT_TRUE(texts.isValid());
    CorpusCreatorParams params;
    params.db_name = QFileInfo(dbPath).fileName();
    params.save_to_path = QFileInfo(dbPath).absolutePath();
    params.info = CorpusInfoRecord{{"full_name", QFileInfo(dbPath).completeBaseName()},
                                   {"short_name", QFileInfo(dbPath).completeBaseName().left(16)},
                                   {"encoding", "utf_8_sig"},
                                   {"token_definition", "[\\p{L}]+"},
                                   {"ignore_header", "False"},
                                   {"ignore_items", "False"},
                                   {"number_replace", "False"},
                                   {"format", "raw_files"},
                                   {"indexer_type", "type"},
                                   {"indexer", "simple_word_indexer"},
                                   {"supports_full_regex", 0},
                                   {"available_in_repo", "FALSE"}};
    params.corpus_files =
        QStringList{writeTestFile(texts.filePath("one.txt"), "The cat sat on the mat."),
                    writeTestFile(texts.filePath("two.txt"), "A dog ran in the park.")};
    params.tokenizerThreads = 1;
    const auto built = buildRawFilesCorpus(params, {});
    EXPECT_TRUE(built && !built->noFiles) << dbPath.toStdString();
    if (indexed) {
        const auto made = build_corpus_indexes(dbPath);
        EXPECT_TRUE(made && *made);
    }
    return dbPath;
}

} // namespace lexmera
