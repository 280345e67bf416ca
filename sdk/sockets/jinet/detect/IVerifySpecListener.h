// How a connection spec verifier reports its attempt: verified, failed with the cause, or out of time.
#pragma once

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IVerifySpecListener {
public:
    virtual ~IVerifySpecListener() = default;
    virtual void specVerified() = 0;
    virtual void specFailed(const QDResult& failure) = 0;
    virtual void specTimedOut() = 0;
};

}  // namespace sockets::jinet
