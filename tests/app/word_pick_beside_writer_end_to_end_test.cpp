// The tabs' reads of corpora picked as the target and the reference in the
// real main window while other programs write to them: beside writers that
// commit all the time, every pick reaches the Word and Keyword tabs (they
// read under the main window's read of the pick, which waits for the writer's
// lock, and no pick warns); a corpus that stays busy beyond the wait is
// worded as the main window words it at a pick, with all the tab waited; and
// a box that stops a pick (a pane that cannot list a corpus) leaves the
// corpus to other programs' writers while it is up.
#include "../corpus/commit_loop_writer.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/keyword/ui/keywordlist.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace lexmera;

namespace {

QString buildCorpus(const QTemporaryDir &dir, const QString &name)
{
    word_test::TextCorpus texts;
    texts.texts = {{"story.txt", numberedText("the cat sat on mat%1 .\n", 50)}};
    return word_test::buildTextCorpus(dir.filePath("corpora"), name, texts);
}

// The warnings that TAB has shown or still has to show.
QStringList tabWarnings(const QSignalSpy &shown, const SearchToolWidget &tab)
{
    QStringList all;
    for (const QList<QVariant> &warning : shown)
        all << warning.at(0).toString();
    return all + tab.warningQueue()->pending();
}

} // namespace

// Forty picks between two corpora, each written by its own program that holds
// the corpus's lock 15 ms at a time with 5 ms free between: a read that does
// not wait meets a hold at about one pick in four, while a read that waits
// gets in within a few tries. The Word tab reads each target, the Keyword
// tab each target and reference. The main window's read of each corpus stays
// open while the tabs and panes read it, so a pick waits for each writer at
// most once (once the panes have listed both corpora: the first listing of a
// corpus writes the table of its metadata columns).
TEST(WordPickBesideWriterEndToEnd, EveryPickReachesTheWordAndKeywordTabs)
{
    const TabSettingsReset settings(wordlist_settings::module(), keyword_settings::module());
    QTemporaryDir dir;
    const QString first = buildCorpus(dir, "first");
    const QString second = buildCorpus(dir, "second");
    std::unique_ptr<MainWindow> window(openMainWindow(dir, first));
    ASSERT_NE(window, nullptr);
    auto *word = showToolTab<Wordlist>(*window, "Word");
    ASSERT_NE(word, nullptr);
    auto *keyword = qobject_cast<Keywordlist *>(window->tools.value("Keyword"));
    ASSERT_NE(keyword, nullptr);
    ASSERT_EQ(word->corpus_format.value_or(QString()), "raw_files");
    QSignalSpy shown(word->warningQueue(), &WarningQueue::warningShown);
    QSignalSpy keywordShown(keyword->warningQueue(), &WarningQueue::warningShown);

    CommitLoopWriter writeFirst(first, 15, 5);
    CommitLoopWriter writeSecond(second, 15, 5);
    ASSERT_TRUE(writeFirst.start());
    ASSERT_TRUE(writeSecond.start());
    for (int pick = 0; pick < 40; ++pick) {
        SCOPED_TRACE(pick);
        const QString corpus = pick % 2 == 0 ? second : first;
        const QString reference = pick % 2 == 0 ? first : second;
        const quint64 waitsBefore = busyWaitsBegun();
        window->update_corpus_roles("tar_ref", corpus, reference);
        if (pick > 0) {
            EXPECT_LE(busyWaitsBegun() - waitsBefore, 2u);
        }
        ASSERT_EQ(window->tar_corpus_path, corpus) << "the main window's read waits";
        ASSERT_EQ(window->ref_corpus_path, reference);
        EXPECT_EQ(word->corpus_path, corpus);
        EXPECT_EQ(word->corpus_format.value_or("none").toStdString(), "raw_files")
            << tabWarnings(shown, *word).join('\n').toStdString();
        EXPECT_EQ(keyword->tar_corpus_format.toStdString() + " " +
                      keyword->ref_corpus_format.toStdString(),
                  "raw_files raw_files")
            << tabWarnings(keywordShown, *keyword).join('\n').toStdString();
    }
    ASSERT_TRUE(writeFirst.stop());
    ASSERT_TRUE(writeSecond.stop());
    EXPECT_GT(writeFirst.committed(), 1);
    EXPECT_GT(writeSecond.committed(), 1);
    QTest::qWait(50); // a warning opens a turn of the event loop later
    EXPECT_EQ(tabWarnings(shown, *word).join('\n').toStdString(), "");
    EXPECT_EQ(tabWarnings(keywordShown, *keyword).join('\n').toStdString(), "");
}

