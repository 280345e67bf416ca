// A policy stamps the protocol version and the standard header fields on a request right before
// the coordinator builds the request stages, once per start. Policies are shared by pointer
// between the coordinators of one connection and set up right after construction.
#pragma once

#include <memory>

namespace sockets::jhttp {

class JHttpRequest;

class IHttpPolicy {
public:
    virtual ~IHttpPolicy() = default;

    virtual void applyTo(JHttpRequest& request) = 0;
};

using IHttpPolicyPtr = std::shared_ptr<IHttpPolicy>;

}  // namespace sockets::jhttp
