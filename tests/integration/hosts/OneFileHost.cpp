// A host in one file, built with the flags pkg-config gives for ovoauthsdk (and the example's small
// helpers): it starts the library with logging on, GETs the address it is given and prints
// "get: <status> <bytes> bytes". "get" then stops the library and prints the records its listener heard;
// "leave" returns from main with the library running, as a host that never calls terminate; "stop-inside"
// stops the library from inside the response, then starts and stops it once more.
//
//     one_file_host get|leave|stop-inside <address>
#include <stdio.h>
#include <vantor/vantor.h>

#include <string>

#include "CountingLogListener.h"
#include "FetchedResponse.h"

namespace {

// Time-out of the request: 30 s.
constexpr uint32_t kRequestTimeoutMs = 30000;

// Stops the library from inside the response, as a host that quits on an answer.
class StoppingResponse : public FetchedResponse {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* data, size_t size) override {
        vantor::auth::terminate();
        FetchedResponse::onResponseReceived(response, data, size);
    }
};

bool get(const char* address, FetchedResponse& outcome) {
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    if (vantor::http::createHttpSession(session.ref()) != 2000 ||
        vantor::http::createRequest(request.ref()) != 2000 || request->setAbsoluteUri(address) != 2000 ||
        session->sendSimpleRequest(request.get(), kRequestTimeoutMs, NULL, &outcome, active.ref()) != 2000) {
        printf("get: not sent\n");
        return false;
    }
    if (!outcome.done.wait()) {
        active->abort();
        printf("get: no answer\n");
        return false;
    }
    printf("get: %u %zu bytes%s%s\n", outcome.status, outcome.body.size(),
           outcome.failure != 0 ? " failure " : "", outcome.reason.c_str());
    return outcome.status == 200;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "get" && mode != "leave" && mode != "stop-inside") {
        fprintf(stderr, "usage: %s get|leave|stop-inside <address>\n", argv[0]);
        return 2;
    }
    if (mode == "leave") {
        // No listener: a host that never stops the library cannot know when its last call is over.
        const vantor::RuntimeConfig config = {true, false, NULL};
        FetchedResponse outcome;
        return vantor::auth::initialize(config) == 2000 && get(argv[2], outcome) ? 0 : 1;
    }
    if (mode == "stop-inside") {
        const vantor::RuntimeConfig config = {false, false, NULL};
        StoppingResponse outcome;
        if (vantor::auth::initialize(config) != 2000 || !get(argv[2], outcome)) {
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
    const bool fetched = get(argv[2], outcome);
    vantor::auth::terminate();
    printf("records: %u\n", listener.records.load());
    return fetched ? 0 : 1;
}
