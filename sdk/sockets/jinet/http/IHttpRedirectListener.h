// What the owner of a redirect-following fetch hears of the redirects it follows, on the fetch's
// scheduler thread, before the outcome. Held by raw pointer; it must outlive the fetch.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class IHttpRedirectListener {
public:
    virtual ~IHttpRedirectListener() = default;

    // A redirect answer with this status is about to be followed to location (as the server sent it).
    virtual void handleRedirect(const QDString& location, uint32_t status) = 0;
    // One redirect more than the limit allows came: the fetch fails next.
    virtual void handleRedirectLimit() = 0;
};

}  // namespace sockets::jinet
