// Arbitrary bytes from the peer through the imitation-TLS record reader, handed over in pieces and
// read with buffers of varying sizes: it must never read outside its buffers, must deliver exactly
// the payloads of the well-formed records that precede the first bad header, and must refuse that
// header (4003) for good.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzPeer.h"
#include "sockets/jscheduler/JSocketFilterFakeSSL.h"

using sockets::jscheduler::JSocketFilterFakeSSL;

namespace {

using fuzz::check;

// The payloads of the records before the first bad header, and whether one was met.
std::vector<uint8_t> expectedPayload(const uint8_t* data, size_t size, bool& refused) {
    std::vector<uint8_t> payload;
    size_t position = 0;
    refused = false;
    while (size - position >= JSocketFilterFakeSSL::kHeaderSize) {
        const size_t length = static_cast<size_t>(data[position + 3]) << 8 | data[position + 4];
        if (length == 0 || length > JSocketFilterFakeSSL::kMaxReadPayload) {
            refused = true;
            return payload;
        }
        position += JSocketFilterFakeSSL::kHeaderSize;
        const size_t take = std::min(length, size - position);
        payload.insert(payload.end(), data + position, data + position + take);
        position += take;
    }
    return payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the piece size from below and the read size.
    const size_t chunk = 1 + data[0] % 64;
    const size_t readSize = 1 + data[1] % 200;
    data += 2;
    size -= 2;

    const auto lower = fuzz::makePeerFilter(data, size, chunk);
    JSocketFilterFakeSSL filter;
    filter.setNext(lower);

    std::vector<uint8_t> delivered;
    // An exactly sized buffer, so that a write past its end is caught.
    std::vector<uint8_t> buffer(readSize);
    QDResult result;
    for (;;) {
        uint64_t got = 0;
        result = filter.read(buffer.data(), buffer.size(), &got);
        if (result.getCode() != QDError::eNoError) {
            break;
        }
        check(got <= buffer.size(), "count beyond the buffer");
        delivered.insert(delivered.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
    bool refused = false;
    check(delivered == expectedPayload(data, size, refused), "payload differs from the records");
    if (refused) {
        check(result.getCode() == QDNetworkError::eSSLError, "bad header not refused");
        uint64_t got = 0;
        check(filter.read(buffer.data(), buffer.size(), &got).getCode() == QDNetworkError::eSSLError,
              "refusal not kept");
    } else {
        check(result.getCode() == QDError::eEnd, "stream did not end");
    }
    return 0;
}
