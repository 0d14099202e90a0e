// The AI search worker in a thread of its own against a local fake LM Studio,
// its promises to the tools (one answer, warnings, one finish last), and the
// folding of an answer into a search term.
#include "ai/ai_search_worker.h"

#include "ai_test_support.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

using namespace lexmera;
using namespace lexmera::testing;

// The rows pin the folding: each line is trimmed and empty lines are dropped, so "  large \n\n
// huge  " gives "large | huge"; a run of blanks inside a line becomes one space; every pipe ends
// up with one space on each side, and an empty field between two pipes is kept, which is why "big|
// |large" gives two spaces between the pipes. Input made only of blanks gives the empty string.
TEST(NormalizeAiSearchResponse, FoldsAnswersIntoOneSearchLine)
{
    const struct
    {
        QString in, out;
    } rows[] = {
        {"  large \n\n   huge  ", "large | huge"},
        {"big \t\t  large", "big large"},
        {"big|large", "big | large"},
        {"big| |large", "big |  | large"},
        {"", ""},
        {" \n\t \r\n ", ""},
        {"a\r\nb\rc\x0b"
         "d\x0c"
         "e",
         "a | b | c | d | e"},
        {QString::fromUtf8("a\xc2\x85"
                           "b\xe2\x80\xa8"
                           "c\xe2\x80\xa9"
                           "d\x1c"
                           "e"),
         "a | b | c | d | e"},
        {QString::fromUtf8("wide\xe3\x80\x80space"), "wide space"},
    };
    // The escaped rows show that \r\n, a lone \r, vertical tab, form feed and the multi-byte
    // separators split lines just as \n does, while the wide space in the last row folds like an
    // ordinary blank; the input is printed on a mismatch.
    for (const auto &row : rows)
        EXPECT_EQ(normalize_ai_search_response(row.in), row.out) << row.in.toStdString();
}

namespace {

class AISearchWorkerTest : public AiEngineTest
{
protected:
    // Runs the worker in a thread as a tool does; the events in order.
    QStringList runInThread(const AIParams &params)
    {
        // Filled only on this test thread, because every slot below uses the thread object, which
        // lives here, as its context; no lock is needed.
        QStringList events;
        QThread thread;
        // Made on the heap because the finished-to-deleteLater connection below frees it once the
        // thread ends.
        auto *worker = new AISearchWorker(params);
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, worker, &AISearchWorker::run);
        // These are queued connections, so the entries arrive in the order the worker emitted
        // them, but only while this thread runs an event loop.
        QObject::connect(worker, &AISearchWorker::signalResponse, &thread,
                         [&](const QString &text) { events << "response:" + text; });
        QObject::connect(worker, &AISearchWorker::signalWarning, &thread,
                         [&](const QString &text) { events << "warning:" + text; });
        QObject::connect(worker, &AISearchWorker::signalFinished, &thread,
                         [&] { events << "finished"; });
        // Without this quit the thread's loop would never end and the spy below would time out.
        QObject::connect(worker, &AISearchWorker::signalFinished, &thread, &QThread::quit);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        // Created before start so that a quick finish is not missed.
        QSignalSpy ended(&thread, &QThread::finished);
        thread.start();
        // The wait spins this thread's event loop, which is what delivers the queued entries; 20 s
        // bounds a worker that hangs.
        EXPECT_TRUE(ended.wait(20000));
        // Delivers anything still queued here before the list is read.
        QCoreApplication::processEvents();
        return events;
    }
};

} // namespace

// The preflight GET on /v1/models is request 0, so body(1) is the chat request; it carries no
// "stream" key even though streaming was asked for, and the answer reaches the tool unfolded, with
// folding left to normalize_ai_search_response.
TEST_F(AISearchWorkerTest, AnswerFromLmStudioComesOnceThenTheFinish)
{
    useService("LM Studio (Bridge)");
    Global::AI().set("lmstudio_endpoint", QString::fromStdString(server.url("/v1")));
    server.reply("GET", "/v1/models", 200, R"({"data":[{"id":"local"}]})");
    server.reply("POST", "/v1/chat/completions", 200, chatReply(R"("large\nhuge")"));
    AIParams params = request("words meaning big", true); // streaming is ignored
    const QStringList events = runInThread(params);
    EXPECT_EQ(events, (QStringList{"response:large\nhuge", "finished"}));
    EXPECT_EQ(normalize_ai_search_response("large\nhuge"), "large | huge");
    EXPECT_FALSE(body(1).contains("stream"));
    EXPECT_EQ(body(1)["messages"].toArray()[0].toObject()["role"].toString(), "system");
}

// A local service whose answer never ends: the tool gets the warning naming
// the server and its finish; the process lives on.
TEST_F(AISearchWorkerTest, AnEndlessAnswerEndsWithTheServerNamedAndTheFinish)
{
    useService("LM Studio (Bridge)");
    Global::AI().set("lmstudio_endpoint", QString::fromStdString(server.url("/v1")));
    server.reply("GET", "/v1/models", 200, R"({"data":[{"id":"local"}]})");
    // A raw header and an unclosed JSON string, then 64 KiB pieces for as long as the worker keeps
    // the connection open, so only the worker's size bound can end the request.
    server.on("POST", "/v1/chat/completions", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"choices\":\"");
        const std::string piece(64 * 1024, 'x');
        while (out.open())
            out.raw(piece);
    });
    // The bound warning names the fake server's host and port, the generic warning follows it, and
    // the finish comes last.
    const QStringList events = runInThread(request("words meaning big"));
    EXPECT_EQ(
        events,
        (QStringList{QStringLiteral("warning:The server 127.0.0.1:%1 sent a reply larger "
                                    "than 8 MiB; the request was stopped.")
                         .arg(server.port()),
                     "warning:The request could not be completed. Please try again.", "finished"}));
}

// The key check comes before any network use, so the fake server sees no request at all.
TEST_F(AISearchWorkerTest, WithoutAKeyOnlyTheWarningAndTheFinishCome)
{
    useService("OpenAI");
    const QStringList events = runInThread(request("x"));
    EXPECT_EQ(events, (QStringList{"warning:OpenAI API key is not set. Add it in Global Settings "
                                   "-> AI Settings, then try again.",
                                   "finished"}));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AISearchWorkerTest, TheSettingsAreTakenWhenTheWorkerIsBuilt)
{
    useService("OpenAI");
    store_api_key("OpenAI", "sk-test");
    server.reply("POST", "/v1/chat/completions", 200, chatReply(R"("answer")"));
    AISearchWorker worker(request("x"));
    // The answer below still comes from the fake OpenAI address that the fixture set up, which
    // shows the service was read in the constructor.
    useService("Claude"); // a later change does not reach the built worker
    QStringList events;
    QObject::connect(&worker, &AISearchWorker::signalResponse,
                     [&](const QString &text) { events << text; });
    // Called on this thread, so the connection above is direct and events is already filled when
    // run returns.
    worker.run();
    EXPECT_EQ(events, QStringList{"answer"});
}
