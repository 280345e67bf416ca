// A body stage that reads a response body and drops it, so that the connection can carry the next
// request: a Content-Length body is read to its last byte, a chunked body is decoded to its end,
// and then the connection is handed on only when the response allows another exchange on it
// (JHttpResponse::mayReuseConnection); otherwise it is closed. A body that cannot be drained
// exactly (it runs until the peer closes, or it is longer than the discard limit) is not read at
// all: the connection is closed instead, since bytes of it left behind would be taken for the next
// response. A closed connection is dropped from the connect manager as well, so that the next
// exchange opens a new one. Owned by a shared pointer; scheduler thread only.
#pragma once

#include <cstdint>

#include "sockets/jhttp/JHttpStageReadBodyBase.h"

namespace sockets::jhttp {

class JHttpStageDiscardResponseBody : public JHttpStageReadBodyBase {
public:
    // The most body bytes the stage reads; 0: the Content-Length. A chunked body longer than a
    // limit set here has its connection closed.
    void setDiscardLimit(uint64_t limit) { discardLimit_ = limit; }
    // Hands the drained connection on whatever the response's reuse verdict says: the head opened
    // a tunnel (a CONNECT answer), whose bytes follow the body and which the HTTP rules of reuse do
    // not govern. Off at construction.
    void setKeepConnection(bool keep) { keepConnection_ = keep; }

    // Decides how the body goes: nothing to drop (completes at once), drained, or the connection
    // closed once it is handed over.
    void start(IScheduler* scheduler) override;

protected:
    void handleReadable() override;

private:
    enum class Mode { eDrainLength, eDrainChunked, eClose };

    void drainLength();
    void drainChunked();
    // The body is drained: completes, after closing the connection unless the response lets it
    // carry another exchange.
    void handOn();
    // Closes the connection (it is not reused) and completes.
    void closeConnection();

    uint64_t discardLimit_ = 0;  // bytes; 0: the Content-Length (no limit on a chunked body)
    bool keepConnection_ = false;
    Mode mode_ = Mode::eDrainLength;
    uint64_t left_ = 0;  // bytes still to drop; for a chunked body, what the limit still allows
};

}  // namespace sockets::jhttp
