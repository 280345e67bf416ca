// Test helper: callers of JAddress::resolve that write what they hear into one journal, so that a
// test compares the outcomes of several callers, in arrival order, with one expectation. A line is
// "<caller>: <ipv4> <ipv6>" or "<caller>: failed <code>", followed by " on <thread>" for a thread
// the test has named. Safe from any thread. For test programs only.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/IAddressResolvedCallback.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet::testing {

class JResolveJournal {
public:
    // Lines written on thread end in " on <name>" from now on.
    void nameThread(std::thread::id thread, const std::string& name) {
        std::lock_guard<std::mutex> guard(mutex_);
        threadNames_[thread] = name;
    }
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto named = threadNames_.find(std::this_thread::get_id());
        lines_.push_back(named != threadNames_.end() ? line + " on " + named->second : line);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::map<std::thread::id, std::string> threadNames_;  // guarded by mutex_
    std::vector<std::string> lines_;                      // guarded by mutex_
};

class JJournaledCallback : public IAddressResolvedCallback {
public:
    static std::shared_ptr<JJournaledCallback> make(std::string name, JResolveJournal& journal) {
        return std::make_shared<JJournaledCallback>(std::move(name), journal);
    }

    JJournaledCallback(std::string name, JResolveJournal& journal)
        : name_(std::move(name)), journal_(journal) {}

    void handleAddressResolved(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) override {
        journal_.add(name_ + ": " + jscheduler::JDnsUtil::ipv4ToString(ipv4).c_str() + " " +
                     jscheduler::JDnsUtil::ipv6ToString(ipv6).c_str());
        answered.set();
    }
    void handleAddressResolveFailed(const QDResult& cause) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            failure_ = cause;
        }
        journal_.add(name_ + ": failed " + std::to_string(cause.getCode()));
        answered.set();
    }

    // The last failure heard; code 0 while none.
    QDResult failure() {
        std::lock_guard<std::mutex> guard(mutex_);
        return failure_;
    }

    jscheduler::JTestSignal answered;  // set by every outcome

private:
    const std::string name_;
    JResolveJournal& journal_;
    std::mutex mutex_;
    QDResult failure_;  // guarded by mutex_
};

}  // namespace sockets::jinet::testing
