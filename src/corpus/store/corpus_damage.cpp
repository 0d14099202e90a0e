// The record of corpus files found damaged; see corpus_damage.h.
#include "corpus/store/corpus_damage.h"

#include "base/file_write.h"

#include "base/get_base_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <algorithm>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace lexmera {

namespace {

// One file as it was when it was found damaged. Any change of its identity
// (another file renamed into its place, a copy written over it, a restore)
// means that the file there now is not the one that was found damaged.
struct FileIdentity
{
    QString path; // canonical where the file exists, else absolute
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity &o) const
    {
        return path == o.path && size == o.size && modifiedNs == o.modifiedNs &&
               device == o.device && inode == o.inode;
    }
};

QString keyOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The identity of the regular file at PATH; none when there is no such file.
std::optional<FileIdentity> identityOf(const QString &path)
{
    FileIdentity id;
#ifndef Q_OS_WIN
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    id.size = qint64(st.st_size);
#ifdef Q_OS_MACOS
    id.modifiedNs = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    id.size = info.size();
    id.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    id.path = keyOf(path);
    return id;
}

// The record file's own state when it was last read, so that it is read
// again only when another process (or this one) has written it since.
struct RecordStamp
{
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const RecordStamp &o) const
    {
        return exists == o.exists && size == o.size && modifiedMs == o.modifiedMs;
    }
};

RecordStamp stampOf(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    if (!info.isFile())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// A file as it was found damaged, and what did it.
struct Damage
{
    FileIdentity id;
    CorpusDamageCause cause = CorpusDamageCause::LeftoverJournal;
};

// The cause that says more: a known one over Unknown.
CorpusDamageCause strongerCause(CorpusDamageCause a, CorpusDamageCause b)
{
    return a == CorpusDamageCause::Unknown ? b : a;
}

// 64-bit numbers are kept as decimal texts: a JSON number holds 53 bits. An
// entry without a cause is one of a leftover journal.
QJsonObject toJson(const Damage &damage)
{
    QJsonObject o{{QStringLiteral("path"), damage.id.path},
                  {QStringLiteral("size"), QString::number(damage.id.size)},
                  {QStringLiteral("modified_ns"), QString::number(damage.id.modifiedNs)},
                  {QStringLiteral("device"), QString::number(damage.id.device)},
                  {QStringLiteral("inode"), QString::number(damage.id.inode)}};
    if (damage.cause == CorpusDamageCause::Unknown)
        o.insert(QStringLiteral("cause"), QStringLiteral("unknown"));
    return o;
}

std::optional<Damage> fromJson(const QJsonObject &o)
{
    Damage damage;
    FileIdentity &id = damage.id;
    bool ok[4] = {};
    id.path = o.value(QStringLiteral("path")).toString();
    id.size = o.value(QStringLiteral("size")).toString().toLongLong(&ok[0]);
    id.modifiedNs = o.value(QStringLiteral("modified_ns")).toString().toLongLong(&ok[1]);
    id.device = o.value(QStringLiteral("device")).toString().toULongLong(&ok[2]);
    id.inode = o.value(QStringLiteral("inode")).toString().toULongLong(&ok[3]);
    if (id.path.isEmpty() || !ok[0] || !ok[1] || !ok[2] || !ok[3])
        return std::nullopt;
    if (o.value(QStringLiteral("cause")).toString() == QLatin1String("unknown"))
        damage.cause = CorpusDamageCause::Unknown;
    return damage;
}

// The entries of the record file at PATH; a missing or unreadable file has
// none (the knowledge is then only what this process found).
QVector<Damage> readRecord(const QString &recordPath)
{
    QVector<Damage> out;
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray damaged =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("damaged")).toArray();
    for (const QJsonValue &value : damaged) {
        if (const auto damage = fromJson(value.toObject()))
            out.push_back(*damage);
    }
    return out;
}

// The cause recorded in ENTRIES for the file ID, the stronger one when it is
// there twice; none when it is not there.
std::optional<CorpusDamageCause> causeIn(const QVector<Damage> &entries, const FileIdentity &id)
{
    std::optional<CorpusDamageCause> cause;
    for (const Damage &entry : entries) {
        if (entry.id == id)
            cause = cause ? strongerCause(*cause, entry.cause) : entry.cause;
    }
    return cause;
}

