// The protocol of a host's browser for the authorisation-code grant. The authoriser object retains it.
#pragma once

#include <vantor/objc/VTRAuthCodeGrantConsumer.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor {
namespace objc {

class VTRAuthCodeGrantSource {
public:
    virtual ~VTRAuthCodeGrantSource() = default;
    // Called synchronously on the thread that starts the sign-in: show authorizationUri and report every
    // navigation to consumer.
    virtual void requestAuthorizationCode(const std::optional<std::string>& authorizationUri,
                                          const std::shared_ptr<VTRAuthCodeGrantConsumer>& consumer) = 0;
};

}  // namespace objc
}  // namespace vantor
