// QtKeychain jobs run one at a time and awaited in a local event loop.
#include "ai/keychain_credential_store.h"

#include <QEventLoop>
#include <qt5keychain/keychain.h>

namespace lexmera {

namespace {

// Starts JOB and waits for its end. QtKeychain reports through signals, also
// for the Secret Service's asynchronous calls, so the wait spins the events.
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

// The reason in words (base/api_key_store.h). Without a Secret Service the
// back end reports no particular code, only the system's text (a D-Bus that
// cannot be started, say): everything but a refused access counts as no
// store at all.
Error storeError(const QKeychain::Job &job)
{
    const bool denied =
        job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser;
    return makeError(denied ? QStringLiteral("the credential store refused access")
                            : QString::fromLatin1(kNoCredentialStore),
                     job.errorString());
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

Result<QString> KeychainCredentialStore::read(const QString &entry)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(entry);
    runJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        return QString();
    if (job.error() != QKeychain::NoError)
        return storeError(job);
    return job.textData();
}

Status KeychainCredentialStore::write(const QString &entry, const QString &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(entry);
    job.setTextData(secret);
    runJob(job);
    if (job.error() != QKeychain::NoError)
        return storeError(job);
    return Status::success();
}

Status KeychainCredentialStore::remove(const QString &entry)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(entry);
    runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        return storeError(job);
    return Status::success();
}

} // namespace lexmera
