// AISearchWorker: runs one "AI Search" request (the analysis tools' search
// option, the Wordcloud's scratch-pad prompt) through ChatAIEngine in a thread
// of its own, passing on only the answer, the warnings and the end of the
// run. normalize_ai_search_response folds an answer into one line that a tool
// can use as its search term.
//
// A tool refuses a new request while its AI thread runs ("Wait for the
// previous AI action to finish."), else: builds the worker with a system
// message (the tool's prompt) and a user message (the trimmed typed text),
// moves it to a new QThread, connects started -> run, signalResponse to its
// answer handler, signalWarning to its warning list, signalFinished to the
// thread's quit and its end handler, and deletes the worker when the thread
// ends. The worker promises: signalResponse at most once (the whole answer,
// only when the service answered), signalWarning zero or more times (repeats
// possible), signalFinished exactly once and last.
//
// Threads: build on the interface thread (it copies the AI settings then);
// run() in the worker's thread.
#pragma once

#include "ai/ai_params.h"
#include "base/settings_class.h"

#include <QObject>
#include <QString>

namespace lexmera {

class AISearchWorker : public QObject
{
    Q_OBJECT
public:
    // Keeps AI_PARAMS (its streamResponse is ignored: always a whole answer)
    // and a copy of Global.AI taken now, after the current service's key has
    // been read from the credential store (load_api_key).
    explicit AISearchWorker(AIParams ai_params, QObject *parent = nullptr);

    const AIParams ai_params;

public slots:
    // Runs the request to its end; blocks the calling thread.
    void run();

signals:
    void signalResponse(const QString &text);
    void signalWarning(const QString &message);
    void signalFinished();

private:
    SettingsClass m_ai;
};

// The answer trimmed, split into lines at every line break (LF, CR, CR LF,
// VT, FF, the file/group/record separators, NEL, U+2028, U+2029), each line
// trimmed and blank ones dropped, joined with " | "; then every run of white
// space becomes one space, every bar with its surrounding white space becomes
// " | ", and the result is trimmed. Blank input gives the empty text.
QString normalize_ai_search_response(const QString &response);

} // namespace lexmera
