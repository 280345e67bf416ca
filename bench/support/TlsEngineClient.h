// The HTTP engine over TLS as a client of the HTTPS benchmarks, with no layer above it: the
// benchmark's thread drives a JScheduler; a connection is the plan a connector runs (a
// JDirectConnectorStage to 127.0.0.1, then the stage of the installed TLS connector factory for
// "server.test"), and requests go through a JSimpleHttpDataCoordinator over a JSocketSimpleManager
// holding the plan's socket (jhttp's JHttpGetClient), each body read into a reused buffer. Fetches
// go over one kept connection, or over a new one each time, which is closed after its response.
// Header-only: only the programs that link jinet and qd_test_support include it. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/support/EngineGet.h"
#include "bench/support/NginxTlsPeer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace qdbench {

class TlsEngineClient {
public:
    // GETs of path from nginx at port, through a network instance whose configuration config holds the
    // TLS services (it must outlive the client).
    TlsEngineClient(sockets::jinet::JInetConfig& config, uint16_t port, const char* path, bool keepConnection)
        : keepConnection_(keepConnection),
          port_(port),
          path_(path),
          plan_(config),
          target_(std::make_shared<sockets::jinet::JAddress>(config.getAddressResolver(), QDString(""),
                                                             sockets::jscheduler::kLoopbackAddress,
                                                             sockets::jscheduler::IPV6{})),
          client_(false) {}

    // One GET: true when the answer is a 200 with expected body bytes; otherwise false with
    // failure() set.
    bool fetch(uint64_t expected) {
        failure_.clear();
        if (socket_ == nullptr && !connect()) {
            return false;
        }
        failure_ = engineGet(client_, scheduler_, path_, expected);
        if (!keepConnection_) {
            socket_->close();
            socket_.reset();
        }
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    // A new TLS connection under a server identifier of its own, for the requests to follow.
    bool connect() {
        const uint64_t identifier[2] = {++connections_, 0};
        const QDMemBlock serverId(identifier, sizeof(identifier));
        socket_ = plan_.connect(scheduler_, target_, port_, QDString(kTlsHost), serverId);
        if (socket_ == nullptr) {
            failure_ = plan_.failure();
            return false;
        }
        const QDResult opened = client_.open(socket_, kTlsHost);
        if (opened._isQDResultError()) {
            failure_ = opened.getText();
            return false;
        }
        return true;
    }

    const bool keepConnection_;
    const uint16_t port_;
    const char* const path_;
    sockets::jscheduler::JScheduler scheduler_;
    sockets::jinet::testing::JTlsPlan plan_;
    const sockets::jinet::JAddressPtr target_;  // 127.0.0.1
    sockets::jhttp::JHttpGetClient client_;     // counts the bodies without keeping them
    sockets::jscheduler::JSocketPtr socket_;    // the connection of the next request; empty: none yet
    uint64_t connections_ = 0;                  // connections made; each names its server identifier
    std::string failure_;                       // why the last call failed; empty when it did not
};

}  // namespace qdbench
