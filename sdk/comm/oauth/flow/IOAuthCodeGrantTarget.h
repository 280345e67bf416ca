// Hears the one outcome of a code-grant request: the authorization code or a failure. Held by
// shared pointer by the code-grant source adapter; called on the host's thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class IOAuthCodeGrantTarget {
public:
    virtual ~IOAuthCodeGrantTarget() = default;

    virtual QDResult handleCodeGrant(const QDString& authorizationCode) = 0;
    virtual QDResult handleFailure(const QDResult& failure) = 0;
};

using IOAuthCodeGrantTargetPtr = std::shared_ptr<IOAuthCodeGrantTarget>;

}  // namespace comm::http::auth
