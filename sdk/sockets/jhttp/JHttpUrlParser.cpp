#include "sockets/jhttp/JHttpUrlParser.h"

#include <cstdint>

namespace sockets::jhttp {

namespace {

constexpr uint16_t kDefaultHttpsPort = 443;

// What ends the host and the port: the path, the query or the fragment.
constexpr char kAuthorityEnd[] = "/?#";

// The count of a substr from start up to end, or to the text's end when end is npos.
size_t urlCountTo(size_t start, size_t end) {
    return end == QDString::npos ? QDString::npos : end - start;
}

// A port is written in decimal digits only: a sign, blanks or letters make it no port.
bool isDigitsOnly(const QDString& text) {
    return text.getLength() != 0 && text.findFirstNotOf("0123456789") == QDString::npos;
}

}  // namespace

JHttpUrlParser::JHttpUrlParser(const QDString& text) {
    size_t schemeEnd = text.find("://");
    // A "://" behind a "/", "?" or "#" belongs to a path or query ("/login?next=http://other"),
    // not to a scheme: taking it for one would send the request to that other host.
    if (schemeEnd != QDString::npos && text.findFirstOf("/?#") < schemeEnd) {
        schemeEnd = QDString::npos;
    }
    size_t position = 0;
    if (schemeEnd == QDString::npos) {
        scheme = "http";
    } else {
        scheme = text.substr(0, schemeEnd);
        // Folding ASCII letters in place cannot fail.
        (void)scheme.toLower();
        position = schemeEnd + 3;
    }
    if (scheme == "https") {
        port = kDefaultHttpsPort;
    }
    // User information ("user:password@") is not understood: taken for the host it would send the
    // name with the "@" to the resolver, or a password along, and a connection to where nobody
    // asked. An "@" anywhere before the path, the query or the fragment makes the text no URL.
    if (text.find("@", position) < text.findFirstOf(kAuthorityEnd, position)) {
        return;
    }

    if (text.charAt(position) == '[') {
        // The bracket closes before the path, the query or the fragment begin, or the host is not
        // closed: "https://[::1/token" names no server, and a "]" further on is no end of a host.
        // Brackets do not nest.
        const size_t close = text.findFirstOf("[]/?#", position + 1);
        if (text.charAt(close) != ']') {
            return;
        }
        host = text.substr(position + 1, close - position - 1);
        position = close + 1;
        // Behind the bracket only a port or the path may follow.
        const char next = text.charAt(position);
        if (next != 0 && next != ':' && next != '/') {
            return;
        }
    } else {
        const size_t hostEnd = text.findFirstOf(":/?#", position);
        host = text.substr(position, urlCountTo(position, hostEnd));
        position = hostEnd;
    }
    (void)host.toLower();

    if (text.charAt(position) == ':') {
        const size_t portEnd = text.findFirstOf(kAuthorityEnd, position + 1);
        const QDString portText = text.substr(position + 1, urlCountTo(position + 1, portEnd));
        if (!isDigitsOnly(portText) || !readPort(portText, port)) {
            return;
        }
        position = portEnd;
    }
    // The path starts after its "/"; a query straight after the host ("host?x") belongs to it too,
    // so that the resource keeps it and the host never does.
    const char pathStart = text.charAt(position);
    if (pathStart == '/' || pathStart == '?') {
        const size_t begin = pathStart == '/' ? position + 1 : position;
        const size_t hash = text.find("#", begin);
        path = text.substr(begin, urlCountTo(begin, hash));
        position = hash;
    }
    if (text.charAt(position) == '#') {
        fragment = text.substr(position + 1, QDString::npos);
    }
    valid = true;
}

}  // namespace sockets::jhttp
