// Arbitrary bytes from the peer as the answer to a WebSocket upgrade, read as a response head by a
// simple HTTP coordinator over a fake lower filter, then judged by the handshake stage's checks
// against the sample key's accept value, with the subprotocol "chat" asked for or not (the first
// byte's low bit). The checks must answer 2000 or 2025 with one of their texts, and pass only a head
// with status 101, a Connection token Upgrade, an Upgrade value websocket and the right accept value.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jinet/connect/JWebSocketHandshake.h"
#include "sockets/jscheduler/JScheduler.h"

using sockets::jhttp::IHttpListener;
using sockets::jhttp::JHttpHeaderInterpreter;
using sockets::jhttp::JHttpResponse;
using sockets::jscheduler::JScheduler;

namespace {

using fuzz::check;

// The accept value of RFC 6455's sample key.
constexpr char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

class Listener : public IHttpListener {
public:
    explicit Listener(const char* protocol) : protocol_(protocol) {}

    void handleHttpCompleted(const JHttpResponse& response) override {
        const QDResult checked = sockets::jinet::checkWebSocketHandshakeResponse(
            response, QDString(kSampleAccept), QDString(protocol_));
        check(checked.getCode() == QDError::eNoError || checked.getCode() == QDError::eBadProtocol,
              "a verdict other than 2000 or 2025");
        if (checked.getCode() != QDError::eNoError) {
            check(std::strstr(checked.getText(), "WebSocket handshake") != nullptr,
                  "a refusal without its text");
            return;
        }
        const JHttpHeaderInterpreter headers(response.getHeaders());
        QDString accept;
        check(response.getStatusCode() == 101, "a status other than 101 passed");
        check(headers.containsHeaderToken("Connection", QDString("Upgrade")), "no Connection Upgrade passed");
        check(headers.containsHeaderValue("Upgrade", QDString("websocket")), "no Upgrade websocket passed");
        check(headers.getHeader("Sec-WebSocket-Accept", accept) &&
                  std::strcmp(accept.c_str(), kSampleAccept) == 0,
              "a wrong accept value passed");
    }
    void handleHttpFailed(const QDResult& /*result*/, const JHttpResponse& /*response*/) override {}
    void handleHttpCancelled() override { check(false, "cancelled without a time-out"); }

private:
    const char* const protocol_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const char* protocol = (data[0] & 1) != 0 ? "chat" : "";
    ++data;
    --size;

    static const auto library = kelcrypto::openssl::LibraryMgr::getInstance();
    static JScheduler scheduler;
    Listener listener(protocol);
    fuzz::runHttpExchange(scheduler, fuzz::makePeerFilter(data, size), "/chat", listener);
    return 0;
}
