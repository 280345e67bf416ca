// A layer that hands out bytes read ahead before it was pushed: the socket puts one below a new
// protocol filter when its line reader holds unconsumed bytes, so that the new layer receives the
// bytes that arrived behind a handshake first. Owns a copy of those bytes; stays in the chain,
// passing everything through, once they are handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class JSocketBufferingFilter : public JSocketFilter {
public:
    // Holds a copy of size bytes.
    JSocketBufferingFilter(const uint8_t* bytes, size_t size);

    // Passed down.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // While bytes are held, copies as many of them as fit and answers 2000 without reading below,
    // even when fewer than length were held; afterwards passed down.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    QDResult flush() override;
    QDResultCode hasPendingOutput() override;
    // True while bytes are held, then the answer of the filter below.
    bool hasPendingInput() override;

private:
    std::vector<uint8_t> bytes_;  // the bytes handed over at construction
    size_t handedOut_ = 0;        // bytes of bytes_ already read; bytes_.size() once drained
};

}  // namespace sockets::jscheduler
