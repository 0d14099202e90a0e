// Corpora for the KWIC tab tests, built by the real creator from a few lines
// of text (file name -> content), optionally with a metadata file and the
// full text that Full Regex needs. Also small waits on a tab's runs.
#pragma once

#include "../../../test_files.h"
#include "corpus/corpus_creator.h"
#include "tools/kwic/ui/kwic.h"

#include <QDir>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace kwic_ui_test {

struct CorpusSpec
{
    QMap<QString, QByteArray> texts; // file name -> content
    QByteArray metadataCsv;          // empty: none
    bool fullText = false;
};

inline QString buildCorpus(const QString &dir, const QString &name, const CorpusSpec &spec)
{
    CorpusCreatorParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.info = CorpusInfoRecord{{"full_name", name},
                              {"short_name", name},
                              {"encoding", "utf_8_sig"},
                              {"token_definition", "[\\p{L}\\p{N}&]+"},
                              {"ignore_header", "False"},
                              {"ignore_items", "False"},
                              {"number_replace", "False"},
                              {"format", "raw_files"},
                              {"indexer_type", "type"},
                              {"indexer", "simple_word_indexer"},
                              {"supports_full_regex", spec.fullText ? 1 : 0},
                              {"available_in_repo", false}};
    for (auto it = spec.texts.begin(); it != spec.texts.end(); ++it)
        p.corpus_files << writeTestFile(dir + "/" + name + "/texts/" + it.key(), it.value());
    if (!spec.metadataCsv.isEmpty())
        p.metadata_files << writeTestFile(dir + "/" + name + "/meta.csv", spec.metadataCsv);
    p.tokenizerThreads = 1;
    QStringList warnings;
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };
    callbacks.warningScroll = [&](const QString &m, const QString &r) { warnings << m + r; };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    EXPECT_TRUE(built.ok() && !built->noFiles) << warnings.join('\n').toStdString();
    return QDir(dir).filePath(name + ".db");
}

// Waits until the tab has no run or AI request going and has handled the
// end of its last one.
inline bool waitForIdle(Kwic &tab, int ms = 20000)
{
    return QTest::qWaitFor(
        [&] {
            return !tab.isSearchRunning() && !tab.isAiRunning() && tab.startButton()->isEnabled();
        },
        ms);
}

} // namespace kwic_ui_test
} // namespace lexmera
