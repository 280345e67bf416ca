// Arbitrary bytes from the peer as the answer to a request of a simple HTTP coordinator, read from
// a socket over a fake lower filter in pieces of a size the first byte chooses: line splitting as
// the head stage does it, the status line, header lines and their folds, interim heads and the
// caps, then the body framing and the reuse verdict of the head. The listener must hear exactly
// once, inside start (every byte is there at once), never cancelled; a completed head has an HTTP
// version and a three-digit status, no interim status, named fields without line ends or white
// space in their names, no more bytes than the cap allows, and a length framing within 31 bits;
// a failure is 4004.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzPeer.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/JHttpBodyFraming.h"
#include "sockets/jhttp/JHttpStageReadResponseHeaders.h"
#include "sockets/jscheduler/JScheduler.h"

using sockets::jhttp::IHttpListener;
using sockets::jhttp::JHttpBodyFraming;
using sockets::jhttp::JHttpHeader;
using sockets::jhttp::JHttpResponse;
using sockets::jhttp::JHttpStageReadResponseHeaders;
using sockets::jscheduler::JScheduler;

namespace {

using fuzz::check;

class Listener : public IHttpListener {
public:
    void handleHttpCompleted(const JHttpResponse& response) override {
        ++calls;
        const uint32_t status = response.getStatusCode();
        check(status <= 999, "a status of more than three digits");
        check(status < 100 || status > 199 || status == 101, "an interim head completed the exchange");
        const char* version = response.getVersion().c_str();
        check(std::strlen(version) == 8 && std::strncmp(version, "HTTP/", 5) == 0,
              "a version that is not HTTP's");
        check(std::strchr(response.getReasonPhrase().c_str(), '\r') == nullptr, "a CR in the reason phrase");
        uint64_t bytes = 0;
        for (const JHttpHeader& header : response.getHeaders()) {
            check(header.name.getLength() != 0, "a field without name");
            check(std::strpbrk(header.name.c_str(), " \t\r\n:") == nullptr,
                  "a name a peer may end elsewhere");
            check(std::strpbrk(header.value.c_str(), "\r\n") == nullptr, "a line end inside a value");
            bytes += header.name.getLength() + header.value.getLength();
        }
        // A fold's line end and white space become one blank, so fields never outgrow the head.
        check(bytes <= JHttpStageReadResponseHeaders::kMaxHeadBytes, "fields beyond the head's cap");
        check(response.getSocket() != nullptr, "a completed head without its connection");
        JHttpBodyFraming framing;
        if (!JHttpBodyFraming::derive(response, framing)._isQDResultError()) {
            check(framing.getLength() <= 2147483647u, "a body length beyond 31 bits");
        }
        // The connection has no descriptor here, so only the verdict's safety is under test.
        check(!response.mayReuseConnection(), "a connection without descriptor reused");
    }
    void handleHttpFailed(const QDResult& result, const JHttpResponse& /*response*/) override {
        ++calls;
        check(result.getCode() == QDNetworkError::eHTTPError, "a failure other than 4004");
    }
    void handleHttpCancelled() override { check(false, "cancelled without a time-out"); }

    int calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;

    static JScheduler scheduler;
    Listener listener;
    fuzz::runHttpExchange(scheduler, fuzz::makePeerFilter(data, size, chunk), "/", listener);
    check(listener.calls == 1, "the listener was not told exactly once");
    return 0;
}
