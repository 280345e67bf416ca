// The client's side of the WebSocket opening handshake (RFC 6455) apart from the exchange: the
// accept value a server owes for a key, and the checks of the server's response head. Free
// functions over the caller's values; any thread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jinet {

// The Sec-WebSocket-Accept value for key: Base64 of the SHA-1 of key and the protocol's GUID, 28
// characters. A failure of the digest or the coding is passed up.
QDResult makeWebSocketAccept(const QDString& key, QDString& accept);

// Whether the response completes the handshake, checked in this order, the first mismatch failing
// with 2025: status 101 ("Received status code %d during WebSocket handshake"); a "Connection"
// header holding the token "Upgrade" ("Response does not have Connection header with Upgrade option
// during WebSocket handshake"); an "Upgrade" header "websocket" in any letter case ("Response does
// not provide an Upgrade header to WebSocket protocol during WebSocket handshake"); the first
// "Sec-WebSocket-Accept" present ("Received no response nonce during WebSocket handshake") and equal
// to expectedAccept byte for byte ("Received invalid response nonce during WebSocket handshake");
// and, when protocol is not empty, a "Sec-WebSocket-Protocol" header (when there is one) that,
// blanks, tabs, CR and LF trimmed, equals it ("Received unexpected WebSocket protocol response
// during WebSocket handshake"). 2000 when all hold.
QDResult checkWebSocketHandshakeResponse(const jhttp::JHttpResponse& response, const QDString& expectedAccept,
                                         const QDString& protocol);

}  // namespace sockets::jinet
