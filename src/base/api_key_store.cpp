// The API key store over the process-wide credential store; the in-memory back
// end.
#include "base/api_key_store.h"

#include "base/dot_env.h"
#include "base/get_base_names.h"
#include "base/global.h"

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

Error unavailableError(const QString &what, const Error &cause)
{
    return makeError(QStringLiteral("The system credential store is not available: %1 kept for "
                                    "this session only and not saved.")
                         .arg(what),
                     cause.text());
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
        return makeError(QStringLiteral("The credential store is not available."));
    return m_entries.value(entry);
}

Status InMemoryCredentialStore::write(const QString &entry, const QString &secret)
{
    if (!m_available)
        return makeError(QStringLiteral("The credential store is not available."));
    m_entries.insert(entry, secret);
    return Status::success();
}

Status InMemoryCredentialStore::remove(const QString &entry)
{
    if (!m_available)
        return makeError(QStringLiteral("The credential store is not available."));
    m_entries.remove(entry);
    return Status::success();
}

void setCredentialStore(std::shared_ptr<CredentialStore> store)
{
    if (store)
        storeSlot() = std::move(store);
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

Status load_api_keys()
{
    for (const QString &service : apiKeyServices()) {
        const Result<QString> key = credentialStore().read(service);
        if (!key)
            return unavailableError(QStringLiteral("AI service keys are"), key.error());
        Global::AI().set(apiKeyFieldForService(service), key->trimmed());
    }
    return Status::success();
}

Status store_api_key(const QString &service, const QString &key)
{
    const QString field = apiKeyFieldForService(service);
    if (field.isEmpty())
        return makeError(QStringLiteral("Unknown AI service: %1").arg(service));
    const QString trimmed = key.trimmed();
    Global::AI().set(field, trimmed);
    const Status stored = trimmed.isEmpty() ? credentialStore().remove(service)
                                            : credentialStore().write(service, trimmed);
    if (!stored)
        return unavailableError(QStringLiteral("the %1 API key is").arg(service), stored.error());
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
