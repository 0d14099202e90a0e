// Test helper: a small real corpus built by the program's own creator (and
// indexer, when asked) for the library tests.
#pragma once

#include "../corpus/simple_build.h"
#include "../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/tables/corpus_index_state.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {

// Builds DB_PATH from two short texts; indexes it when INDEXED. Returns the path.
inline QString buildLibraryTestCorpus(const QString &dbPath, bool indexed)
{
    QTemporaryDir texts;
    EXPECT_TRUE(texts.isValid());
    CorpusCreatorParams params =
        simpleBuildParams(QFileInfo(dbPath).absolutePath(),
                          {writeTestFile(texts.filePath("one.txt"), "The cat sat on the mat."),
                           writeTestFile(texts.filePath("two.txt"), "A dog ran in the park.")});
    params.db_name = QFileInfo(dbPath).fileName();
    const auto built = buildRawFilesCorpus(params, {});
    EXPECT_TRUE(built && !built->noFiles) << dbPath.toStdString();
    if (indexed) {
        const auto made = build_corpus_indexes(dbPath);
        EXPECT_TRUE(made && *made);
    }
    return dbPath;
}

} // namespace lexmera
