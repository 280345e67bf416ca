// Test access to a frame parser's buffer. For tests and fuzz targets only.
#pragma once

#include <cstddef>

#include "sockets/jinet/websocket/JWebSocketFrameParser.h"

namespace sockets::jinet {

class JWebSocketFrameParserTestPeer {
public:
    static size_t bufferedSize(const JWebSocketFrameParser& parser) { return parser._buffer.getSize(); }
    static size_t bufferCapacity(const JWebSocketFrameParser& parser) { return parser._buffer.getCapacity(); }
};

}  // namespace sockets::jinet
