// Test helper: GET requests over one connected socket (plain, or with the filters of a connection
// plan such as TLS) with a JSimpleHttpDataCoordinator on a scheduler that the caller's thread
// drives: the status, the body's size and, when kept, the body of each response. The coordinator is
// made once and started again for every request; the body is read into one reused buffer. For test
// programs and benchmarks only; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttp11Policy.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"

namespace sockets::jhttp {

class JHttpGetClient : public IHttpCoordListener, public IHttpBodyListener {
public:
    // The exchange's overall and inactivity time-out; only a broken exchange comes near it.
    static constexpr uint32_t kPatienceMs = 10000;
    // The scheduler's wait per pass while an exchange runs.
    static constexpr uint32_t kPassMs = 20;
    // The most body bytes one read takes.
    static constexpr size_t kPieceSize = 64 * 1024;

    // keepBody: body() holds each body; otherwise only its size is counted.
    explicit JHttpGetClient(bool keepBody = true) : keepBody_(keepBody), buffer_(kPieceSize) {}
    ~JHttpGetClient() override {
        if (coordinator_ != nullptr) {
            coordinator_->reset();
        }
    }
    JHttpGetClient(const JHttpGetClient&) = delete;
    JHttpGetClient& operator=(const JHttpGetClient&) = delete;

    // Requests go over socket to host (the "Host" value, also the policy's): 2000, or the
    // coordinator's failure to be made.
    QDResult open(const jscheduler::JSocketPtr& socket, const std::string& host) {
        if (coordinator_ == nullptr) {
            const QDResult made =
                JSimpleHttpDataCoordinator::createFinal<JSimpleHttpDataCoordinator>(coordinator_);
            if (made._isQDResultError()) {
                return made;
            }
            coordinator_->setIoTimeout(kPatienceMs);
            coordinator_->setListener(this);
            coordinator_->setBodyListener(this);
            coordinator_->getRequest().setMethod("GET");
        }
        auto manager = std::make_shared<jscheduler::JSocketSimpleManager>();
        manager->setSocket(socket);
        auto policy = std::make_shared<JHttp11Policy>(host.c_str());
        policy->setAccept("*/*");
        coordinator_->setPolicy(policy);
        coordinator_->setSocketManager(manager);
        return QDError::eNoError;
    }

    // One GET of path, run to its end: true when the exchange completed (status() and body() tell
    // the response), false with failure() saying why.
    bool get(jscheduler::IScheduler& scheduler, const std::string& path) {
        finished_ = false;
        failure_.clear();
        status_ = 0;
        received_ = 0;
        body_.clear();
        reader_ = nullptr;
        coordinator_->getRequest().setUri(path.c_str());
        coordinator_->start(&scheduler, kPatienceMs);
        while (!finished_) {
            scheduler.runOnce(kPassMs);
        }
        return failure_.empty();
    }

    uint32_t status() const { return status_; }
    uint64_t received() const { return received_; }
    const std::string& body() const { return body_; }
    const std::string& failure() const { return failure_; }

    void handleHttpCompleted() override { finished_ = true; }
    void handleHttpFailed(const QDResult& result) override {
        failure_ = result.getText();
        finished_ = true;
    }
    void handleHttpCancelled() override {
        failure_ = "exchange timed out";
        finished_ = true;
    }
    void handleResponseHeaders(const JHttpResponse& response, IHttpBodyReader* reader) override {
        status_ = response.getStatusCode();
        reader_ = reader;
    }
    // Reads until a read gives fewer bytes than asked; a failed read ends the exchange through
    // handleHttpFailed.
    void handleBodyDataAvailable() override {
        for (;;) {
            uint64_t got = 0;
            const QDResult read = reader_->readBody(buffer_.data(), buffer_.size(), &got);
            received_ += got;
            if (keepBody_) {
                body_.append(reinterpret_cast<const char*>(buffer_.data()), static_cast<size_t>(got));
            }
            if (read._isQDResultError() || got < buffer_.size()) {
                return;
            }
        }
    }

private:
    const bool keepBody_;                                      // body_ collects the bodies
    std::shared_ptr<JSimpleHttpDataCoordinator> coordinator_;  // made by the first open
    std::vector<uint8_t> buffer_;                              // kPieceSize bytes

    // The current exchange.
    bool finished_ = false;              // the coordinator has told its outcome
    std::string failure_;                // why it failed; empty when it did not
    uint32_t status_ = 0;                // the response's status; 0 before the head
    uint64_t received_ = 0;              // body bytes read so far
    std::string body_;                   // the body read so far, when kept
    IHttpBodyReader* reader_ = nullptr;  // the body stage, from the head on
};

}  // namespace sockets::jhttp
