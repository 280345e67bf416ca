// The identity of one cookie: the key under which the cookie jar stores it. Made by the Set-Cookie
// parser (or by a programmatic caller) and handed to HttpCookieManager::setCookie. A plain value.
#pragma once

#include "qdrt/strings/QDString.h"

namespace comm::http {

struct HttpCookieId {
    QDString domain;       // lower-case host or domain, no leading dot
    QDString path;         // cookie path, compared byte for byte
    QDString name;         // compared byte for byte, case counting
    bool hostOnly = true;  // no usable Domain attribute: the cookie belongs to exactly its host
};

}  // namespace comm::http
