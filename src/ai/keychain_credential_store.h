// The system credential store as a CredentialStore (base/api_key_store.h):
// QtKeychain over the Secret Service (libsecret) on Linux, the Keychain on
// macOS and the Credential Manager on Windows. The plain-file fallback of
// QtKeychain stays off: without a reachable store every call fails and the
// keys live for the run only. Each call waits for its job in a local event
// loop; interface thread only.
#pragma once

#include "base/api_key_store.h"

namespace lexmera {

class KeychainCredentialStore : public CredentialStore
{
public:
    // SERVICE names the program's entries in the system store.
    explicit KeychainCredentialStore(QString service = QStringLiteral("Lexmera"));

    Result<QString> read(const QString &entry) override;
    Status write(const QString &entry, const QString &secret) override;
    Status remove(const QString &entry) override;

private:
    QString m_service;
};

} // namespace lexmera
