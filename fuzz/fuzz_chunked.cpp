// Arbitrary bytes from the peer through the chunked response reader, handed over in pieces and read
// with buffers of varying sizes: it must never read outside its buffers, must hand out no more than
// it is given room for, and must end every body with done or a failure, making progress on each
// call that does neither.
#include <cstddef>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzPeer.h"
#include "sockets/jhttp/JHttpChunkedResponseReader.h"
#include "sockets/jscheduler/JSocket.h"

using sockets::jhttp::JHttpChunkedResponseReader;
using sockets::jscheduler::JSocket;

using fuzz::check;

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
    auto socket = std::make_shared<JSocket>();
    socket->pushFilter(lower);

    JHttpChunkedResponseReader reader(socket);
    std::vector<uint8_t> buffer(readSize);
    size_t total = 0;
    for (size_t calls = 0;; ++calls) {
        check(calls <= size + 1, "a call made no progress");
        uint64_t got = 0;
        bool done = false;
        const QDResult result = reader.read(buffer.data(), buffer.size(), &got, &done);
        check(got <= buffer.size(), "more data than room");
        total += got;
        check(total <= size, "more data than bytes fed");
        if (done || result.getCode() != QDError::eNoError) {
            check(!done || result.getCode() == QDError::eNoError, "done with a failure");
            check(result.getCode() != QDError::eTimeout, "waiting after the peer closed");
            break;
        }
    }
    return 0;
}
