// A record layer of a socket's chain: a processor (IPacketFilterProcessor) turns the plain data
// written through it into packets and the bytes read from below into plain data, decoded straight
// into the reader's buffer. The TLS filter is one of these. Holds at most one batch of packets not
// yet passed down (flush and hasPendingOutput report it) and the plain data decoded beyond the
// reader's buffer, not yet read.
//
// Owns its buffers; shares the processor. Used on the socket's scheduler thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jscheduler/IPacketFilterProcessor.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class JSocketPacketFilter : public JSocketFilter {
public:
    // The starting size of the buffers.
    static constexpr size_t kStartCapacity = 4096;
    // The most bytes one read takes from below at a time: three quarters of a full TLS record, so
    // that a stream of full records costs about one system call per record instead of four.
    static constexpr size_t kBatchSize = 12288;
    // The most batches one read takes from below while they come full and the caller's buffer has
    // room for more than they decoded: enough for several full TLS records, and a bound on the time
    // one read holds the thread.
    static constexpr size_t kMaxBatchesPerRead = 5;

    // The bytes remaining in initial (plain data that arrived before the filter) are copied and
    // moved past; the first reads deliver them, as they are, before anything from below.
    JSocketPacketFilter(std::shared_ptr<IPacketFilterProcessor> processor, QDMemReader& initial);

    // Turns the data into packets and sends what the socket takes; the rest leaves with later
    // flushes or writes. 2000 with written = length; 2024 with written 0 while packets of an earlier
    // write are still unsent; the processor's failure (written 0, nothing sent) or the failure below.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // Decoded plain data: first what is held, then what reads from below complete (one of at most
    // kBatchSize bytes, more while each fills a batch and what they decoded does not fill the
    // rest of buffer, up to kMaxBatchesPerRead). 2000 with bytes; 2024 when nothing is held and no whole
    // packet arrived; 2014 once the stream ended and everything held was read; the failure below or the
    // processor's, at once or, when bytes were handed out in the same call, by the next read once the
    // bytes before it are read. 2007 "No forwarding filter" before setNext. Packets the processor
    // makes by itself while decoding join the held ones and are flushed at once; what the socket
    // does not take stays pending (hasPendingOutput) for the next write or flush.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    // 1502 when no packets are held, else sends what the socket takes: 1502 all, 1501 some, 1500
    // none; or the failure below.
    QDResult flush() override;
    // 1001 while packets are held unsent, else 1000.
    QDResultCode hasPendingOutput() override;
    // True while decoded data, the end of the stream or a failure waits to be read; otherwise the
    // filter below's answer (a part of a packet held by the processor needs more bytes from below).
    bool hasPendingInput() override;
    // True while the processor keeps bytes it has not decoded (a packet only partly received);
    // otherwise the filter below's answer.
    bool hasPartialInput() override;

private:
    struct InputState {
        QDMemStore received;         // bytes of the last read from below; at most kBatchSize
        QDMemReader receivedReader;  // over received: the bytes the processor has not taken
        // Plain data not yet handed out, at [heldStart, heldEnd); its size is its room. Emptied by
        // moving the offsets: it is not secure, and plain data goes on to the caller anyway.
        QDMemBlock held;
        size_t heldStart = 0;  // bytes of held already handed out
        size_t heldEnd = 0;    // bytes of held in use
        bool ended = false;    // the stream below ended (final)
        QDResult failure;      // a processor failure met after bytes were handed out, for the next read
    };
    struct OutputState {
        // The packets of the last write and those the processor made by itself since; the logical
        // size is what to send.
        QDMemStore packets;
        uint64_t sent = 0;  // bytes of packets passed down
    };

    QDResult flushOutput();
    // Replaces the held packets with those of the data: 2000 or the processor's code.
    QDResultCode encode(const uint8_t* data, uint64_t length);
    // Copies up to length bytes of held data to buffer; returns the count. Once all is handed out,
    // held starts again from its beginning.
    uint64_t handOut(uint8_t* buffer, uint64_t length);
    // Reads once from below into received: 2000 (also when the stream ended, which sets ended) or
    // the failure below.
    QDResult readBelow();
    // Hands received to the processor, which decodes into buffer from count on, up to length (count
    // grows by what it wrote), and into held what does not fit, and flushes the packets it made by
    // itself: 2000 (also when the processor reports the end, which sets ended) or the processor's
    // code.
    QDResultCode decodeReceived(uint8_t* buffer, uint64_t length, uint64_t& count);

    std::shared_ptr<IPacketFilterProcessor> processor_;  // shared by both halves; never empty
    InputState input_;
    OutputState output_;
};

}  // namespace sockets::jscheduler
