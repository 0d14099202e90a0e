// Temporary build file beside the corpus file. The name is claimed with an
// exclusive create, so two builds into one folder never share a file; the
// final step is one rename (MoveFileEx on Windows, which rename() cannot do
// over an existing file there).
#include "corpus/corpus_creator_temp_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lexmera {

namespace {

const char *const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

void removeJournals(const QString &path)
{
    for (const char *suffix : kJournalSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

Result<TemporaryCorpusFile> TemporaryCorpusFile::createBeside(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString stem =
        info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    QString lastError;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral(".%1.building-%2.db")
                .arg(stem)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return TemporaryCorpusFile(path);
        }
        lastError = file.errorString();
        if (file.exists())
            continue; // taken by another build: try another name
        break;
    }
    return makeError(lastError.isEmpty()
                         ? QStringLiteral("no free temporary name in %1").arg(folder)
                         : QStringLiteral("%1: %2").arg(lastError, folder));
}

TemporaryCorpusFile::~TemporaryCorpusFile()
{
    discard();
}

TemporaryCorpusFile::TemporaryCorpusFile(TemporaryCorpusFile &&other) noexcept
    : m_path(std::move(other.m_path))
{
    other.m_path.clear();
}

TemporaryCorpusFile &TemporaryCorpusFile::operator=(TemporaryCorpusFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

void TemporaryCorpusFile::discard()
{
    if (m_path.isEmpty())
        return;
    removeJournals(m_path);
    QFile::remove(m_path);
    m_path.clear();
}

Status TemporaryCorpusFile::moveTo(const QString &target)
{
    removeJournals(m_path);
#ifdef Q_OS_WIN
    const bool ok =
        MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_path).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    const QString reason = ok ? QString() : QStringLiteral("system error %1").arg(GetLastError());
#else
    const bool ok = std::rename(QFile::encodeName(m_path).constData(),
                                QFile::encodeName(target).constData()) == 0;
    const QString reason = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
#endif
    if (!ok)
        return makeError(QStringLiteral("The corpus file could not be replaced: %1").arg(target),
                         reason);
    m_path.clear();
    removeJournals(target);
    return Status::success();
}

} // namespace lexmera
