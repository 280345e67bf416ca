// The record work of a packet filter (JSocketPacketFilter): turns plain data into packets for the
// wire, and bytes from the wire into plain data. Implemented by the TLS filter's packet processor;
// shared by the two halves of its filter. Called on the socket's scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jscheduler {

class IPacketFilterProcessor {
public:
    virtual ~IPacketFilterProcessor() = default;

    // Appends to out the packets that carry length bytes of data: 2000, or a failure (nothing of
    // the data is then sent).
    virtual QDResultCode protect(const uint8_t* data, uint64_t length, QDMemWriter& out) = 0;
    // Consumes the received bytes and appends to out the plain data they complete, keeping a
    // partial packet itself: 2000; 2014 when the peer ended the stream (plain data appended before
    // it still counts); or a failure.
    virtual QDResultCode process(const QDMemBlock& received, QDMemWriter& out) = 0;
};

}  // namespace sockets::jscheduler
