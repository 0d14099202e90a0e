// Corpora for the Word tests, made by the program's own creators: a corpus
// from texts (plain words, or word_TAG_headword items with the tagging
// indexer), optionally with a metadata file, and a corpus imported from a
// word-list file.
#pragma once

#include "../../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/create/wordlist_creator.h"

#include <QDir>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace lexmera {
namespace word_test {

struct TextCorpus
{
    QMap<QString, QByteArray> texts; // file name -> content
    bool tagged = false;             // word_TAG_headword items
    QByteArray metadataCsv{};        // "filename,column\n..." or empty
};

inline QString buildTextCorpus(const QString &dir, const QString &name, const TextCorpus &corpus)
{
    CorpusCreatorParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.info = CorpusInfoRecord{
        {"full_name", name},
        {"short_name", name},
        {"encoding", "utf_8_sig"},
        {"token_definition", corpus.tagged ? "\\s+" : "[\\p{L}\\p{N}\\p{P}\\p{S}]+"},
        {"ignore_header", "False"},
        {"ignore_items", "False"},
        {"number_replace", "False"},
        {"format", "raw_files"},
        {"indexer_type", corpus.tagged ? "type_pos_headword" : "type"},
        {"indexer", corpus.tagged ? "simple_word_pos_headword_indexer" : "simple_word_indexer"},
        {"supports_full_regex", 0},
        {"available_in_repo", false}};
    for (auto it = corpus.texts.begin(); it != corpus.texts.end(); ++it)
        p.corpus_files << writeTestFile(dir + "/" + name + "/texts/" + it.key(), it.value());
    if (!corpus.metadataCsv.isEmpty())
        p.metadata_files << writeTestFile(dir + "/" + name + "/meta.csv", corpus.metadataCsv);
    p.tokenizerThreads = 1;
    QStringList warnings;
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };
    callbacks.warningScroll = [&](const QString &m, const QString &r) { warnings << m + r; };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    EXPECT_TRUE(built.ok() && !built->noFiles) << warnings.join('\n').toStdString();
    return QDir(dir).filePath(name + ".db");
}

// A corpus imported from LIST, a word-list file with a header row.
inline QString buildWordListCorpus(const QString &dir, const QString &name, const QByteArray &list)
{
    WordListImportParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.wordlist_path = writeTestFile(dir + "/" + name + ".csv", list);
    CorpusCreatorFromSimpleWordList creator(p);
    bool ok = false;
    QStringList warnings;
    QObject::connect(&creator, &WordListCorpusCreator::signalFinished,
                     [&](bool success) { ok = success; });
    QObject::connect(&creator, &WordListCorpusCreator::signalWarning,
                     [&](const QString &w) { warnings << w; });
    creator.create_corpus();
    EXPECT_TRUE(ok) << warnings.join('\n').toStdString();
    return creator.databasePath();
}

} // namespace word_test
} // namespace lexmera
