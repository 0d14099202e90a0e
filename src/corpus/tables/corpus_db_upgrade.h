// In-place upgrade of an older corpus database (module corpus_db_upgrade):
// the inspection that tells an upgradable database from one that is not, and
// the upgrade, which first copies the file beside itself with SQLite's online
// backup and then changes it in one transaction (all or nothing). The main
// window inspects a corpus that fails the version test (corpus/store/version.h) and
// runs CorpusUpgradeWorker in a thread of its own; asking the user is its job.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lexmera {

// What the inspection found. status is "invalid", "newer", "compatible",
// "unrecognized" or "legacy"; only "legacy" is eligible.
struct CorpusUpgradeInspection
{
    QString status;
    bool eligible = false;
    QString corpus_format;    // "raw" or "word_list" when eligible, else empty
    QString previous_version; // the stored db_version trimmed, or "legacy (unversioned)"
    QString reason;           // a sentence for the user
};

struct CorpusUpgradeResult
{
    bool success = false;
    QString source_path;
    QString backup_path; // empty unless the finished backup file exists
    QString previous_version;
    QString new_version; // "2.0" on success
    QString warning;     // why the file could not be compacted, else empty
    QString error;       // the reason of a failure
};

// Reads the database at CORPUS_PATH (read-only, 1-second busy timeout) and
// classifies it. Never fails: every error becomes an "invalid" answer. Any
// thread.
CorpusUpgradeInspection inspect_corpus_for_upgrade(const QString &corpus_path);

struct CorpusUpgradeCallbacks
{
    std::function<void(int)> progress; // 0..100, or -1 while busy
    std::function<void(const QString &)> status;
};

// Upgrades an eligible database in place: checks free space (1.5 times the
// file), that the file passes quick_check and is unlocked, backs it up to
// "{stem}.pre_v2_backup_{n}{.ext}" beside it (written as ".tmp" first, under a
// name it claims by an exclusive create; a failure removes only that file of
// its own, never one another program made under that name), then in
// one BEGIN IMMEDIATE transaction adds the new columns (and `format` from the
// layout when it is missing or blank), numbers the lexical positions, builds
// and checks the indexes (with ANALYZE for a corpus built from texts) and sets
// db_version "2.0" and indexed "TRUE". After that commit the file is rewritten
// once (VACUUM) into incremental auto-vacuum, as new corpora are made, so that
// dropped results give their space back; when that cannot be done the upgrade
// still succeeds, the file keeps its old mode and `warning` says why. Without
// INSPECTION it inspects first. Never fails: a failure is a result with
// success false and its reason in `error`; the database is then exactly as
// before, and a finished backup stays and is named. Blocking: call it on a
// worker thread.
CorpusUpgradeResult upgrade_corpus_database(const QString &corpus_path,
                                            std::optional<CorpusUpgradeInspection> inspection = {},
                                            const CorpusUpgradeCallbacks &callbacks = {});

// Runs one upgrade in a thread of its own. Make it without parent, move it to
// a new QThread, connect the thread's started() to start() and signalFinished
// to the thread's quit. Signals: signalProgress and signalStatus while it runs,
// then signalSuccess or signalFailure with the result, and signalFinished last
// on every path. It cannot be stopped.
class CorpusUpgradeWorker : public QObject
{
    Q_OBJECT
public:
    CorpusUpgradeWorker(QString corpus_path, CorpusUpgradeInspection inspection,
                        QObject *parent = nullptr);

public slots:
    void start();

signals:
    void signalProgress(int progress);
    void signalStatus(const QString &status);
    void signalSuccess(const lexmera::CorpusUpgradeResult &result);
    void signalFailure(const lexmera::CorpusUpgradeResult &result);
    void signalFinished();

private:
    const QString m_corpus_path;
    const CorpusUpgradeInspection m_inspection;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::CorpusUpgradeInspection)
Q_DECLARE_METATYPE(lexmera::CorpusUpgradeResult)
