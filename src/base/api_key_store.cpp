// The API key store over the process-wide credential store; the in-memory back
// end.
#include "base/api_key_store.h"

#include "base/dot_env.h"
#include "base/get_base_names.h"
#include "base/global.h"

#include <QHash>

#include <functional>
#include <mutex>
#include <optional>

namespace lexmera {

namespace {

std::shared_ptr<CredentialStore> &storeSlot()
{
    static std::shared_ptr<CredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    return store;
}

std::optional<QString> &dotEnvPathSlot()
{
    static std::optional<QString> path;
    return path;
}

// What this run knows of one service's key in the store.
struct KeyState
{
    bool settled = false;  // read from the store, or set by store_api_key
    bool reported = false; // a refusal was reported and the store has not served since
};

QHash<QString, KeyState> &keyStates()
{
    static QHash<QString, KeyState> states;
    return states;
}

std::function<void(const QString &)> &warningHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

QString refusalText(const QString &service, const Error &cause)
{
    const QString reason =
        cause.message.isEmpty() ? QString::fromLatin1(kNoCredentialStore) : cause.message;
    // The service first: a status line too short for the whole text cuts it
    // at its end.
    return QStringLiteral("%1: API keys cannot be saved on this system: %2; they are kept until "
                          "the program closes.")
        .arg(service, reason);
}

// The store refused SERVICE's key: the failure in words, reported to the
// handler the first time since the store last served that service.
Error refused(const QString &service, const Error &cause)
{
    const Error error = makeError(refusalText(service, cause), cause.detail);
    KeyState &state = keyStates()[service];
    if (!state.reported) {
        state.reported = true;
        if (warningHandler())
            warningHandler()(error.message);
    }
    return error;
}

void served(const QString &service)
{
    KeyState &state = keyStates()[service];
    state.settled = true;
    state.reported = false;
}

std::mutex &dotEnvPathMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Result<QString> InMemoryCredentialStore::read(const QString &entry)
{
    if (!m_available)
        return makeError(QString::fromLatin1(kNoCredentialStore));
    return m_entries.value(entry);
}

Status InMemoryCredentialStore::write(const QString &entry, const QString &secret)
{
    if (!m_available)
        return makeError(QString::fromLatin1(kNoCredentialStore));
    m_entries.insert(entry, secret);
    return Status::success();
}

Status InMemoryCredentialStore::remove(const QString &entry)
{
    if (!m_available)
        return makeError(QString::fromLatin1(kNoCredentialStore));
    m_entries.remove(entry);
    return Status::success();
}

void setCredentialStore(std::shared_ptr<CredentialStore> store)
{
    if (!store)
        return;
    storeSlot() = std::move(store);
    keyStates().clear();
}

void setApiKeyWarningHandler(std::function<void(const QString &)> handler)
{
    warningHandler() = std::move(handler);
}

CredentialStore &credentialStore()
{
    return *storeSlot();
}

const QStringList &apiKeyServices()
{
    static const QStringList services{QStringLiteral("OpenAI"), QStringLiteral("Google Gemini"),
                                      QStringLiteral("Claude")};
    return services;
}

QString apiKeyFieldForService(const QString &service)
{
    const int i = apiKeyServices().indexOf(service);
    return i < 0 ? QString() : Global::apiKeyFields().at(i);
}

QString serviceForApiKeyField(const QString &field)
{
    const int i = Global::apiKeyFields().indexOf(field);
    return i < 0 ? QString() : apiKeyServices().at(i);
}

Status load_api_key(const QString &service)
{
    const QString field = apiKeyFieldForService(service);
    if (field.isEmpty() || keyStates().value(service).settled)
        return Status::success();
    const Result<QString> key = credentialStore().read(service);
    if (!key) {
        // Not asked again in this run: the field keeps what it holds. A store
        // that is not running holds no key, so there is nothing to tell until
        // a key is to be saved; a store that refuses access may hold one.
        keyStates()[service].settled = true;
        if (key.error().message == kNoCredentialStore)
            return Status::success();
        return refused(service, key.error());
    }
    served(service);
    Global::AI().set(field, key->trimmed());
    return Status::success();
}

Status load_api_keys()
{
    Status first;
    for (const QString &service : apiKeyServices()) {
        const Status loaded = load_api_key(service);
        if (!loaded && first)
            first = loaded;
    }
    return first;
}

Status store_api_key(const QString &service, const QString &key)
{
    const QString field = apiKeyFieldForService(service);
    if (field.isEmpty())
        return makeError(QStringLiteral("Unknown AI service: %1").arg(service));
    const QString trimmed = key.trimmed();
    Global::AI().set(field, trimmed);
    // The key given now is the one this run uses, whatever the store holds.
    keyStates()[service].settled = true;
    const Status stored = trimmed.isEmpty() ? credentialStore().remove(service)
                                            : credentialStore().write(service, trimmed);
    if (!stored)
        return refused(service, stored.error());
    served(service);
    return Status::success();
}

void setDotEnvPath(const QString &path)
{
    std::lock_guard<std::mutex> lock(dotEnvPathMutex());
    dotEnvPathSlot() = path;
}

QString dotEnvPath()
{
    std::lock_guard<std::mutex> lock(dotEnvPathMutex());
    if (!dotEnvPathSlot()) {
        const Result<QString> path =
            GetBaseNames().get_application_support_path(QStringLiteral(".env"));
        dotEnvPathSlot() = path ? *path : QString();
    }
    return *dotEnvPathSlot();
}

QString aiEnvironmentValue(const QString &name)
{
    static const QStringList names{
        QStringLiteral("OPENAI_API_KEY"),         QStringLiteral("GEMINI_API_KEY"),
        QStringLiteral("ANTHROPIC_API_KEY"),      QStringLiteral("CLAUDE_API_KEY"),
        QStringLiteral("GEMINI_OPENAI_BASE_URL"), QStringLiteral("ANTHROPIC_BASE_URL")};
    if (!names.contains(name))
        return QString();
    return environmentOrDotEnv(dotEnvPath(), name).trimmed();
}

QString resolve_api_key(const QString &service)
{
    load_api_key(service);
    return resolve_api_key(service, Global::AI());
}

QString resolve_api_key(const QString &service, const SettingsClass &ai)
{
    const QString field = apiKeyFieldForService(service);
    if (field.isEmpty())
        return QString();
    const QString stored = ai.toString(field).trimmed();
    if (!stored.isEmpty())
        return stored;
    if (service == QLatin1String("OpenAI"))
        return aiEnvironmentValue(QStringLiteral("OPENAI_API_KEY"));
    if (service == QLatin1String("Google Gemini"))
        return aiEnvironmentValue(QStringLiteral("GEMINI_API_KEY"));
    const QString anthropic = aiEnvironmentValue(QStringLiteral("ANTHROPIC_API_KEY"));
    return anthropic.isEmpty() ? aiEnvironmentValue(QStringLiteral("CLAUDE_API_KEY")) : anthropic;
}

} // namespace lexmera
