#include "sockets/jhttp/JProxyUrlParser.h"

#include "sockets/jhttp/JProxyUserInfo.h"

namespace sockets::jhttp {

namespace {

// Trimmed from both ends of the host and the port text.
constexpr char kBlanks[] = " \n\r\t";

QDString trimmed(const QDString& text) {
    QDString copy(text);
    (void)copy.trim(kBlanks);  // a set of characters is given, so trimming cannot fail
    return copy;
}

}  // namespace

JProxyUrlParser::JProxyUrlParser(const QDString& text) {
    port = 0;
    // The text up to an "@" would be taken for the host, or the text behind it for the port's tail.
    const size_t colon = text.findLastOf(":");
    if (colon == QDString::npos || JProxyUserInfo::isIn(text)) {
        return;
    }
    host = trimmed(text.substr(0, colon));
    if (host.getLength() == 0) {
        return;
    }
    if (host.startsWith("[") == QDStatus::eYes && host.endsWith("]") == QDStatus::eYes) {
        host = trimmed(host.substr(1, host.getLength() - 2));
        // "[]" names no host any more than an empty text does.
        if (host.getLength() == 0) {
            return;
        }
    }
    valid = readPort(trimmed(text.substr(colon + 1, QDString::npos)), port);
}

}  // namespace sockets::jhttp
