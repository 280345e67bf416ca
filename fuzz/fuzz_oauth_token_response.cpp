// An authorization server's answer through the OAuth request's answer mapping. The first byte picks
// the request (bit 0: revocation), the next two the status; the rest is the head's header lines
// ("Name: value", one a line) up to an empty line, then the body. Every answer gives one outcome:
// success only for a 200, with an object for a revocation, else a failure with an error code. A
// token answer is then taken over by an authorization context, which changes nothing when it fails.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/http/HttpResponse.h"
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/flow/OAuthRequest.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/OAuthRequestTestPeer.h"
#include "fuzz/FuzzCheck.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/url/QDQueryString.h"

using comm::http::HttpResponse;
using comm::http::auth::OAuthRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const bool revoke = (data[0] & 1) != 0;
    HttpResponse response;
    response.statusCode = (data[1] << 8) | data[2];
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const size_t headEnd = rest.find("\n\n");
    const std::string head = rest.substr(0, headEnd);
    const std::string body = headEnd == std::string::npos ? std::string() : rest.substr(headEnd + 2);
    for (size_t start = 0; start < head.size();) {
        size_t end = head.find('\n', start);
        end = end == std::string::npos ? head.size() : end;
        const std::string line = head.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const size_t value = line.find_first_not_of(' ', colon + 1);
            response.headers.push_back({line.substr(0, colon).c_str(),
                                        value == std::string::npos ? "" : line.substr(value).c_str()});
        }
        start = end + 1;
    }

    static const auto session = std::make_shared<comm::http::auth::FakeHttpClientSession>();
    const OAuthRequest request(session, "https://server.test/token", QDQueryString(), "client", "", {},
                               !revoke);
    QDJsonValue json;
    const QDResult outcome = comm::http::auth::OAuthRequestTestPeer::interpretAnswer(
        request, response, QDMemBlock(body.data(), body.size()), json);
    if (outcome._isQDResultError()) {
        fuzz::check(outcome.getText()[0] != '\0', "a failure has a text");
    } else {
        fuzz::check(response.statusCode == 200, "success only for 200");
        fuzz::check(json._isValid(), "a success carries a value");
        fuzz::check(!revoke || json.isEmpty().getCode() == QDStatus::eYes,
                    "a revocation is heard as an empty object");
        const auto context = std::make_shared<comm::http::auth::AuthorizationContext>(
            std::make_shared<comm::http::auth::TokenAgentFactory>(), "rt-start");
        const uint64_t expirationTime = context->getExpirationTime();
        if (context->updateWithTokenResponse(json)._isQDResultError()) {
            QDString refreshToken;
            fuzz::check(context->getExpirationTime() == expirationTime, "a failed update moved the expiry");
            fuzz::check(
                !context->getRefreshToken(refreshToken)._isQDResultError() && refreshToken == "rt-start",
                "a failed update changed the refresh token");
        }
    }
    return 0;
}
