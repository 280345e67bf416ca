// libFuzzer target for the code-grant redirect: the input up to the first newline is the redirect
// URI, the rest the address a browser navigated to. Whatever they are, the consumer answers success,
// and reports at most one outcome, and only when it stops the browser.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/oauth/flow/OAuthCodeGrantSourceAdapter.h"
#include "fuzz/FuzzCheck.h"
#include "qdrt/core/QDResultCode.h"

namespace {

class CountingTarget : public comm::http::auth::IOAuthCodeGrantTarget {
public:
    QDResult handleCodeGrant(const QDString& code) override {
        fuzz::check(code.isSecure(), "the code stays secure");
        ++outcomes;
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        fuzz::check(failure.getCode() == QDError::eBadProtocol, "a malformed redirect is 2025");
        ++outcomes;
        return QDError::eNoError;
    }
    int outcomes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string redirect = input.substr(0, newline);
    const std::string navigated = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    const auto target = std::make_shared<CountingTarget>();
    comm::http::auth::OAuthCodeGrantSourceAdapter::CodeGrantConsumer consumer(
        redirect.c_str(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", target);
    bool continueNavigation = true;
    fuzz::check(!consumer.inspectNavigation(navigated.c_str(), continueNavigation)._isQDResultError(),
                "inspectNavigation answers success");
    fuzz::check(target->outcomes == (continueNavigation ? 0 : 1),
                "one outcome exactly when the browser stops");
    return 0;
}
