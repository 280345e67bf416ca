/*
 * Reads first hand out a copy of the bytes given at construction, then go to the next filter;
 * writes, flush and the output query pass straight down. handedOut_ only grows, marking how much
 * of the copy is read.
 */
#include "sockets/jscheduler/JSocketBufferingFilter.h"

#include <algorithm>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

JSocketBufferingFilter::JSocketBufferingFilter(const uint8_t* bytes, size_t size)
    : bytes_(bytes, bytes + size) {}

QDResult JSocketBufferingFilter::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    return getNext()->write(data, length, written);
}

QDResult JSocketBufferingFilter::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    QD_REQUIRE(got != nullptr);
    const size_t held = bytes_.size() - handedOut_;
    if (held == 0) {
        return getNext()->read(buffer, length, got);
    }
    // A read never joins held bytes with the next filter's: with 5 held and length 8 it gives 5,
    // and only the following read reaches down.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(held, length));
    std::memcpy(buffer, bytes_.data() + handedOut_, count);
    handedOut_ += count;
    *got = count;
    return QDError::eNoError;
}

QDResult JSocketBufferingFilter::flush() {
    return getNext()->flush();
}

QDResultCode JSocketBufferingFilter::hasPendingOutput() {
    return getNext()->hasPendingOutput();
}

bool JSocketBufferingFilter::hasPendingInput() {
    return handedOut_ < bytes_.size() || getNext()->hasPendingInput();
}

}  // namespace sockets::jscheduler
