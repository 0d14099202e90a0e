// Test corpora for the corpus pane tests, built by the real creators from a
// few lines of text: texts with or without a metadata file, and a corpus
// imported from a word list.
#pragma once

#include "../../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/create/wordlist_creator.h"

#include <QDir>
#include <QMap>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace lexmera {

// Builds DIR/NAME.db from the texts (file name -> content, written below
// DIR/NAME/texts) and, when META is not empty, the metadata file META (CSV).
inline QString buildTextCorpus(const QString &dir, const QString &name,
                               const QMap<QString, QByteArray> &texts,
                               const QByteArray &meta = QByteArray(), bool autoCategory = false)
{
    CorpusCreatorParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.info = CorpusInfoRecord{{"full_name", name},         {"short_name", name},
                              {"encoding", "utf_8_sig"},   {"token_definition", "[\\p{L}]+"},
                              {"ignore_header", "False"},  {"ignore_items", "False"},
                              {"number_replace", "False"}, {"format", "raw_files"},
                              {"indexer_type", "type"},    {"indexer", "simple_word_indexer"},
                              {"supports_full_regex", 0},  {"available_in_repo", false}};
    for (auto it = texts.begin(); it != texts.end(); ++it)
        p.corpus_files << writeTestFile(dir + "/" + name + "/texts/" + it.key(), it.value());
    if (!meta.isEmpty())
        p.metadata_files << writeTestFile(dir + "/" + name + "/meta.csv", meta);
    p.auto_metadata_docs = autoCategory;
    p.tokenizerThreads = 1;
    QStringList warnings;
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };
    callbacks.warningScroll = [&](const QString &m, const QString &r) { warnings << m + r; };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    EXPECT_TRUE(built.ok() && !built->noFiles) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    return QDir(dir).filePath(name + ".db");
}

// Imports DIR/NAME.db from a simple word list with the given counts.
inline QString buildWordListCorpus(const QString &dir, const QString &name)
{
    WordListImportParams params;
    params.db_name = name + ".db";
    params.save_to_path = dir;
    params.wordlist_path = writeTestFile(dir + "/" + name + ".csv", "type,freq\nalpha,5\nbeta,2\n");
    CorpusCreatorFromSimpleWordList creator(params);
    bool success = false;
    QObject::connect(&creator, &WordListCorpusCreator::signalFinished,
                     [&](bool ok) { success = ok; });
    creator.create_corpus();
    EXPECT_TRUE(success);
    return creator.databasePath();
}

} // namespace lexmera
