// Holds on corpus files live on the files themselves: holding and replacing
// a corpus leaves nothing anywhere else, a hold of this program keeps a
// replacement out through the file, and where the file cannot be locked a
// hold still counts in this program while a replacement is refused in
// words.
#include "corpus/store/corpus_use_lock.h"

#include "../../test_files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace lexmera {
namespace {

// Locks of corpus files fail with ERROR for the life of the object.
class LockError
{
public:
    explicit LockError(int error) { setCorpusFileLockErrorForTesting(error); }
    ~LockError() { setCorpusFileLockErrorForTesting(0); }
    LockError(const LockError &) = delete;
    LockError &operator=(const LockError &) = delete;
};

TEST(CorpusUseLock, HoldsAndReplacementsLeaveNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpus = writeTestFile(dir.filePath("c.db"), "corpus");
    const QStringList before = everythingBelow(dir.path());
    {
        CorpusUseHold role = CorpusUseHold::take(corpus, CorpusUseKind::Role);
        CorpusUseHold work = CorpusUseHold::take(corpus, CorpusUseKind::Work);
        ASSERT_TRUE(role.isHeld() && work.isHeld());
        EXPECT_EQ(everythingBelow(dir.path()), before);
    }
    const QString next = writeTestFile(dir.filePath("next.db"), "next");
    {
        auto replacement = CorpusReplacementLock::acquire(corpus, next, 1);
        ASSERT_TRUE(replacement.ok()) << replacement.error().text().toStdString();
    }
    EXPECT_EQ(everythingBelow(dir.path()), before + QStringList{"next.db"});
}

TEST(CorpusUseLock, AHoldOfThisProgramKeepsAReplacementOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpus = writeTestFile(dir.filePath("c.db"), "corpus");
    const QString next = writeTestFile(dir.filePath("next.db"), "next");
    const struct
    {
        CorpusUseKind kind;
        const char *refusal;
    } cases[] = {
        {CorpusUseKind::Role, "The corpus \"c.db\" is the target or reference corpus and cannot "
                              "be replaced. Choose another corpus for that role first."},
        {CorpusUseKind::Work, "The corpus \"c.db\" is used by a running search and cannot be "
                              "replaced. Wait for the search to finish."},
    };
    for (const auto &c : cases) {
        CorpusUseHold hold = CorpusUseHold::take(corpus, c.kind);
        ASSERT_TRUE(hold.isHeld());
        auto refused = CorpusReplacementLock::acquire(corpus, next, 0.05);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, QString::fromUtf8(c.refusal));
        EXPECT_TRUE(isCorpusUseRefusal(refused.error()));
        hold.release();
        EXPECT_TRUE(CorpusReplacementLock::acquire(corpus, next, 0.05).ok())
            << "free once the hold has gone";
    }
}

// A hold that does not wait is refused at once while another thread of this
// program replaces the file, without counting a wait, and is had once the
// replacement has ended; a hold that waits counts its wait as it begins.
TEST(CorpusUseLock, AHoldThatDoesNotWaitIsRefusedWhileThisProgramReplacesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpus = writeTestFile(dir.filePath("c.db"), "corpus");
    const QString next = writeTestFile(dir.filePath("next.db"), "next");
    auto replacement = CorpusReplacementLock::acquire(corpus, next, 0.05);
    ASSERT_TRUE(replacement.ok());
    const quint64 waits = corpusUseWaitsBegun();
    QString refusal;
    bool held = true;
    std::thread reader([&] {
        const Result<CorpusUseHold> hold = CorpusUseHold::tryTake(corpus, CorpusUseKind::Work);
        held = hold.ok();
        refusal = held ? QString() : hold.error().message;
    });
    reader.join();
    EXPECT_FALSE(held);
    EXPECT_EQ(refusal, "The corpus database is busy. Lexmera is replacing this corpus.");
    EXPECT_EQ(corpusUseWaitsBegun(), waits);
    std::thread waiter([&] { CorpusUseHold::take(corpus, CorpusUseKind::Work); });
    const QDeadlineTimer bound(30000);
    while (corpusUseWaitsBegun() == waits && !bound.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(corpusUseWaitsBegun(), waits + 1);
    replacement = CorpusReplacementLock();
    waiter.join();
    const Result<CorpusUseHold> after = CorpusUseHold::tryTake(corpus, CorpusUseKind::Work);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after.value().isHeld());
}

TEST(CorpusUseLock, AFileThatCannotBeLockedIsHeldHereAndNotReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpus = writeTestFile(dir.filePath("c.db"), "corpus");
    const QString next = writeTestFile(dir.filePath("next.db"), "next");
    const LockError noLocks(ENOLCK);

    CorpusUseHold hold = CorpusUseHold::take(corpus, CorpusUseKind::Role);
    EXPECT_TRUE(hold.isHeld()) << "counted in this program";
    hold.release();

    auto refused = CorpusReplacementLock::acquire(corpus, next, 0.05);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "The corpus \"c.db\" cannot be replaced: its file cannot be locked, so whether "
              "another running Lexmera uses it cannot be told (" +
                  QString::fromLocal8Bit(std::strerror(ENOLCK)) + ").");
    EXPECT_TRUE(isCorpusUseRefusal(refused.error()));
    EXPECT_TRUE(CorpusReplacementLock::acquire(dir.filePath("missing.db"), next, 0.05).ok())
        << "no file, nothing to lock";
}

} // namespace
} // namespace lexmera
