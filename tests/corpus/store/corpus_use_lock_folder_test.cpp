// The folder of the holds on corpus files, shared by every program of the
// user whatever its environment: made for the user alone when missing, and
// never used when what lies at its place is not the user's own folder (a
// link, another user's folder, one that others may enter): the holds then
// count in the program only, and nothing of them reaches that place.
#include "corpus/store/corpus_use_lock.h"

#include "../../test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace lexmera {
namespace {

// For the life of the object the holds' folder is made below ROOT in place of
// /tmp (the test programs' own root, see test_environment.h).
class HoldsRoot
{
public:
    explicit HoldsRoot(const QString &root) : m_saved(qgetenv(kVariable))
    {
        qputenv(kVariable, QFile::encodeName(root));
    }
    ~HoldsRoot() { qputenv(kVariable, m_saved); }
    HoldsRoot(const HoldsRoot &) = delete;
    HoldsRoot &operator=(const HoldsRoot &) = delete;

private:
    static constexpr char kVariable[] = "LEXMERA_TEST_CORPUS_USE_ROOT";
    QByteArray m_saved;
};

QString holdsFolderIn(const QString &root)
{
    return root + QStringLiteral("/lexmera-corpus-use-%1").arg(uint(::geteuid()));
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

TEST(CorpusUseLockFolder, MadeForTheUserAloneWhenMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpus = writeTestFile(dir.filePath("c.db"), "corpus");
    const QString root = dir.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root));
    const HoldsRoot holdsRoot(root);
    const QString folder = holdsFolderIn(root);

    CorpusUseHold hold = CorpusUseHold::take(corpus, CorpusUseKind::Role);
    ASSERT_TRUE(hold.isHeld());
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 07777, 0700u);
    const QStringList files = entriesOf(folder);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files.first().endsWith(".role")) << files.first().toStdString();
    EXPECT_EQ(modeOf(folder + '/' + files.first()) & 07777, 0600u);
    hold.release();
    EXPECT_EQ(entriesOf(folder), QStringList()) << "the last holder removes its lock file";
}

TEST(CorpusUseLockFolder, APlaceThatIsNotTheUsersOwnFolderIsNeverUsed)
{
    const struct
    {
        const char *name;
        // Makes what lies at the holds' folder PATH; OTHER is a folder
        // outside it. False when this system cannot make it.
        std::function<bool(const QString &path, const QString &other)> make;
        bool needsRoot;
    } cases[] = {
        {"a link to another folder",
         [](const QString &path, const QString &other) {
             return QFile::link(other, path) &&
                    QFile::setPermissions(other,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         false},
        {"a folder that others may read and enter",
         [](const QString &path, const QString &) {
             return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
         },
         false},
        {"a folder that its group may write",
         [](const QString &path, const QString &) {
             return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0770) == 0;
         },
         false},
        {"another user's folder",
         [](const QString &path, const QString &) {
             return QDir().mkpath(path) &&
                    ::chmod(QFile::encodeName(path).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can give a folder to another user\n", c.name);
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString corpus = writeTestFile(dir.filePath("c.db"), "corpus");
        const QString root = dir.filePath("root");
        const QString other = dir.filePath("other");
        ASSERT_TRUE(QDir().mkpath(root) && QDir().mkpath(other));
        const HoldsRoot holdsRoot(root);
        const QString folder = holdsFolderIn(root);
        ASSERT_TRUE(c.make(folder, other));
        const mode_t before = modeOf(folder);

        for (const CorpusUseKind kind : {CorpusUseKind::Role, CorpusUseKind::Work}) {
            CorpusUseHold hold = CorpusUseHold::take(corpus, kind);
            EXPECT_TRUE(hold.isHeld()) << "the hold counts in this program";
            EXPECT_EQ(entriesOf(folder), QStringList());
            EXPECT_EQ(entriesOf(other), QStringList());
        }
        const auto replacement =
            CorpusReplacementLock::acquire(corpus, writeTestFile(dir.filePath("new.db")), 1);
        EXPECT_TRUE(replacement.ok());
        EXPECT_EQ(entriesOf(folder), QStringList());
        EXPECT_EQ(entriesOf(other), QStringList());
        EXPECT_EQ(modeOf(folder), before) << "left as it was";
    }
}

} // namespace
} // namespace lexmera
