// The engine's URL value: scheme, host, port, path and fragment, filled by JHttpUrlBuilder,
// JHttpUrlParser or JProxyUrlParser, which only construct. Callers read the fields directly.
// Nothing is decoded: percent-escapes stay as they are.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {

class JHttpUrl {
public:
    JHttpUrl() = default;
    JHttpUrl(const JHttpUrl& other) = default;
    JHttpUrl& operator=(const JHttpUrl& other) = default;
    virtual ~JHttpUrl() = default;

    // The text could be understood.
    bool isValid() const { return valid; }
    // Scheme, "://", host and port, resource; empty when not valid.
    QDString toString() const;
    // The host alone for "http" on port 80 and "https" on port 443, else host, ":" and port. A host
    // with a colon (an IPv6 address) is written in brackets. Empty when not valid.
    QDString getHostPort() const;
    // "/" and the path without its leading slashes (a path of slashes only stays as it is), then
    // "#" and the fragment when there is one; so an empty path gives "/". Empty when not valid.
    QDString getResource() const;

    // Lower case after parsing; "http" for built URLs; empty after JProxyUrlParser.
    QDString scheme;
    // Everything after the first "/" behind the host up to "#", without that "/"; holds the query.
    QDString path;
    // The text after "#"; empty when none.
    QDString fragment;
    // Host name or address text, lower case after parsing; an IPv6 address without brackets.
    QDString host;
    // 80 unless the scheme is "https" (443) or the text names one; 0 after JProxyUrlParser until read.
    uint16_t port = 80;

protected:
    // The port text as a decimal number (leading blanks and a sign allowed, anything after the
    // digits ignored) into port when it is from 1 to 65534; false, port untouched, otherwise.
    static bool readPort(const QDString& text, uint16_t& port);

    bool valid = false;
};

}  // namespace sockets::jhttp
