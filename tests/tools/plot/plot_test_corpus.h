// Small corpora for the Plot tests, built by the real corpus creator (simple
// word indexer, tokens "[\p{L}]+", optionally with Full Regex storage), and
// a recorder of a worker's signals.
#pragma once

#include "../../test_files.h"
#include "corpus/create/corpus_creator.h"

#include <QDir>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <gtest/gtest.h>

namespace lexmera {
namespace plot_test {

using Docs = QVector<QPair<QString, QByteArray>>; // file name, text; in document order

inline QString buildCorpus(const QString &dir, const Docs &docs, bool fullRegex = false,
                           const QString &name = QStringLiteral("plot"))
{
    CorpusCreatorParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.info = CorpusInfoRecord{{"full_name", name},
                              {"short_name", name},
                              {"encoding", "utf_8_sig"},
                              {"token_definition", "[\\p{L}]+"},
                              {"ignore_header", "False"},
                              {"ignore_items", "False"},
                              {"number_replace", "False"},
                              {"format", "raw_files"},
                              {"indexer_type", "type"},
                              {"indexer", "simple_word_indexer"},
                              {"supports_full_regex", fullRegex ? 1 : 0},
                              {"available_in_repo", false}};
    for (const auto &doc : docs)
        p.corpus_files << writeTestFile(dir + "/" + name + "/texts/" + doc.first, doc.second);
    p.tokenizerThreads = 1;
    QStringList warnings;
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };
    callbacks.warningScroll = [&](const QString &m, const QString &r) { warnings << m + r; };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    EXPECT_TRUE(built.ok()) << warnings.join('\n').toStdString();
    return QDir(dir).filePath(name + ".db");
}

} // namespace plot_test
} // namespace lexmera
