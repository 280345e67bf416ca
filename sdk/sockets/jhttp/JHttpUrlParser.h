// A URL read from text such as a redirect target or a service address:
// [scheme "://"] host [":" port] [("/" path | "?" query)] ["#" fragment], the host possibly an IPv6
// address in brackets. Without a scheme it is "http". Scheme and host are lower-cased; the host ends
// at ":", "/", "?" or "#", the port (decimal digits only, 1 to 65534) at "/", "?" or "#". A host in
// brackets holds no bracket and is closed before any "/", "?" or "#", and after its "]" the text
// ends or goes on with ":" or "/". User information in front of the host is not understood: an "@"
// before the path, the query or the fragment leaves the URL not valid, as does any other text that
// cannot be understood.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpUrl.h"

namespace sockets::jhttp {

class JHttpUrlParser : public JHttpUrl {
public:
    explicit JHttpUrlParser(const QDString& text);
};

}  // namespace sockets::jhttp
