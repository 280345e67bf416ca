// A URL read from text such as a redirect target or a service address:
// [scheme "://"] host [":" port] ["/" path ["#" fragment]], the host possibly an IPv6 address in
// brackets. Without a scheme it is "http". Scheme and host are lower-cased; user information in
// front of the host is not recognised. A text that cannot be understood leaves the URL not valid.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpUrl.h"

namespace sockets::jhttp {

class JHttpUrlParser : public JHttpUrl {
public:
    explicit JHttpUrlParser(const QDString& text);
};

}  // namespace sockets::jhttp
