// Arbitrary bytes as the "WWW-Authenticate" values of a 401 answer to a bearer token agent: the
// inspection must always succeed, and either reject the token with no error or keep it with an
// authorization error (4005) or none, without reading outside the input.
#include <memory>

#include "comm/http/HttpResponse.h"
#include "comm/oauth/authorizer/BearerTokenAgent.h"
#include "fuzz/FuzzCheck.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"

using namespace comm::http;
using namespace comm::http::auth;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse response;
    response.statusCode = 401;
    sockets::jhttp::JHttpHeaderEditor editor(response.headers);
    // One field per line of the input.
    size_t start = 0;
    for (size_t index = 0; index <= size; ++index) {
        if (index == size || data[index] == '\n') {
            QDString value;
            (void)value.assign(reinterpret_cast<const char*>(data) + start, index - start);
            editor.addHeader("WWW-Authenticate", value);
            start = index + 1;
        }
    }
    const auto agent = std::make_shared<BearerTokenAgent>(
        "Bearer", "token", std::weak_ptr<ITokenAgentListener>(), QDJsonValue());
    bool rejected = false;
    QDResult error;
    check(agent->inspectResponse(response, rejected, error).getCode() == QDError::eNoError,
          "inspection failed");
    check(!rejected || error.getCode() == QDError::eNoError, "rejected with an error");
    check(rejected || error.getCode() == QDError::eNoError || error.getCode() == QDNetworkError::eAuthError,
          "an unexpected error");
    return 0;
}
