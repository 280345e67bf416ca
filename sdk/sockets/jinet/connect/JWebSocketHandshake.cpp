/*
 * Computes the accept value a server owes for a key and checks a server's upgrade response in a
 * fixed order, returning the first mismatch as eBadProtocol with its text.
 */
#include "sockets/jinet/connect/JWebSocketHandshake.h"

#include <memory>
#include <string>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDSha1.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace sockets::jinet {

namespace {

// The GUID that RFC 6455 appends to the key.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// What is trimmed from the ends of the subprotocol answer.
constexpr char kTrimmed[] = " \t\r\n";

// Uses the length, not the terminator, so embedded zero bytes survive and comparisons are byte for
// byte.
std::string bytesOf(const QDString& text) {
    return std::string(text.c_str(), static_cast<size_t>(text.getLength()));
}

// Text made only of blanks gives empty; for example, " \t chat" has first = 3 and last = 6, so
// substr(3, 4) gives "chat".
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kTrimmed) - first + 1);
}

QDResult mismatch(const char* text) {
    return QDResult(QDError::eBadProtocol, text, QD_LOCATION);
}

}  // namespace

QDResult makeWebSocketAccept(const QDString& key, QDString& accept) {
    std::shared_ptr<kelcrypto::IHash> sha1;
    QD_RETURN_IF_ERROR(kelcrypto::openssl::QDSha1::create(sha1));
    // The digest input is the key's bytes followed directly by the GUID, with no separator.
    const std::string keyed = bytesOf(key) + kAcceptGuid;
    const QDMemBlock input(keyed.data(), keyed.size());
    QDMemReader reader(input);
    QDMemBlock digest;
    QDMemWriter writer(digest);
    QD_RETURN_IF_ERROR(sha1->hash(reader, writer));
    // The SHA-1 digest is 20 bytes, so its Base64 form is 28 characters with padding.
    QD_RETURN_IF_ERROR(QDBase64::encode(accept, digest.getData(), digest.getSize(), 0));
    return QDError::eNoError;
}

QDResult checkWebSocketHandshakeResponse(const jhttp::JHttpResponse& response, const QDString& expectedAccept,
                                         const QDString& protocol) {
    if (response.getStatusCode() != 101) {
        const std::string text = "Received status code " + std::to_string(response.getStatusCode()) +
                                 " during WebSocket handshake";
        return mismatch(text.c_str());
    }
    const jhttp::JHttpHeaderInterpreter headers(response.getHeaders());
    // A token test accepts a list such as "keep-alive, Upgrade", while the Upgrade header is
    // tested as a whole value.
    if (!headers.containsHeaderToken("Connection", QDString("Upgrade"))) {
        return mismatch(
            "Response does not have Connection header with Upgrade option during WebSocket handshake");
    }
    if (!headers.containsHeaderValue("Upgrade", QDString("websocket"))) {
        return mismatch(
            "Response does not provide an Upgrade header to WebSocket protocol during WebSocket handshake");
    }
    QDString accept;
    if (!headers.getHeader("Sec-WebSocket-Accept", accept)) {
        return mismatch("Received no response nonce during WebSocket handshake");
    }
    // Case-sensitive: an accept value that differs only in letter case fails here.
    if (bytesOf(accept) != bytesOf(expectedAccept)) {
        return mismatch("Received invalid response nonce during WebSocket handshake");
    }
    QDString answered;
    // An empty protocol skips this check; when one was asked for, a missing header still passes,
    // and only a present header that differs after trimming fails.
    if (protocol.getLength() != 0 && headers.getHeader("Sec-WebSocket-Protocol", answered) &&
        trimmed(bytesOf(answered)) != bytesOf(protocol)) {
        return mismatch("Received unexpected WebSocket protocol response during WebSocket handshake");
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
