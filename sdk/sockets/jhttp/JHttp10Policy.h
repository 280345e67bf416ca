// The HTTP/1.0 policy: sets the version and no field.
#pragma once

#include "sockets/jhttp/IHttpPolicy.h"

namespace sockets::jhttp {

class JHttp10Policy : public IHttpPolicy {
public:
    JHttp10Policy() = default;

    // Version "HTTP/1.0"; the fields stay as they are.
    void applyTo(JHttpRequest& request) override;
};

}  // namespace sockets::jhttp
