// The KWIC tab's read of a corpus picked as the target in the real main
// window while other programs write to it: beside writers that commit all the
// time, every pick reaches the KWIC tab (its list types, the media of its
// hits and "Full Regex"), and so does the tab's own read of the corpus, which
// waits for the writer's lock as the main window's read does.
#include "../corpus/commit_loop_writer.h"
#include "../tools/kwic/ui/kwic_media_fixtures.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "widgets/warning_queue.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace lexmera;

namespace {

// What the KWIC tab lacks of the media corpus CORPUS (kwic_media_fixtures.h:
// media with an image, full text stored); empty when it read it whole.
std::string missedRead(Kwic &kwic, const QString &corpus)
{
    QStringList missed;
    if (kwic.corpus_path != corpus)
        missed << "the path " + kwic.corpus_path;
    if (kwic.media_support != "iav" || !kwic.media_enabled || !kwic.iav_supports_images)
        missed << "the media (\"" + kwic.media_support + "\")";
    if (kwic_settings::Preferences().toStringList("comboBoxListTypes").isEmpty())
        missed << "the list types";
    const QCheckBox *fullRegex = kwic.kwicController()->checkBoxFullRegex;
    if (!fullRegex->isEnabled())
        missed << "Full Regex (" + fullRegex->toolTip() + ")";
    return missed.join(", ").toStdString();
}

QStringList kwicWarnings(const QSignalSpy &shown, Kwic &kwic)
{
    QStringList all;
    for (const QList<QVariant> &warning : shown)
        all << warning.at(0).toString();
    return all + kwic.warningQueue()->pending();
}

} // namespace

// Twenty picks between two media corpora, each written by its own program
// that holds the corpus's lock 15 ms at a time with 5 ms free between.
TEST(KwicPickBesideWriterEndToEnd, EveryPickReachesTheKwicTab)
{
    const TabSettingsReset settings(kwic_settings::module());
    QTemporaryDir dir;
    const QString first = kwic_media_test::buildMediaCorpus(dir.filePath("corpora"), "first");
    const QString second = kwic_media_test::buildMediaCorpus(dir.filePath("corpora"), "second");
    std::unique_ptr<MainWindow> window(openMainWindow(dir, first));
    ASSERT_NE(window, nullptr);
    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    ASSERT_EQ(missedRead(*kwic, first), "");
    QSignalSpy shown(kwic->warningQueue(), &WarningQueue::warningShown);

    CommitLoopWriter writeFirst(first, 15, 5);
    CommitLoopWriter writeSecond(second, 15, 5);
    ASSERT_TRUE(writeFirst.start());
    ASSERT_TRUE(writeSecond.start());
    for (int pick = 0; pick < 20; ++pick) {
        SCOPED_TRACE(pick);
        const QString corpus = pick % 2 == 0 ? second : first;
        window->update_corpus_roles("tar", corpus, QString());
        ASSERT_EQ(window->tar_corpus_path, corpus) << "the main window's read waits";
        EXPECT_EQ(missedRead(*kwic, corpus), "");
    }
    ASSERT_TRUE(writeFirst.stop());
    ASSERT_TRUE(writeSecond.stop());
    EXPECT_GT(writeFirst.committed(), 1);
    EXPECT_GT(writeSecond.committed(), 1);
    QTest::qWait(50); // a warning opens a turn of the event loop later
    EXPECT_EQ(kwicWarnings(shown, *kwic).join('\n').toStdString(), "");
}

// The tab's read of its target as the main window asks for it at a pick,
// here beside the writer without the main window's own read of the pick: it
// waits for the writer's lock itself, each time.
TEST(KwicPickBesideWriterEndToEnd, TheTabsOwnReadWaitsForTheWriter)
{
    const TabSettingsReset settings(kwic_settings::module());
    QTemporaryDir dir;
    const QString corpus = kwic_media_test::buildMediaCorpus(dir.filePath("corpora"), "talks");
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);

    CommitLoopWriter writer(corpus, 15, 5);
    ASSERT_TRUE(writer.start());
    for (int read = 0; read < 20; ++read) {
        // Each read at another point of the writer's period (one right after
        // a read that waited would fall into the same free moment).
        QTest::qSleep(7);
        kwic->set_format_and_list_types();
        EXPECT_EQ(missedRead(*kwic, corpus), "") << read;
    }
    ASSERT_TRUE(writer.stop());
    EXPECT_GT(writer.committed(), 1);
}
