// Test helper: a JSimpleHttpCoordinator over a real loopback connection, its scheduler run on the
// test thread, and the means to act as the server at the other end: answer in pieces that the
// client takes one at a time, and read what the client sent. For test programs only.
#pragma once

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jhttp/testing/JHttpRecordingListener.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jhttp {

class JHttpLoopbackExchange {
public:
    // A "GET /" request without policy, no time-outs; the coordinator hands the connection over
    // through a JSocketSimpleManager. The scheduler's timed tasks follow clock (null: the uptime
    // clock).
    explicit JHttpLoopbackExchange(jscheduler::ISchedulerClockPtr clock = nullptr)
        : scheduler_(std::move(clock)), pair_(jscheduler::JLoopback::connect()) {
        manager_->setSocket(pair_.client);
        EXPECT_EQ(QDError::eNoError, JSimpleHttpCoordinator::create(coordinator_).getCode());
        coordinator_->setSocketManager(manager_);
        coordinator_->setListener(&listener_);
        coordinator_->getRequest().setMethod("GET");
        coordinator_->getRequest().setUri("/");
    }
    ~JHttpLoopbackExchange() {
        // The stages withdraw from the scheduler as they go, so they go first.
        coordinator_.reset();
    }

    jscheduler::JScheduler& scheduler() { return scheduler_; }
    JSimpleHttpCoordinator& coordinator() { return *coordinator_; }
    JHttpRecordingListener& listener() { return listener_; }
    jscheduler::JSocket& client() { return *pair_.client; }
    jscheduler::JSocket& server() { return *pair_.server; }

    void start(uint32_t timeoutMs = 0xFFFFFFFF) { coordinator_->start(&scheduler_, timeoutMs); }
    void runUntilTold() { sockets::jhttp::runUntilTold(scheduler_, listener_); }

    // A few passes, for anything that would tell the listener late.
    void runPasses(int count) {
        for (int pass = 0; pass < count; ++pass) {
            scheduler_.runOnce(1);
        }
    }

    // The server sends the bytes, then passes run until the client has taken all of them from the
    // system, so that the next piece arrives in a read of its own.
    void sendPiece(const std::string& bytes) {
        const uint32_t held = pair_.client->getBytesAvailable();
        jscheduler::JLoopback::writeAll(*pair_.server, bytes);
        jscheduler::JLoopback::waitForBytes(*pair_.client, held + static_cast<uint32_t>(bytes.size()));
        constexpr int kPatiencePasses = 2000;
        for (int pass = 0; pass < kPatiencePasses && systemHeld() != 0 && listener_.calls() == 0; ++pass) {
            scheduler_.runOnce(10);
        }
    }

    // The server sends the bytes as fast as the client takes them while passes run, until the
    // listener was told.
    void sendUntilTold(const std::string& bytes) {
        size_t sent = 0;
        sockets::jhttp::runUntilTold(scheduler_, listener_, [&] {
            uint64_t written = 0;
            if (sent < bytes.size()) {
                static_cast<void>(pair_.server->write(reinterpret_cast<const uint8_t*>(bytes.data()) + sent,
                                                      bytes.size() - sent, &written));
            }
            sent += static_cast<size_t>(written);
        });
    }

    // What the server can read without waiting.
    std::string drainServer() { return readServer(false); }
    // Everything the client sent: the client's end is closed first, so the server reads up to the
    // end of the stream.
    std::string receivedByServer() {
        pair_.client->close();
        return readServer(true);
    }

private:
    std::string readServer(bool toTheEnd) {
        std::string bytes;
        for (;;) {
            uint8_t buffer[65536];
            uint64_t got = 0;
            const QDResult read = pair_.server->read(buffer, sizeof buffer, &got);
            bytes.append(reinterpret_cast<const char*>(buffer), got);
            if (read.getCode() == QDError::eNoError) {
                continue;
            }
            if (read.getCode() != QDError::eTimeout || !toTheEnd) {
                return bytes;
            }
            const QDResult wait = pair_.server->waitSocketReadable(jscheduler::kLoopbackPatienceMs);
            if (wait.getCode() != QDError::eNoError) {
                ADD_FAILURE() << "the client's end never closed: " << wait.getText();
                return bytes;
            }
        }
    }

    // Bytes the system holds for the client, read ahead ones not counted.
    int systemHeld() const {
        int count = 0;
        return ioctl(pair_.client->getDescriptor(), FIONREAD, &count) == 0 ? count : -1;
    }

    jscheduler::JScheduler scheduler_;  // first: the others withdraw from it as they go
    jscheduler::JLoopbackPair pair_;
    std::shared_ptr<jscheduler::JSocketSimpleManager> manager_ =
        std::make_shared<jscheduler::JSocketSimpleManager>();
    JHttpRecordingListener listener_;
    JSimpleHttpCoordinatorPtr coordinator_;
};

}  // namespace sockets::jhttp
