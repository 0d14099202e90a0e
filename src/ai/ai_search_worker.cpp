// The AI search worker and the folding of its answer into a search term.
#include "ai/ai_search_worker.h"

#include "ai/chat_ai_engine.h"
#include "base/api_key_store.h"
#include "base/exception_text.h"
#include "base/global.h"

#include <QRegularExpression>

#include <exception>

namespace lexmera {

namespace {

// Global.AI for a request, with the current service's key read from the
// credential store first when this run has not read it yet.
const SettingsClass &aiSettingsWithKey()
{
    // The service name goes through the engine's own _normalize_service before the key is loaded.
    load_api_key(
        ChatAIEngine::_normalize_service(Global::AI().toString(QStringLiteral("current_service"))));
    return Global::AI();
}

} // namespace

// m_ai is a copy taken here, so later changes to Global::AI do not reach this worker's run.
AISearchWorker::AISearchWorker(AIParams params, QObject *parent)
    : QObject(parent), ai_params(std::move(params)), m_ai(aiSettingsWithKey())
{
}

void AISearchWorker::run()
{
    try {
        // ai_params is const, so the request is copied to turn streaming off and get one whole
        // answer.
        AIParams request = ai_params;
        request.streamResponse = false;
        ChatAIEngine engine(request, m_ai);
        // Direct connections forward the engine's signals at once in the worker's thread, while
        // the engine on the stack still exists.
        connect(&engine, &ChatAIEngine::signalResponse, this, &AISearchWorker::signalResponse,
                Qt::DirectConnection);
        connect(&engine, &ChatAIEngine::signalWarning, this, &AISearchWorker::signalWarning,
                Qt::DirectConnection);
        engine.configure_run(false);
        engine.run_get_response();
    } catch (...) {
        emit signalWarning(exceptionText(std::current_exception(),
                                         QStringLiteral("The AI search ran out of memory."),
                                         QStringLiteral("The AI search failed.")));
    }
    emit signalFinished();
}

QString normalize_ai_search_response(const QString &response)
{
    static const QRegularExpression lineBreaks(QStringLiteral(
        "\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{1C}\\x{1D}\\x{1E}\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression bar(QStringLiteral("\\s*\\|\\s*"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    QStringList lines;
    for (const QString &line : response.trimmed().split(lineBreaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    // For example, " a\r\n\n b |c " gives the lines "a" and "b |c". They are joined as "a | b |c",
    // and the bar step then gives "a | b | c".
    QString folded = lines.join(QStringLiteral(" | "));
    // Collapsing after the join also turns tabs and runs of spaces inside a line into one space.
    folded.replace(whiteSpace, QStringLiteral(" "));
    folded.replace(bar, QStringLiteral(" | "));
    return folded.trimmed();
}

} // namespace lexmera
