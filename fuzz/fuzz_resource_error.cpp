// A resource server's refusal of an authorised request through both error analysers. The input is
// the value of "Content-Type" up to the first line feed, then the body. Neither analyser fails by
// itself: an error object gives a failure with a text, anything else success without one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/oauth/session/HttpAuthBadRequestAnalyzer.h"
#include "comm/oauth/session/HttpAuthForbiddenAnalyzer.h"
#include "fuzz/FuzzCheck.h"

namespace {

void checkResult(const comm::http::auth::HttpAuthResponseAnalyzer& analyzer) {
    const QDResult result = analyzer.getResult();
    fuzz::check(analyzer.isAuthError() == result._isQDResultError(), "a failure exactly for an error object");
    fuzz::check(analyzer.isAuthError() == (result.getText()[0] != '\0'), "a failure has a text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    comm::http::HttpHeaderList headers;
    if (lineEnd != std::string::npos) {
        headers.push_back({"Content-Type", input.substr(0, lineEnd).c_str()});
    }
    const std::string body = lineEnd == std::string::npos ? input : input.substr(lineEnd + 1);
    const QDMemBlock block(body.data(), body.size());
    checkResult(comm::http::auth::HttpAuthBadRequestAnalyzer(headers, block));
    checkResult(comm::http::auth::HttpAuthForbiddenAnalyzer(headers, block));
    return 0;
}
