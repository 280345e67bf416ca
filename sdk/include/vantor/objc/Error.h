// An error object of the object binding: a domain, a 64-bit code and user information, one text per
// key. The binding's calls hand it out through their error out-parameter, and host delegates hand it
// back the same way. Header-only and immutable, so any thread may read it; shared through
// std::shared_ptr.
#pragma once

#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vantor {
namespace objc {

class Error {
public:
    // The key under which the user information carries the failure reason.
    static constexpr const char* kFailureReasonKey = "NSLocalizedFailureReason";

    Error(std::string domain, int64_t code, std::map<std::string, std::string> userInfo = {})
        : _domain(std::move(domain)), _code(code), _userInfo(std::move(userInfo)) {}

    const std::string& domain() const { return _domain; }
    int64_t code() const { return _code; }
    const std::map<std::string, std::string>& userInfo() const { return _userInfo; }
    // The text under kFailureReasonKey, when there is one.
    std::optional<std::string> failureReason() const {
        const auto found = _userInfo.find(kFailureReasonKey);
        if (found == _userInfo.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    std::string _domain;
    int64_t _code;
    std::map<std::string, std::string> _userInfo;
};

}  // namespace objc
}  // namespace vantor
