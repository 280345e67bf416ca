// Small operations the HTTP engine shares: the Content-Length of a header list, the check for a
// JSON answer, status classes, blanks, text into a memory block, receive-block growth and giving a
// connection up. Stateless.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"

class QDMemBlock;
class QDMemWriter;

namespace sockets::jscheduler {
class ISocketConnectManager;
class JSocket;
}  // namespace sockets::jscheduler

namespace sockets::jhttp {

class JHttpUtil {
public:
    // JHttpHeaderInterpreter::getContentLength over the list.
    static QDResult getContentLength(const JHttpHeaderList& headers, uint64_t& length);
    // 2000 when "Content-Type" is the media type "application/json" (type and subtype without
    // regard to case, parameters after ';' with optional white space) whose charset parameter, if
    // any, names utf-8 (quoted or not, any case); 2008 "Missing Content-Type in the response"
    // without the field and 2008 "Unexpected Content-Type in the response" for any other value.
    static QDResult checkJsonContentType(const JHttpHeaderList& headers);
    // 204, 205 and 304 carry no body.
    static bool isNoContentStatus(int32_t status) { return status == 204 || status == 205 || status == 304; }
    static bool isSuccessStatus(int32_t status) { return status >= 200 && status <= 299; }
    // A blank or a tab: the optional white space around field values and list elements (RFC 9110
    // section 5.6.3).
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    // Moves begin and end of the text [begin, end) past the blanks and tabs at either end.
    static void trimBlanks(const char*& begin, const char*& end);
    // The text's UTF-8 bytes without terminator; a failed write is handed up.
    static QDResult writeString(const QDString& text, QDMemWriter& writer);
    // Grows a receive block of which used bytes are filled, before the next read into it: nothing
    // while more than 2048 bytes are free; otherwise by its own size, to at least 4096 bytes, by at
    // most 65536 bytes, and never beyond 1048576 bytes. The caller finds the block full (its size
    // equal to used) when it may not grow further. A failed resize is handed up, the block as it was.
    static QDResult growBuffer(QDMemBlock& block, uint64_t used);
    // Gives a connection up so that the next exchange opens a new one: closes it, and has the
    // manager (may be null) drop it; a manager over a connection made elsewhere keeps it, closed.
    // The caller has stopped watching it.
    static void closeConnection(jscheduler::ISocketConnectManager* manager, jscheduler::JSocket& connection);
};

}  // namespace sockets::jhttp
