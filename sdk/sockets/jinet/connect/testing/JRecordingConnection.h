// Test helper: a TLS connection that passes every operation to a real one and notes each handshake
// step: the bytes it was given, what it answered, the bytes it left unread and the bytes it wrote.
// For test programs only; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/linksec/IConnection.h"

namespace sockets::jinet::testing {

class JRecordingConnection : public linksec::IConnection {
public:
    struct Step {
        size_t received;  // bytes the step was given
        QDResultCode code;
        size_t unread;  // of those, left in the reader
        size_t sent;    // bytes the step wrote
    };

    explicit JRecordingConnection(std::shared_ptr<linksec::IConnection> inner) : inner_(std::move(inner)) {}

    QDResultCode protect(QDMemReader& plain, QDMemWriter& records) override {
        return inner_->protect(plain, records);
    }
    QDResultCode protectBytes(const uint8_t* plain, size_t length, QDMemWriter& records,
                              size_t& taken) override {
        return inner_->protectBytes(plain, length, records, taken);
    }
    QDResultCode process(QDMemReader& records, QDMemWriter& plain, QDMemWriter& toSend) override {
        return inner_->process(records, plain, toSend);
    }
    QDResultCode processInto(QDMemReader& records, uint8_t* plain, size_t length, size_t& got,
                             QDMemWriter& toSend) override {
        return inner_->processInto(records, plain, length, got, toSend);
    }
    bool hasBufferedInput() override { return inner_->hasBufferedInput(); }
    QDResult handshake(QDMemReader& received, QDMemWriter& toSend) override {
        const size_t given = received.getRemaining();
        const size_t before = toSend.getAbsolutePosition();
        QDResult step = inner_->handshake(received, toSend);
        steps_.push_back(
            {given, step.getCode(), received.getRemaining(), toSend.getAbsolutePosition() - before});
        return step;
    }
    QDResult shutdown(QDMemWriter& toSend) override { return inner_->shutdown(toSend); }
    QDResult isPeerNameVerified(bool& out) override { return inner_->isPeerNameVerified(out); }
    QDResult isSessionReused() override { return inner_->isSessionReused(); }
    QDResult getProtocolVersion(uint32_t& out) override { return inner_->getProtocolVersion(out); }
    uint32_t getRole() override { return inner_->getRole(); }

    const std::vector<Step>& steps() const { return steps_; }
    // The bytes the handshake steps took, over all steps.
    size_t bytesTaken() const {
        size_t taken = 0;
        for (const Step& step : steps_) {
            taken += step.received - step.unread;
        }
        return taken;
    }

private:
    const std::shared_ptr<linksec::IConnection> inner_;
    std::vector<Step> steps_;
};

}  // namespace sockets::jinet::testing
