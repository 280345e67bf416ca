// Told once that a verify coordinator's walk has ended, whether or not an entry was verified.
#pragma once

namespace sockets::jinet {

class IVerifyListener {
public:
    virtual ~IVerifyListener() = default;
    virtual void verifyCompleted() = 0;
};

}  // namespace sockets::jinet
