// Test helper: a parse listener that records every outcome with the thread that delivered it, and
// lets a test wait for a number of outcomes. Safe to call from any thread. For test programs only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/IHttpUriParseListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {

class RecordingUriParseListener : public IHttpUriParseListener {
public:
    struct Outcome {
        bool parsed = false;  // onUriParsed rather than onUriParseFailure
        std::string scheme;
        std::string hostPort;
        io::ffo::CFFOAddressSet servers;
        std::string resource;
        QDResultCode code = 0;  // of a failure
        std::string text;       // of a failure
        std::thread::id thread;
    };

    QDResult onUriParsed(const QDString& scheme, const QDString& hostPort,
                         const io::ffo::CFFOAddressSet& servers, const QDString& resource) override {
        Outcome outcome;
        outcome.parsed = true;
        outcome.scheme = scheme.c_str();
        outcome.hostPort = hostPort.c_str();
        outcome.servers = servers;
        outcome.resource = resource.c_str();
        record(std::move(outcome));
        return QDError::eNoError;
    }

    QDResult onUriParseFailure(const QDResult& failure) override {
        Outcome outcome;
        outcome.code = failure.getCode();
        outcome.text = failure.getText();
        record(std::move(outcome));
        return QDError::eNoError;
    }

    // Blocks until at least count outcomes have come, then answers all of them.
    std::vector<Outcome> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait(lock, [&] { return outcomes_.size() >= count; });
        return outcomes_;
    }

    std::vector<Outcome> outcomes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return outcomes_;
    }

private:
    void record(Outcome outcome) {
        outcome.thread = std::this_thread::get_id();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            outcomes_.push_back(std::move(outcome));
            // Under the lock: a waiter that sees this may destroy the helper at once.
            arrived_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Outcome> outcomes_;  // in arrival order
};

}  // namespace comm::http
