// A host of ovoauthsdk, written only against its public headers: it starts the library with a log
// listener, fetches a page over HTTPS, signs in by the OAuth code grant (BrowserSource plays the
// browser), fetches a protected resource with the token, revokes the token and stops the library. One
// line per step, then a summary; exit status 0 when every step succeeded.
//
//     host_example <page> <authorize> <token> <revoke> <redirect-uri> <client-id> <scope> <resource>
#include <stdio.h>
#include <vantor/vantor.h>

#include <string>

#include "BrowserSource.h"
#include "CountingLogListener.h"
#include "FetchedResponse.h"
#include "RevokeOutcome.h"

namespace {

// Time-out of each request: 30 s.
constexpr uint32_t kRequestTimeoutMs = 30000;

struct Arguments {
    const char* page;
    const char* authorize;
    const char* token;
    const char* revoke;
    const char* redirectUri;
    const char* clientId;
    const char* scope;
    const char* resource;
};

// GETs address through session and waits for the outcome; "<status>" or "failure <code> <reason>".
std::string get(vantor::http::IHttpSession* session, const char* address, FetchedResponse& outcome) {
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    vantor::RCode sent = vantor::http::createRequest(request.ref());
    if (sent == vantor::kRCodeSuccess) {
        sent = request->setAbsoluteUri(address);
    }
    if (sent == vantor::kRCodeSuccess) {
        sent = session->sendSimpleRequest(request.get(), kRequestTimeoutMs, NULL, &outcome, active.ref());
    }
    if (sent != vantor::kRCodeSuccess) {
        return "failure " + std::to_string(sent) + " not sent";
    }
    if (!outcome.done.wait()) {
        active->abort();
        return "failure " + std::to_string(vantor::kRCodeConnectError) + " no answer";
    }
    if (outcome.failure != 0) {
        return "failure " + std::to_string(outcome.failure) + " " + outcome.reason;
    }
    return std::to_string(outcome.status);
}

// The steps between start and stop; every public object is released before the library stops.
bool run(const Arguments& arguments, std::string& summary) {
    vantor::auth::setClientIdentity(arguments.clientId);
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    if (vantor::http::createHttpSession(session.ref()) != vantor::kRCodeSuccess) {
        summary = "no session";
        return false;
    }

    FetchedResponse page;
    const std::string pageStatus = get(session.get(), arguments.page, page);
    printf("get: %s, %zu bytes\n", pageStatus.c_str(), page.body.size());
    summary = "get " + pageStatus + " " + std::to_string(page.body.size()) + " bytes";

    BrowserSource browser(session.get());
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
    vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    vantor::types::RefPtr<vantor::http::IHttpSession> authorized;
    vantor::RCode made =
        vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&browser, source.ref());
    if (made == vantor::kRCodeSuccess) {
        made = vantor::auth::createOAuthCodeGrantAuthorizer(
            session.get(), arguments.authorize, arguments.token, arguments.revoke, arguments.redirectUri,
            vantor::auth::eRedirectModeNormal, arguments.scope, NULL, 0, source.get(), authorizer.ref());
    }
    if (made == vantor::kRCodeSuccess) {
        made = vantor::auth::http::createAuthorizedHttpSession(authorizer.get(), authorized.ref());
    }
    if (made != vantor::kRCodeSuccess) {
        printf("sign-in: failure %u\n", made);
        summary += ", no authoriser";
        return false;
    }
    // The first authorised request signs in.
    FetchedResponse resource;
    const std::string resourceStatus = get(authorized.get(), arguments.resource, resource);
    printf("sign-in: navigations answered %s\n", browser.answers().c_str());
    printf("resource: %s %s\n", resourceStatus.c_str(), resource.body.c_str());
    summary += ", resource " + resourceStatus;

    RevokeOutcome revoked;
    const vantor::RCode revoking = authorizer->revoke(&revoked);
    const bool revokeDone = revoking == vantor::kRCodeSuccess && revoked.done.wait() && revoked.revoked;
    printf("revoke: %s\n",
           revokeDone
               ? "done"
               : ("failure " + std::to_string(revoking != vantor::kRCodeSuccess ? revoking : revoked.failure))
                     .c_str());
    summary += revokeDone ? ", revoked" : ", not revoked";
    return pageStatus == "200" && resourceStatus == "200" && revokeDone;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        fprintf(
            stderr,
            "usage: %s <page> <authorize> <token> <revoke> <redirect-uri> <client-id> <scope> <resource>\n",
            argv[0]);
        return 2;
    }
    const Arguments arguments = {argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8]};

    CountingLogListener listener;
    const vantor::RuntimeConfig config = {true, true, &listener};
    const vantor::RCode started = vantor::auth::initialize(config);
    if (started != vantor::kRCodeSuccess) {
        fprintf(stderr, "initialize: %u\n", started);
        return 1;
    }
    std::string summary;
    const bool succeeded = run(arguments, summary);
    vantor::auth::terminate();
    // The library hands every record over before terminate returns and none after it.
    const unsigned records = listener.records.load();
    printf("summary: %s, %u log records%s\n", summary.c_str(), records,
           succeeded ? "" : (", last error: " + listener.lastError()).c_str());
    return succeeded ? 0 : 1;
}
