// A corpus that another process keeps busy, as the user meets it in each
// search tab of the real main window: the process holds the corpus, lets it
// go for a moment and holds it again until the run has ended. The run's
// first wait gets its lock, a later one gives up, and the run ends with one
// box that names the tool the user started (not the worker it ran inside)
// and the corpus it could not have, and states all it waited: no less than
// the waits the test and the other process can prove, and no more than the
// time the run took.
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "../tools/word/word_test_corpora.h"
#include "saved_results.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "corpus/store/connection.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/common/search_tool_widget.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/kwic/engine/kwic_params.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/word/engine/wordlist_settings.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace lexmera;

namespace {

// The first hold (ms), counted from when the run is seen waiting; the
// second lasts until the run has ended.
constexpr int kFirstHoldMs = 1500;

struct BusyCase
{
    const char *tab;    // the tab the user starts
    const char *term;   // its search term
    bool bigCorpus;     // on the larger corpus
    const char *before; // the term of a run before, without the lock held; none: null
    const char *letGo;  // how the other process lets go (corpus_lock_holder.h)
    const char *says;   // what the box says failed
};

// Where each run meets the corpus held again, once its first wait has got
// its lock: Collocate, N-Gram, Word and Keyword at a commit, which waits for
// the other process's read transaction ("r", free of any race between the
// two, however slow the machine): Collocate's in its own statements, before
// the word list it runs inside, N-Gram's in the cache build it runs inside,
// Keyword's in the word list it runs inside; KWIC in its reading of the
// hits, which it spreads over connections of its own (its first search has
// made the search indexes), long enough on the larger corpus for the other
// process to take the lock back; on a machine fast enough to have read
// them all by then, in the store of the hits after it, where the box first
// says that they could not be stored.
const BusyCase kCases[] = {
    {"Collocate", "cat", false, nullptr, "r", "Collocates could not build the collocate list"},
    {"N-Gram", "", false, nullptr, "r", "N-Gram could not build the n-gram list"},
    {"Word", "the", false, nullptr, "r", "Word List could not build the word list"},
    {"Keyword", "", false, nullptr, "r", "Keyword List could not build the keyword list"},
    {"KWIC", "cat", true, "cat", "60", "KWIC could not complete this task"},
};

// Starts C's tab on TAR while another process holds TAR, lets it go and
// holds it again, and checks its box.
void checkBusyRun(MainWindow &window, const QString &tar, const BusyCase &c)
{
    auto *tab = showToolTab<SearchToolWidget>(window, c.tab);
    ASSERT_NE(tab, nullptr);
    if (c.before) {
        tab->searchBox()->setEditText(c.before);
        tab->startButton()->click();
        ASSERT_TRUE(waitForIdle(*tab));
    }
    tab->searchBox()->setEditText(c.term);

    UserAnswers answers;
    CorpusLockHolder holder(tar, CorpusLockHolder::Writer,
                            QStringLiteral("g%1,%2,end").arg(kFirstHoldMs).arg(c.letGo));
    ASSERT_TRUE(holder.start());
    const quint64 waitsBefore = busyWaitsBegun();
    const double clicked = monotonicSeconds();
    tab->startButton()->click();
    // The first hold goes on from when the run is seen waiting (the
    // process's count of waits: nothing else of the window uses the corpus
    // meanwhile), however late the run meets the lock.
    double waiting = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (busyWaitsBegun() != waitsBefore && waiting == 0)
                waiting = monotonicSeconds();
            return waiting > 0 || !tab->isSearchRunning();
        },
        60000));
    ASSERT_GT(waiting, 0) << "the run never waited for the lock";
    ASSERT_TRUE(holder.go());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isSearchRunning(); }, 60000));
    const double took = monotonicSeconds() - clicked;
    ASSERT_TRUE(waitForIdle(*tab));
    // Every box of the run has been shown and answered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !answers.seen.isEmpty() && !QApplication::activeModalWidget() &&
                   tab->warningQueue()->pending().isEmpty() && !tab->warningQueue()->currentBox();
        },
        10000))
        << "boxes: " << answers.seen.join("\n").toStdString() << "; the run took " << took << " s";
    // All the other process said, once it has ended.
    ASSERT_TRUE(holder.release());
    const QByteArray said = QByteArray(holder.output()).replace('\n', ' ');
    const QVector<double> released = holder.times("released");
    const QVector<double> taken = holder.times("taken");
    ASSERT_FALSE(released.isEmpty()) << said.constData();
    ASSERT_TRUE(said.contains("held")) << "the lock was not taken back: " << said.constData();

    // One box, in the words of the tab's own tool.
    ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    QString box = answers.seen[0];
    const QString notStored =
        QStringLiteral("Warning: ") + QString::fromUtf8(kKwicHitsNotStored) + "\n\n";
    if (QLatin1String(c.tab) == QLatin1String("KWIC") && box.startsWith(notStored))
        box = QStringLiteral("Warning: ") + box.mid(notStored.size());
    const QString prefix =
        QStringLiteral("Warning: %1 because the corpus database is busy.\n\nAnother tool is "
                       "currently writing to this corpus. SQLite waited for up to ")
            .arg(c.says);
    ASSERT_TRUE(box.startsWith(prefix)) << box.toStdString();
    // The busy file is named, also where the run read two corpora (Keyword).
    EXPECT_TRUE(box.endsWith(QStringLiteral("\n\nThe busy corpus database is \"%1\".").arg(tar)))
        << box.toStdString();
    bool number = false;
    const double stated = box.mid(prefix.size()).section(' ', 0, 0).toDouble(&number);
    ASSERT_TRUE(number) << box.toStdString();

    // The figure has one decimal: 0.05 either way is its rounding. It is no
    // more than the whole run. It counts the wait that gave up, which waited
    // the busy timeout, and the first wait, from when the test saw it begin
    // to when the other process let go, if that wait got its lock: the other
    // process saw the run take the lock before any wait of the run (all
    // began after the click) could have given up. Until then the run used
    // one connection, so the two waits are apart.
    double proven = DEFAULT_DB_LOCK_TIMEOUT_SECONDS;
    if (!taken.isEmpty() && taken[0] < clicked + DEFAULT_DB_LOCK_TIMEOUT_SECONDS)
        proven += released[0] - waiting;
    const std::string times = "the run took " + std::to_string(took) + " s and waited at least " +
                              std::to_string(proven) + " s; the other process: " + said.constData();
    EXPECT_GE(stated + 0.05, proven) << times;
    EXPECT_LE(stated - 0.05, took) << times;
}

} // namespace

