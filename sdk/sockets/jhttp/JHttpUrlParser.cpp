#include "sockets/jhttp/JHttpUrlParser.h"

#include <cstdint>

namespace sockets::jhttp {

namespace {

constexpr uint16_t kDefaultHttpsPort = 443;

// The count of a substr from start up to end, or to the text's end when end is npos.
size_t urlCountTo(size_t start, size_t end) {
    return end == QDString::npos ? QDString::npos : end - start;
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

    if (text.charAt(position) == '[') {
        const size_t close = text.find("]", position + 1);
        // An unclosed bracket makes the rest of the text the host, with nothing behind it.
        host = text.substr(position + 1, urlCountTo(position + 1, close));
        position = close == QDString::npos ? QDString::npos : close + 1;
        const char next = text.charAt(position);
        if (next != 0 && next != ':' && next != '/') {
            return;
        }
    } else {
        const size_t hostEnd = text.findFirstOf(":/", position);
        host = text.substr(position, urlCountTo(position, hostEnd));
        position = hostEnd;
    }
    (void)host.toLower();

    if (text.charAt(position) == ':') {
        const size_t portEnd = text.find("/", position + 1);
        if (!readPort(text.substr(position + 1, urlCountTo(position + 1, portEnd)), port)) {
            return;
        }
        position = portEnd;
    }
    if (text.charAt(position) == '/') {
        const size_t hash = text.find("#", position + 1);
        path = text.substr(position + 1, urlCountTo(position + 1, hash));
        if (hash != QDString::npos) {
            fragment = text.substr(hash + 1, QDString::npos);
        }
    }
    valid = true;
}

}  // namespace sockets::jhttp
