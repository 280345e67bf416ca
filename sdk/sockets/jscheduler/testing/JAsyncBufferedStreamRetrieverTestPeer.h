// Test access to a JAsyncBufferedStreamRetriever: the time rewind and start wait for a read in progress.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"

namespace sockets::jscheduler {

class JAsyncBufferedStreamRetrieverTestPeer {
public:
    // On the thread that calls rewind and start.
    static void setStopTimeout(JAsyncBufferedStreamRetriever& retriever, uint32_t timeoutMs) {
        retriever.stopTimeoutMs_ = timeoutMs;
    }
};

}  // namespace sockets::jscheduler
