// A stand-in for the llamafile model server, built with the tests: takes the
// server's command line ("-m MODEL --server --host H --port P ..."), answers
// the model list and chat completions on H:P like a loaded local model, and
// ends on SIGTERM or SIGINT (or after two minutes, so that a test that dies
// leaves nothing running for long).
#include "../fake_http_server.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char **argv)
{
    std::string host = "127.0.0.1";
    int port = 8080;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--host") == 0)
            host = argv[i + 1];
        else if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
    }
    // Signals are taken by sigtimedwait below, not by the server's threads.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    lexmera::testing::FakeHttpServer server;
    server.reply("GET", "/v1/models", 200, R"({"data":[{"id":"local-model"}]})");
    server.reply("POST", "/v1/chat/completions", 200,
                 R"({"choices":[{"message":{"role":"assistant","content":"local answer"}}],)"
                 R"("usage":{"prompt_tokens":5,"completion_tokens":2}})");
    if (!server.start(port, host))
        return 3;
    timespec limit{120, 0};
    sigtimedwait(&stop, nullptr, &limit);
    server.stop();
    return 0;
}
