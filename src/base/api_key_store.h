// The API key store: the program's one access to the system credential store
// for the three cloud AI service keys ("OpenAI", "Google Gemini", "Claude").
// The keys live in Global.AI while the program runs and in the store between
// runs; they never enter a settings file, the status log or a message. A key
// is read from the store the first time it is needed (a request to its
// service, the AI page), never at start, and a system without a store hears of
// it only when a key is to be saved. The store itself is an interface
// with an in-memory back end here and the system keychain back end in
// ai/keychain_credential_store.h, which the start-up installs. Interface
// thread only, but for resolve_api_key with a settings copy.
#pragma once

#include "base/result.h"
#include "base/settings_class.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lexmera {

// The reason a store gives when there is no store to ask at all (no Secret
// Service running, say); any other reason means a store that refused.
inline constexpr char kNoCredentialStore[] = "no credential store is running";

// A place that keeps secrets by entry name.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    // The secret of ENTRY, the empty text when the store has none. Fails when
    // the store cannot be reached or refuses; the error's message is the
    // reason in a few lower-case words ("no credential store is running"),
    // its detail the system's text, and neither holds a secret.
    virtual Result<QString> read(const QString &entry) = 0;
    // Stores SECRET under ENTRY, replacing what was there.
    virtual Status write(const QString &entry, const QString &secret) = 0;
    // Removes ENTRY; a missing entry is no error.
    virtual Status remove(const QString &entry) = 0;
};

// Keeps the secrets in memory for the life of the object. `setAvailable(false)`
// makes every call fail as an unreachable system store does (for tests).
class InMemoryCredentialStore : public CredentialStore
{
public:
    Result<QString> read(const QString &entry) override;
    Status write(const QString &entry, const QString &secret) override;
    Status remove(const QString &entry) override;

    void setAvailable(bool available) { m_available = available; }
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    bool m_available = true;
    QHash<QString, QString> m_entries;
};

// The process-wide store used by the functions below; an in-memory store
// until the start-up installs another. The store is shared, never null.
// Installing one forgets which keys this run has read or was warned about.
void setCredentialStore(std::shared_ptr<CredentialStore> store);
CredentialStore &credentialStore();

// The three services in their fixed order and the Global.AI field of each:
// "OpenAI" -> "openai_api_key", "Google Gemini" -> "gemini_api_key",
// "Claude" -> "claude_api_key". Empty text for an unknown name.
const QStringList &apiKeyServices();
QString apiKeyFieldForService(const QString &service);
QString serviceForApiKeyField(const QString &field);

// Fills SERVICE's Global.AI key field from the store the first time this run
// needs it; later calls, and calls after store_api_key set the field, do
// nothing. A missing entry gives the empty text, and so does a store that is
// not running (kNoCredentialStore): it holds no key, and nothing is said
// until a key is to be saved. A store that refuses access leaves the field
// as it is, is not asked again in this run, and the failure says "{service}:
// API keys cannot be saved on this system: {reason}; they are kept until the
// program closes." Any other name: success, nothing read.
Status load_api_key(const QString &service);
// load_api_key for the three services; the first failure, if any.
Status load_api_keys();

// Trims KEY, sets the service's Global.AI field and writes the store entry
// (an empty key removes it). The field is set even when the store fails; the
// failure then is worded as load_api_key words it. Fails for an unknown
// service without changing anything.
Status store_api_key(const QString &service, const QString &key);

// HANDLER hears, with the failure's words, the first refusal of a service's
// key by the store, and again only after the store has served that service
// (a read or a write) since. The main window puts it into the status line;
// without a handler refusals are only returned.
void setApiKeyWarningHandler(std::function<void(const QString &message)> handler);

// The key a request to SERVICE uses (after load_api_key): the Global.AI
// field when it is not empty; otherwise the environment or, for a variable the environment does
// not hold, the ".env" file of the per-user folder (read at each call, never
// exported into the process environment): OPENAI_API_KEY, GEMINI_API_KEY, or
// ANTHROPIC_API_KEY and, when that is empty or unset, CLAUDE_API_KEY. The
// empty text: no key available.
QString resolve_api_key(const QString &service);
// The same with the stored keys of AI, a copy of Global.AI that a worker
// took when its run started. Any thread.
QString resolve_api_key(const QString &service, const SettingsClass &ai);

// One of the AI variables that may come from the environment or ".env" as
// resolve_api_key reads them: the key names above, GEMINI_OPENAI_BASE_URL
// and ANTHROPIC_BASE_URL; trimmed. Any other name gives the empty text.
QString aiEnvironmentValue(const QString &name);

// Where resolve_api_key looks for ".env". By default "{per-user folder}/.env"
// of GetBaseNames, resolved at the first use; set it for tests or an other
// per-user folder. An empty path turns the file off.
void setDotEnvPath(const QString &path);
QString dotEnvPath();

} // namespace lexmera
