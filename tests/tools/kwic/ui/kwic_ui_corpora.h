// Corpora for the KWIC tab tests, built by the real creator from a few lines
// of text (file name -> content), optionally with a metadata file; and the
// wait for the end of a tab's runs.
#pragma once

#include "../../../search/ui/pane_test_corpora.h"
#include "tools/kwic/ui/kwic.h"

#include <QPushButton>
#include <QTest>

namespace lexmera {
namespace kwic_ui_test {

struct CorpusTexts
{
    QMap<QString, QByteArray> texts; // file name -> content
    QByteArray metadataCsv;          // empty: none
};

inline QString buildCorpus(const QString &dir, const QString &name, const CorpusTexts &corpus)
{
    return buildTextCorpus(dir, name, corpus.texts, corpus.metadataCsv);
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
