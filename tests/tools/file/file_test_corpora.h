// Corpora for the File View tests, made by the program's own creator: plain
// texts through the simple word indexer (every document starts with a blank
// row), or word_TAG_headword items through the tagging indexer, where "_SP"
// stands for a blank row inside the text; both store the full text for Full
// Regex unless asked not to. Also the id of a document by its file name.
#pragma once

#include "../../search/ui/pane_test_corpora.h"
#include "../../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/sqlite_db.h"

#include <QDir>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace lexmera {
namespace file_test {

struct CorpusTexts
{
    QMap<QString, QByteArray> texts; // file name -> content
    bool tagged = false;             // word_TAG_headword items
    bool fullText = true;            // docs_fulltext and doc_token_offsets
};

inline QString buildCorpus(const QString &dir, const QString &name, const CorpusTexts &corpus)
{
    CorpusCreatorParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.info = CorpusInfoRecord{
        {"full_name", name},
        {"short_name", name},
        {"encoding", "utf_8_sig"},
        {"token_definition", corpus.tagged ? "\\s+" : "[\\p{L}\\p{N}]+"},
        {"ignore_header", "False"},
        {"ignore_items", "False"},
        {"number_replace", "False"},
        {"format", "raw_files"},
        {"indexer_type", corpus.tagged ? "type_pos_headword" : "type"},
        {"indexer", corpus.tagged ? "simple_word_pos_headword_indexer" : "simple_word_indexer"},
        {"supports_full_regex", corpus.fullText ? 1 : 0},
        {"available_in_repo", false}};
    for (auto it = corpus.texts.begin(); it != corpus.texts.end(); ++it)
        p.corpus_files << writeTestFile(dir + "/" + name + "/texts/" + it.key(), it.value());
    p.tokenizerThreads = 1;
    QStringList warnings;
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };
    callbacks.warningScroll = [&](const QString &m, const QString &r) { warnings << m + r; };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    EXPECT_TRUE(built.ok() && !built->noFiles) << warnings.join('\n').toStdString();
    return QDir(dir).filePath(name + ".db");
}

// The doc_id of the document built from FILE_NAME; -1 when there is none.
inline qint64 docIdOf(const QString &corpusPath, const QString &fileName)
{
    auto db = SqliteDb::open(corpusPath, SqliteDb::Mode::ReadOnly);
    if (!db)
        return -1;
    auto id = db->scalar("SELECT doc_id FROM docs WHERE doc_file_name LIKE ?",
                         {QStringLiteral("%") + fileName});
    return id.ok() && !id->isNull() ? id->toLongLong() : -1;
}

// Runs SQL on the corpus at PATH (to damage a copy for a failure test).
inline void execOn(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path);
    ASSERT_TRUE(db.ok());
    const Status s = db->exec(sql);
    ASSERT_TRUE(s.ok()) << s.error().text().toStdString();
}

} // namespace file_test
} // namespace lexmera
