// A program for tests to kill in the middle of a file replacement (see
// killed_replacement.h). It runs one of the library's writing operations, as
// the program runs it, and prints "ended: " and its outcome when it ends; a
// test kills it with SIGKILL while the operation waits for a corpus that the
// test holds locked, which leaves the files a killed program leaves. With
// "hold" it holds a temporary file beside TARGET, prints "ready" and waits to
// be killed, as a running writer holds its file. With "role" or "work" it
// uses CORPUS as a running program does (as a main window's target corpus,
// or through an open connection that has read it), prints "ready" and ends
// when its standard input ends. With "download" it downloads URL into TARGET
// as a library row does; a test kills it while the server holds back the rest
// of the body. With "replace" it replaces TARGET by SOURCE as the program
// does, and keeps the replacement's locks just before the rename: it prints
// "ready", renames after MS milliseconds and prints "ended: " and the outcome.
// With "delete" it deletes CORPUS from the library whose roots are ROOT as
// the library's Delete does (the file, then its media folder); a test kills
// it once the file is gone. With "lock" it takes a shared record lock on the
// whole of FILE, as a program other than Lexmera may (a backup or a sync
// tool), prints "ready" and ends when its standard input ends.
//
//   lexmera_killed_replacement export LIBRARY_FOLDER ZIP
//   lexmera_killed_replacement save SOURCE TARGET
//   lexmera_killed_replacement hold TARGET
//   lexmera_killed_replacement role|work CORPUS
//   lexmera_killed_replacement download URL TARGET
//   lexmera_killed_replacement replace SOURCE TARGET MS
//   lexmera_killed_replacement delete ROOT CORPUS
//   lexmera_killed_replacement lock FILE
#include "corpus/create/corpus_creator_temp_file.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/sqlite_db.h"
#include "manager/atomic_file.h"
#include "manager/library_archive.h"
#include "manager/library_files.h"
#include "manager/url_downloader.h"

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

int ended(const lexmera::Error *error)
{
    std::printf("ended: %s\n", error ? error->text().toLocal8Bit().constData() : "ok");
    return 0;
}

// Qt's own warnings (such as one on a missing runtime folder) would come
// before "ready" or "ended: " on the output that the tests read.
void dropQtMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    using namespace lexmera;
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString first = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString second = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qInstallMessageHandler(dropQtMessages);
    if (mode == QLatin1String("export") && argc == 4) {
        const auto written = export_library_archive(first, second);
        return ended(written ? nullptr : &written.error());
    }
    if (mode == QLatin1String("save") && argc == 4) {
        const Status saved = saveCorpusCopy(first, second, nullptr);
        return ended(saved ? nullptr : &saved.error());
    }
    if (mode == QLatin1String("download") && argc == 4) {
        URLDownloader downloader(first, second);
        QString warning;
        QObject::connect(&downloader, &URLDownloader::warning_signal,
                         [&warning](const QString &text) { warning = text; });
        downloader.download_file();
        if (downloader.was_successful)
            return ended(nullptr);
        const Error failed = makeError(warning);
        return ended(&failed);
    }
    if (mode == QLatin1String("hold") && argc == 3) {
        auto held = TemporaryCorpusFile::createBeside(first);
        if (!held)
            return ended(&held.error());
        std::printf("ready %s\n", held->path().toLocal8Bit().constData());
        for (;;)
            ::pause();
    }
    if ((mode == QLatin1String("role") || mode == QLatin1String("work")) && argc == 3) {
        CorpusUseHold role;
        Result<SqliteDb> work = makeError(QString());
        if (mode == QLatin1String("role")) {
            role = CorpusUseHold::take(first, CorpusUseKind::Role);
        } else {
            work = SqliteDb::open(first, SqliteDb::Mode::ReadOnly);
            if (!work)
                return ended(&work.error());
            const Result<QVariant> read = work->scalar("SELECT count(*) FROM corpus_info");
            if (!read)
                return ended(&read.error());
        }
        std::printf("ready\n");
        char line[256];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        return 0;
    }
    if (mode == QLatin1String("replace") && argc == 5) {
        const long ms = std::strtol(argv[4], nullptr, 10);
        const Status replaced = replaceCorpusFile(first, second, [ms] {
            std::printf("ready\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
        return ended(replaced ? nullptr : &replaced.error());
    }
    if (mode == QLatin1String("delete") && argc == 4) {
        const RemoveOutcome removed = removeLibraryResource(second, {first});
        const Error failed = makeError(removed.refusal + removed.error);
        return ended(removed.ok ? nullptr : &failed);
    }
    if (mode == QLatin1String("lock") && argc == 3) {
        const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
        struct flock whole;
        std::memset(&whole, 0, sizeof whole);
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET; // from byte 0 to the end and beyond
        if (fd < 0 || ::fcntl(fd, F_SETLK, &whole) != 0) {
            const Error failed = makeError(QString::fromLocal8Bit(std::strerror(errno)));
            return ended(&failed);
        }
        std::printf("ready\n");
        char line[256];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        return 0;
    }
    std::printf("failed: usage: export LIBRARY ZIP | save SOURCE TARGET | hold TARGET | "
                "role|work CORPUS | download URL TARGET | replace SOURCE TARGET MS | "
                "delete ROOT CORPUS | lock FILE\n");
    return 2;
}
