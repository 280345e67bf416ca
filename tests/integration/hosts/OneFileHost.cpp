// A host in one file, built with the flags pkg-config gives for ovoauthsdk (and the example's small
// helpers): it starts the library with logging on, GETs the address it is given and prints
// "get: <status> <bytes> bytes", or "get: 0 0 bytes failure <code> <reason>". "get" then stops the
// library and prints the records its listener heard; "follow" does the same with a redirect callback
// that allows every redirect and prints "redirect: <status> <location>" for each; "leave" returns from
// main with the library running, as a host that never calls terminate; "stop-inside" stops the library
// from inside the response, then starts and stops it once more. The time-out of the request is 30 s
// unless given.
//
//     one_file_host get|follow|leave|stop-inside <address> [<time-out ms>]
#include <stdio.h>
#include <vantor/vantor.h>

#include <stdlib.h>

#include <string>

#include "CountingLogListener.h"
#include "FetchedResponse.h"

namespace {

// Time-out of the request unless the command line gives one: 30 s.
constexpr uint32_t kRequestTimeoutMs = 30000;

// Allows every redirect and says which it was asked about.
class FollowingRedirects : public vantor::http::IHttpRedirectCallback {
public:
    bool shouldFollowRedirect(uint16_t status, const char* location) override {
        printf("redirect: %u %s\n", static_cast<unsigned>(status), location);
        return true;
    }
};

// Stops the library from inside the response, as a host that quits on an answer.
class StoppingResponse : public FetchedResponse {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* data, size_t size) override {
        vantor::auth::terminate();
        FetchedResponse::onResponseReceived(response, data, size);
    }
};

bool get(const char* address, uint32_t timeoutMs, vantor::http::IHttpRedirectCallback* redirects,
         FetchedResponse& outcome) {
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    if (vantor::http::createHttpSession(session.ref()) != 2000 ||
        vantor::http::createRequest(request.ref()) != 2000 || request->setAbsoluteUri(address) != 2000 ||
        session->sendSimpleRequest(request.get(), timeoutMs, redirects, &outcome, active.ref()) != 2000) {
        printf("get: not sent\n");
        return false;
    }
    if (!outcome.done.wait()) {
        active->abort();
        printf("get: no answer\n");
        return false;
    }
    if (outcome.failure != 0) {
        printf("get: 0 0 bytes failure %u %s\n", outcome.failure, outcome.reason.c_str());
        return false;
    }
    printf("get: %u %zu bytes\n", outcome.status, outcome.body.size());
    return outcome.status == 200;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 || argc == 4 ? argv[1] : "";
    if (mode != "get" && mode != "follow" && mode != "leave" && mode != "stop-inside") {
        fprintf(stderr, "usage: %s get|follow|leave|stop-inside <address> [<time-out ms>]\n", argv[0]);
        return 2;
    }
    const uint32_t timeoutMs =
        argc == 4 ? static_cast<uint32_t>(strtoul(argv[3], NULL, 10)) : kRequestTimeoutMs;
    if (mode == "leave") {
        // No listener: a host that never stops the library cannot know when its last call is over.
        const vantor::RuntimeConfig config = {true, false, NULL};
        FetchedResponse outcome;
        return vantor::auth::initialize(config) == 2000 && get(argv[2], timeoutMs, NULL, outcome) ? 0 : 1;
    }
    if (mode == "stop-inside") {
        const vantor::RuntimeConfig config = {false, false, NULL};
        StoppingResponse outcome;
        if (vantor::auth::initialize(config) != 2000 || !get(argv[2], timeoutMs, NULL, outcome)) {
            return 1;
        }
        // The stop inside the response went through: the library starts again.
        const vantor::RCode restarted = vantor::auth::initialize(config);
        vantor::auth::terminate();
        printf("restarted: %u\n", restarted);
        return restarted == 2000 ? 0 : 1;
    }
    CountingLogListener listener;
    const vantor::RuntimeConfig config = {true, false, &listener};
    if (vantor::auth::initialize(config) != 2000) {
        return 1;
    }
    FetchedResponse outcome;
    FollowingRedirects following;
    const bool fetched = get(argv[2], timeoutMs, mode == "follow" ? &following : NULL, outcome);
    vantor::auth::terminate();
    printf("records: %u\n", listener.records.load());
    return fetched ? 0 : 1;
}
