// Test helper: a connection plan (connector stages under a stage director) run on a scheduler that
// the test's thread drives, recording how the run ended; and a scheduler that keeps the readiness
// watches it holds, so that a test sees whether a stage left one behind. For test programs and
// benchmarks only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JStageBase.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet::testing {

// A JScheduler that notes every readiness watch it holds: the events asked for, by socket.
class JWatchingScheduler : public jscheduler::JScheduler {
public:
    using JScheduler::JScheduler;

    QDResult monitorSocket(const jscheduler::JSocketPtr& socket, uint32_t events,
                           jscheduler::ISocketEvent* listener) override {
        const QDResult result = JScheduler::monitorSocket(socket, events, listener);
        if (events == 0 || listener == nullptr) {
            watches_.erase(socket.get());
        } else if (!result._isQDResultError()) {
            watches_[socket.get()] = events;
            history_.push_back(events);
        }
        return result;
    }

    // The watches held now: socket to events.
    const std::map<const jscheduler::JSocket*, uint32_t>& watches() const { return watches_; }
    // The events of every watch granted, in order.
    const std::vector<uint32_t>& history() const { return history_; }

private:
    std::map<const jscheduler::JSocket*, uint32_t> watches_;
    std::vector<uint32_t> history_;
};

// One stage director with its listener. Made by make (the director holds its listener weakly).
class JPlanRunner : public jscheduler::IStageDirectorListener,
                    public std::enable_shared_from_this<JPlanRunner> {
public:
    enum Outcome { eNone, eCompleted, eFailed, eCancelled, eAborted };

    // How many passes runUntilEnded makes at most, each waiting up to kPassMs for readiness; only
    // a broken run comes near it.
    static constexpr int kPatiencePasses = 2000;
    static constexpr uint32_t kPassMs = 10;

    static std::shared_ptr<JPlanRunner> make() {
        auto runner = std::make_shared<JPlanRunner>();
        runner->director_->setListener(runner);
        return runner;
    }

    JPlanRunner() : director_(std::make_shared<jscheduler::JStageDirector>()) {}

    jscheduler::JStageDirector& director() { return *director_; }
    void add(const jscheduler::JStageBasePtr& stage) { director_->addStage(stage); }

    // Forgets the last run's outcome and starts a run.
    void start(jscheduler::IScheduler& scheduler, uint32_t timeoutMs = 0xFFFFFFFF) {
        outcome_ = eNone;
        calls_ = 0;
        failure_ = QDResult();
        director_->start(&scheduler, timeoutMs);
    }
    // Passes until the run ended; false when it never did.
    bool runUntilEnded(jscheduler::IScheduler& scheduler) {
        for (int pass = 0; pass < kPatiencePasses && calls_ == 0; ++pass) {
            scheduler.runOnce(kPassMs);
        }
        return calls_ != 0;
    }

    Outcome outcome() const { return outcome_; }
    int calls() const { return calls_; }
    const QDResult& failure() const { return failure_; }
    // The failure's first line without its location; empty without a failure.
    std::string failureMessage() const {
        const std::string text = failure_.getText();
        return text.substr(0, text.find(" at "));
    }

    void onStagesCompleted() override { record(eCompleted); }
    void onStagesFailed(QDResult result) override {
        failure_ = std::move(result);
        record(eFailed);
    }
    void onStagesCancelled() override { record(eCancelled); }
    void onStagesAborted() override { record(eAborted); }

private:
    void record(Outcome outcome) {
        outcome_ = outcome;
        ++calls_;
    }

    const jscheduler::JStageDirectorPtr director_;
    Outcome outcome_ = eNone;  // of the last run
    int calls_ = 0;            // outcomes told in the last run
    QDResult failure_;         // of the last run
};

}  // namespace sockets::jinet::testing