// Another program keeps the target corpus busy beyond the wait when the
// Word tab reads it at a pick: the tab waits and says so in the main window's
// words, with all it waited.
TEST(WordPickBesideWriterEndToEnd, ACorpusThatStaysBusyIsWordedAsAtThePick)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    const QString corpus = buildCorpus(dir, "busy");
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *word = showToolTab<Wordlist>(*window, "Word");
    ASSERT_NE(word, nullptr);
    QSignalSpy shown(word->warningQueue(), &WarningQueue::warningShown);

    // One transaction that holds the lock until the writer is stopped.
    CommitLoopWriter writer(corpus, 600000, 0);
    ASSERT_TRUE(writer.start());
    QElapsedTimer clock;
    clock.start();
    word->set_format_and_list_types();
    const double took = clock.elapsed() / 1000.0;
    ASSERT_TRUE(writer.stop());
    EXPECT_FALSE(word->corpus_format.has_value());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    const QString box = shown.at(0).at(0).toString();
    const QRegularExpression sentence(
        "^The selected target corpus \"busy\\.db\" could not be loaded\\.\nReason: The corpus "
        "database is busy\\. Another tool is currently writing to this corpus\\. SQLite waited "
        "for up to (\\d+\\.\\d) seconds before giving up\\. Please wait and try again\\.$");
    const QRegularExpressionMatch match = sentence.match(box);
    ASSERT_TRUE(match.hasMatch()) << box.toStdString();
    // One decimal: 0.05 either way is its rounding. The whole timeout was
    // waited, and no more than the read took.
    const double stated = match.captured(1).toDouble();
    EXPECT_GE(stated + 0.05, DEFAULT_DB_LOCK_TIMEOUT_SECONDS) << box.toStdString();
    EXPECT_LE(stated - 0.05, took) << box.toStdString();
}

// The target pane cannot list the documents of a corpus whose docs table is
// gone, and stops the pick with its warning box. Meanwhile another program
// begins to write to the corpus: the pick's read of it has ended. (The corpus
// has been listed before, while it was whole: a first listing writes the
// table of its metadata columns, which ends the read as any write does.)
TEST(WordPickBesideWriterEndToEnd, ABoxInThePickLeavesTheCorpusToOtherPrograms)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    const QString first = buildCorpus(dir, "first");
    const QString listless = buildCorpus(dir, "listless");
    std::unique_ptr<MainWindow> window(openMainWindow(dir, listless));
    ASSERT_NE(window, nullptr);
    window->update_corpus_roles("tar", first, QString());
    {
        auto db = SqliteDb::open(listless);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->exec("DROP TABLE docs").ok());
    }

    CommitLoopWriter writer(listless, 15, 5);
    QString box;
    ::testing::AssertionResult started = ::testing::AssertionFailure() << "no box";
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        poll.stop();
        box = shown->text();
        started = writer.start(); // once it holds its first transaction's lock
        shown->accept();
    });
    poll.start();
    window->update_corpus_roles("tar", listless, QString());
    poll.stop();
    EXPECT_TRUE(box.contains("no such table: docs")) << box.toStdString();
    ASSERT_TRUE(started);
    ASSERT_TRUE(writer.stop());
    EXPECT_GT(writer.committed(), 0);
}
