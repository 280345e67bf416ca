// The record work of a packet filter (JSocketPacketFilter): turns plain data into packets for the
// wire, and bytes from the wire into plain data. Implemented by the TLS filter's packet processor;
// shared by the two halves of its filter. Called on the socket's scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jscheduler {

class IPacketFilterProcessor {
public:
    virtual ~IPacketFilterProcessor() = default;

    // Appends to out the packets that carry length bytes of data: 2000, or a failure (nothing of
    // the data is then sent).
    virtual QDResultCode protect(const uint8_t* data, uint64_t length, QDMemWriter& out) = 0;
    // Decodes the received bytes, from the reader's position on, into the length bytes at plain (got:
    // how many it wrote) and moves the reader past what it took, keeping a partial packet itself. It
    // stops once plain is full: the rest then waits, inside or in received, for the next call; a
    // call that leaves room in plain has taken every received byte. 2000; 2014 when the peer ended
    // the stream; or a failure; the bytes written before either still count. The packets it has to
    // send by itself while decoding (an answer to what the peer asked below the data) are appended
    // to toSend, also with a failure; they go out behind the packets already made and before any
    // that a later protect makes.
    virtual QDResultCode process(QDMemReader& received, uint8_t* plain, uint64_t length, uint64_t& got,
                                 QDMemWriter& toSend) = 0;
    // Whether it keeps bytes it received that process has not handed out as plain data: a packet
    // only partly received, or data decoded beyond plain.
    virtual bool hasBufferedInput() = 0;
};

}  // namespace sockets::jscheduler