class DamageRecord
{
public:
    std::optional<CorpusDamageCause> causeOf(const FileIdentity &id)
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        return causeIn(m_fromFile + m_found, id);
    }

    void add(const FileIdentity &id, CorpusDamageCause cause)
    {
        QMutexLocker lock(&m_mutex);
        refresh();
        // A read that meets known damage again adds nothing.
        const auto known = causeIn(m_fromFile + m_found, id);
        if (known && strongerCause(*known, cause) == *known)
            return;
        bool found = false;
        for (Damage &entry : m_found) {
            if (entry.id == id) {
                entry.cause = strongerCause(entry.cause, cause);
                found = true;
            }
        }
        if (!found)
            m_found.push_back({id, cause});
        const QString recordPath = this->recordPath();
        if (recordPath.isEmpty())
            return;
        // Entries whose file has changed or gone are of no use any more.
        QVector<Damage> kept;
        for (const Damage &entry : readRecord(recordPath) + m_found) {
            const auto now = identityOf(entry.id.path);
            if (!now || !(*now == entry.id))
                continue;
            auto same = std::find_if(kept.begin(), kept.end(),
                                     [&](const Damage &k) { return k.id == entry.id; });
            if (same == kept.end())
                kept.push_back(entry);
            else
                same->cause = strongerCause(same->cause, entry.cause);
        }
        QJsonArray damaged;
        for (const Damage &entry : kept)
            damaged.append(toJson(entry));
        // A write that fails keeps the record as it was: an emptied record
        // would forget every damaged corpus.
        writeFileAtomically(
            recordPath, QJsonDocument(QJsonObject{{QStringLiteral("damaged"), damaged}}).toJson());
        m_stamp = kNeverRead;
    }

private:
    // The record file; empty when the per-user folder cannot be had.
    QString recordPath()
    {
        if (!m_recordPathKnown) {
            m_recordPath = corpusDamageRecordPath();
            m_recordPathKnown = true;
        }
        return m_recordPath;
    }

    void refresh()
    {
        const QString path = recordPath();
        if (path.isEmpty())
            return;
        const RecordStamp now = stampOf(path);
        if (now == m_stamp)
            return;
        m_fromFile = now.exists ? readRecord(path) : QVector<Damage>();
        m_stamp = now;
    }

    QMutex m_mutex;
    bool m_recordPathKnown = false;
    QString m_recordPath;
    // Unlike any real stamp, so that the next question reads the file.
    static constexpr RecordStamp kNeverRead{false, -2, 0};
    RecordStamp m_stamp = kNeverRead;
    QVector<Damage> m_fromFile; // read from the record file
    QVector<Damage> m_found;    // found by this process
};

DamageRecord &damageRecord()
{
    static DamageRecord record;
    return record;
}

// How both sentences of a damaged corpus begin and end; the path and the
// cause lie between.
const QLatin1String kDamageStart("The corpus database");
const QLatin1String kDamageAdvice("Restore the corpus from a copy or build it again.");

} // namespace

QString leftoverJournalDamageMessage(const QString &path)
{
    return QStringLiteral(
               "%3 \"%1\" is damaged: the journal of an unfinished write that was left beside "
               "it (\"%2-journal\") did not belong to it, and playing that journal back "
               "damaged the file. %4")
        .arg(path, QFileInfo(path).fileName(), kDamageStart, kDamageAdvice);
}

QString damagedCorpusMessage(const QString &path)
{
    const QString named = path.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(path);
    return QStringLiteral("%2%1 is damaged. %3").arg(named, kDamageStart, kDamageAdvice);
}

bool isCorpusDamageMessage(const QString &text)
{
    const int start = text.indexOf(kDamageStart);
    if (start < 0)
        return false;
    const int damaged = text.indexOf(QLatin1String(" is damaged"), start + kDamageStart.size());
    return damaged >= 0 && text.indexOf(kDamageAdvice, damaged) >= 0;
}

QString recordedCorpusDamage(const QString &path)
{
    const auto id = identityOf(path);
    const auto cause = id ? damageRecord().causeOf(*id) : std::nullopt;
    if (!cause)
        return QString();
    return *cause == CorpusDamageCause::LeftoverJournal ? leftoverJournalDamageMessage(path)
                                                        : damagedCorpusMessage(path);
}

void recordCorpusDamage(const QString &path, CorpusDamageCause cause)
{
    if (const auto id = identityOf(path))
        damageRecord().add(*id, cause);
}

QString corpusDamageRecordPath()
{
    const Result<QString> path =
        GetBaseNames().get_application_support_path(QStringLiteral("cache/damaged_corpora.json"));
    return path ? *path : QString();
}

} // namespace lexmera
