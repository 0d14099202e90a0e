// lexmera-bench delete CORPUS [--files N[,N...]] [--runs R]: what a user
// waits for in a Delete of a corpus in the library, whose media folder holds
// N small files (a third each in images/, audio/ and video/). For each N, R
// times: a copy of CORPUS in a throw-away user library, its media folder
// written anew, then timed as the library's Delete runs them on the
// interface thread: the checks before the question (the corpus not held by
// any program, the media folder walked for what must stay and what it
// holds), and the removal (the corpus, its side files and its media folder,
// under the Delete's lock). Prints the median seconds of each phase and of
// both, and each per 1,000 media files.
#include "bench_figures.h"

#include "manager/library_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace lexmera::bench {

namespace {

const char *const kMediaKinds[] = {"images", "audio", "video"};

// Writes FILES small files below MEDIA, spread over its kinds of media;
// false when one cannot be written.
bool writeMediaFolder(const QString &media, int files)
{
    const QByteArray content(200, 'm');
    for (const char *kind : kMediaKinds) {
        if (!QDir().mkpath(QDir(media).filePath(QLatin1String(kind))))
            return false;
    }
    for (int i = 0; i < files; ++i) {
        QFile file(QStringLiteral("%1/%2/%3.bin").arg(media).arg(kMediaKinds[i % 3]).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

// What the library checks before it asks the user; false, with the reason
// printed, when it refuses.
bool checkBeforeQuestion(const QString &corpus)
{
    if (const Status free = checkCorpusNotHeld(corpus); !free) {
        std::fprintf(stderr, "refused: %s\n", free.error().message.toLocal8Bit().constData());
        return false;
    }
    if (const auto scope = inspectDeletion(corpus); !scope) {
        std::fprintf(stderr, "refused: %s\n", scope.error().message.toLocal8Bit().constData());
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void perPhase(const char *phase, const std::vector<double> &seconds, int files)
{
    const double m = median(seconds);
    std::printf("%s seconds: %.4f\n", phase, m);
    std::printf("%s seconds per 1,000 files: %.4f\n", phase, files > 0 ? m * 1000.0 / files : 0.0);
}

} // namespace

int runDelete(const QStringList &args)
{
    QStringList rest = args;
    const QStringList counts =
        takeBenchOption(rest, QStringLiteral("--files"), QStringLiteral("2000,20000"))
            .split(QLatin1Char(','));
    const int runs = takeBenchOption(rest, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    if (rest.size() != 1 || runs < 1) {
        std::fprintf(stderr, "usage: lexmera-bench delete CORPUS [--files N[,N...]] [--runs R]\n");
        return 2;
    }
    for (const QString &count : counts) {
        const int files = count.toInt();
        std::vector<double> check;
        std::vector<double> removal;
        std::vector<double> both;
        for (int run = 0; run < runs; ++run) {
            QTemporaryDir dir;
            const QString defaultLibrary = dir.filePath(QStringLiteral("corpora/default"));
            const QString userLibrary = dir.filePath(QStringLiteral("corpora/user"));
            QDir().mkpath(defaultLibrary);
            QDir().mkpath(userLibrary);
            const QString corpus = userLibrary + QStringLiteral("/story.db");
            if (!QFile::copy(rest[0], corpus) ||
                !writeMediaFolder(userLibrary + "/story_iav", files)) {
                std::fprintf(stderr, "the corpus and its media could not be written in %s\n",
                             dir.path().toLocal8Bit().constData());
                return 1;
            }
            const Stopwatch checking;
            if (!checkBeforeQuestion(corpus))
                return 1;
            check.push_back(checking.seconds());
            const Stopwatch removing;
            const RemoveOutcome outcome =
                removeLibraryResource(corpus, {defaultLibrary, userLibrary});
            removal.push_back(removing.seconds());
            both.push_back(check.back() + removal.back());
            if (!outcome.ok || QFileInfo::exists(corpus) ||
                QFileInfo::exists(userLibrary + "/story_iav")) {
                std::fprintf(stderr, "the removal failed: %s%s\n",
                             outcome.refusal.toLocal8Bit().constData(),
                             outcome.error.toLocal8Bit().constData());
                return 1;
            }
        }
        std::printf("media files: %d\n", files);
        std::printf("runs: %d\n", runs);
        perPhase("check before the question", check, files);
        perPhase("removal", removal, files);
        perPhase("delete (check and removal)", both, files);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace lexmera::bench
