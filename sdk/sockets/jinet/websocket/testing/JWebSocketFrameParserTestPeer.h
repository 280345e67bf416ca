// Test access to a frame parser's buffer. For tests and fuzz targets only.
#pragma once

#include <cstddef>

#include "sockets/jinet/websocket/JWebSocketFrameParser.h"

namespace sockets::jinet {

class JWebSocketFrameParserTestPeer {
public:
    // The bytes held for an incomplete frame.
    static size_t bufferedSize(const JWebSocketFrameParser& parser) { return parser._end - parser._start; }
    // The size of the block the next bytes go to; 0 without one.
    static size_t bufferCapacity(const JWebSocketFrameParser& parser) {
        return parser._block != nullptr ? parser._block->getSize() : 0;
    }
};

}  // namespace sockets::jinet
