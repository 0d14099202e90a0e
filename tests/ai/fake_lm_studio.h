// A local LM Studio for tests: the fake HTTP server made the current AI
// service, answering every chat request with one fixed text.
#pragma once

#include "../fake_http_server.h"
#include "base/api_key_store.h"
#include "base/global.h"

#include <memory>
#include <string>

namespace lexmera::testing {

// Makes SERVER (started here) the current AI service, a local LM Studio whose
// chat answer is ANSWER; the keys go to an in-memory store.
inline bool serveLmStudio(FakeHttpServer &server, const std::string &answer)
{
    setCredentialStore(std::make_shared<InMemoryCredentialStore>());
    if (!server.start())
        return false;
    Global::AI().set("current_service", "LM Studio (Bridge)");
    Global::AI().set("lmstudio_endpoint", QString::fromStdString(server.url("/v1")));
    server.reply("GET", "/v1/models", 200, R"({"data":[{"id":"local"}]})");
    server.reply("POST", "/v1/chat/completions", 200,
                 R"({"choices":[{"message":{"role":"assistant","content":")" + answer + R"("}}]})");
    return true;
}

// Makes SERVER hold every chat request open, unanswered, until it stops.
inline void holdChatRequests(FakeHttpServer &server)
{
    server.on("POST", "/v1/chat/completions",
              [](const FakeHttpServer::Request &, FakeHttpServer::Responder &out) { out.hold(); });
}

// Whether a chat request whose body contains TEXT (any chat request, for the
// empty text) has reached SERVER.
inline bool chatRequestArrived(const FakeHttpServer &server, const std::string &text = {})
{
    for (const auto &request : server.requests()) {
        if (request.path == "/v1/chat/completions" && request.body.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace lexmera::testing