TEST(BusyCorpusEndToEnd, EveryTabTellsTheWaitOfItsWholeRunInItsOwnName)
{
    const TabSettingsReset settings(wordlist_settings::module(), collocate_settings::module(),
                                    ngram_settings::module(), keyword_settings::module());
    QTemporaryDir dir;
    word_test::TextCorpus tarTexts;
    tarTexts.texts = {{"story.txt", numberedText("the cat sat on mat%1 and the dog ran .\n", 400)}};
    const QString tar = word_test::buildTextCorpus(dir.filePath("corpora"), "target", tarTexts);
    word_test::TextCorpus refTexts;
    refTexts.texts = {{"walks.txt", QByteArray("the dog ran home . ").repeated(100) + "\n"}};
    const QString ref = word_test::buildTextCorpus(dir.filePath("corpora"), "reference", refTexts);
    // KWIC's reading of its hits takes a while only on a larger corpus.
    word_test::TextCorpus bigTexts;
    bigTexts.texts = {
        {"long.txt", numberedText("the cat sat on mat%1 and the dog ran .\n", 15000)}};
    const QString big = word_test::buildTextCorpus(dir.filePath("corpora"), "big", bigTexts);

    std::unique_ptr<MainWindow> window(openMainWindow(dir, tar, ref));
    ASSERT_NE(window, nullptr);

    for (const BusyCase &c : kCases) {
        SCOPED_TRACE(c.tab);
        if (c.bigCorpus)
            window->update_corpus_roles("tar", big, ref);
        checkBusyRun(*window, c.bigCorpus ? big : tar, c);
    }
}
