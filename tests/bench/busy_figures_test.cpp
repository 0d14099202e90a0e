// lexmera-bench's n-gram and keyword runs on a corpus that another process
// keeps busy, as the figures are read from the benchmark program itself:
// each prints one busy message, in the name of the tool the tab names, and
// its figure states the waits of the whole run, no less than the waits the
// other process saw and no more than the program's whole time. The other
// process keeps a read transaction, so that each commit of the run waits for
// it where the other sees it waiting: the first (the n-gram cache build, the
// keyword run's word list of the target) gets its lock once the other lets
// go, and the next one waits until the run gives up.
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "../tools/word/word_test_corpora.h"

#include "corpus/store/connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

using namespace lexmera;

namespace {

// The other process's first read (ms), counted from when it sees the run
// waiting to commit; the second lasts until the run has ended.
constexpr int kFirstHoldMs = 1500;
// The bound of one benchmark run: a few seconds of waits and a small corpus.
constexpr int kRunBoundMs = 120000;
// How often a run is tried at most, when the other process could not make
// its second wait (see the test).
constexpr int kAttempts = 5;

struct BenchCase
{
    const char *command; // the subcommand
    bool reference;      // it takes the reference corpus after the target
    const char *letGo;   // how the other process lets go (corpus_lock_holder.h)
    const char *says;    // what the busy message says failed
};

// The n-gram run's second wait comes once the cache is built (its key row
// written last), in the search the tab runs after it; the keyword run's at
// its next commit after the target's word list.
const BenchCase kCases[] = {
    {"ngram", false, "tngram_2_info", "N-Gram could not build the n-gram list"},
    {"keyword", true, "c", "Keyword List could not build the keyword list"},
};

QString textCorpus(const QString &dir, const QString &name, const QByteArray &sentence, int times)
{
    word_test::TextCorpus corpus;
    corpus.texts = {{"text.txt", sentence.repeated(times) + "\n"}};
    return word_test::buildTextCorpus(dir, name, corpus);
}

// The child's environment: its per-user folders in DIR, so that it writes
// nowhere else.
QProcessEnvironment childEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString folder = dir.filePath(QStringLiteral("env/") + name);
        QDir().mkpath(folder);
        QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    return env;
}

// What one run of the benchmark under the other process gave.
struct BenchRun
{
    QString out;        // all the benchmark printed
    QByteArray said;    // all the other process said, on one line
    double started = 0; // when the benchmark was started (monotonicSeconds)
    double took = 0;    // the benchmark's whole time
    QVector<double> waiting, released, held;

    // The other process took its read back and saw a later commit of the
    // run wait for it, until the run gave up (it read to the end).
    bool secondWaitSeen() const
    {
        return !held.isEmpty() && !waiting.isEmpty() && waiting.last() > held.first();
    }
};

// Runs C's subcommand on a corpus of its own (no n-gram cache or word list of
// an earlier run), named after ATTEMPT, while the other process reads it.
void runOnce(const QTemporaryDir &dir, const QString &ref, const BenchCase &c, int attempt,
             BenchRun &run)
{
    const QString tar = textCorpus(dir.filePath("corpora"),
                                   QStringLiteral("target_%1_%2").arg(c.command).arg(attempt),
                                   "the cat sat on the mat and the dog ran . ", 400);
    QStringList args{c.command, tar};
    if (c.reference)
        args << ref;
    CorpusLockHolder holder(tar, CorpusLockHolder::Reader,
                            QStringLiteral("%1,%2,end").arg(kFirstHoldMs).arg(c.letGo));
    ASSERT_TRUE(holder.start());
    QProcess bench;
    bench.setProcessChannelMode(QProcess::MergedChannels);
    bench.setProcessEnvironment(childEnvironment(dir));
    run.started = monotonicSeconds();
    bench.start(QStringLiteral(LEXMERA_BENCH), args);
    const bool ended = bench.waitForFinished(kRunBoundMs);
    run.took = monotonicSeconds() - run.started;
    if (!ended)
        bench.kill();
    run.out = QString::fromLocal8Bit(bench.readAll());
    // All the other process said, once it has ended.
    ASSERT_TRUE(holder.release());
    run.said = QByteArray(holder.output()).replace('\n', ' ');
    run.waiting = holder.times("waiting");
    run.released = holder.times("released");
    run.held = holder.times("held");
    ASSERT_TRUE(ended) << "the benchmark did not end within its bound: " << run.out.toStdString();
}

} // namespace

TEST(BenchBusyFigures, NgramAndKeywordStateTheWaitsOfTheirWholeRunInTheToolsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ref =
        textCorpus(dir.filePath("corpora"), "reference", "the dog ran home . ", 100);

    for (const BenchCase &c : kCases) {
        SCOPED_TRACE(c.command);
        // The other process takes its read back the moment the run's commit
        // is through, and a run on a small corpus has its next commit soon:
        // on a loaded machine the run may get there first, and end without a
        // second wait. Such a run is tried again.
        BenchRun run;
        for (int attempt = 1; attempt <= kAttempts && !run.secondWaitSeen(); ++attempt) {
            run = BenchRun();
            runOnce(dir, ref, c, attempt, run);
            if (HasFatalFailure())
                return;
        }
        const QString &out = run.out;
        ASSERT_TRUE(run.secondWaitSeen())
            << "in " << kAttempts << " runs, the other process never made a second wait; the "
            << "last time it said: " << run.said.constData()
            << "; the benchmark: " << out.toStdString();

        // One busy message, in the name of the tool whose tab the run is.
        ASSERT_EQ(out.count(QStringLiteral("warning: ")), 1) << out.toStdString();
        const QString prefix =
            QStringLiteral("warning: %1 because the corpus database is busy.\n\nAnother tool is "
                           "currently writing to this corpus. SQLite waited for up to ")
                .arg(c.says);
        const int at = out.indexOf(prefix);
        ASSERT_GE(at, 0) << out.toStdString();
        bool number = false;
        const double stated = out.mid(at + prefix.size()).section(' ', 0, 0).toDouble(&number);
        ASSERT_TRUE(number) << out.toStdString();

        // The figure has one decimal: 0.05 either way is its rounding. It is
        // no more than the program's whole time. It counts the wait that gave
        // up, which waited the busy timeout, and the first wait, from when
        // the other process saw it (a commit takes the pending lock just
        // before it waits) to when that process let go, if the wait got its
        // lock: the run's transaction ended and the other read again before
        // any wait of the run (all began after the start) could have given
        // up. The run waits on one thread, so the two are apart.
        double proven = DEFAULT_DB_LOCK_TIMEOUT_SECONDS;
        if (run.held.first() < run.started + DEFAULT_DB_LOCK_TIMEOUT_SECONDS)
            proven += run.released.first() - run.waiting.first();
        const std::string times = "the program took " + std::to_string(run.took) +
                                  " s, its run waited at least " + std::to_string(proven) +
                                  " s; the other process: " + run.said.constData();
        EXPECT_GE(stated + 0.05, proven) << times;
        EXPECT_LE(stated - 0.05, run.took) << times;
    }
}
