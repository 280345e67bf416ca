// Test helper: a fast-failover group that writes down, as lines of a shared log, what the scheduler
// calls on it ("tick <name> <microseconds>", "data <name> <isp> <address>", "minute <name>"), and
// a scheduler task that writes "task <name>" when it runs. Safe from any thread; for test programs
// only.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo::testing {

class CallLog {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingGroup : public CFFOGroup {
public:
    RecordingGroup(const std::string& name, std::shared_ptr<CallLog> log)
        : CFFOGroup(std::weak_ptr<CFFOMain>(), {QDString(name.c_str())}, 0),
          name_(name),
          log_(std::move(log)) {}

    QDResult onTick(int64_t nowUs) override {
        log_->add("tick " + name_ + " " + std::to_string(nowUs));
        return QDError::eNoError;
    }
    QDResult onData(int64_t /*nowUs*/, const QDString& isp, const QDString& address,
                    const sockets::jscheduler::JSocketPtr& /*socket*/) override {
        log_->add("data " + name_ + " " + isp.c_str() + " " + address.c_str());
        return QDError::eNoError;
    }
    QDResult onMinute() override {
        log_->add("minute " + name_);
        return QDError::eNoError;
    }

private:
    const std::string name_;
    const std::shared_ptr<CallLog> log_;
};

class RecordingTask : public IFFOSchedulerTask {
public:
    RecordingTask(const std::string& name, std::shared_ptr<CallLog> log)
        : name_(name), log_(std::move(log)) {}
    QDResult execute() override {
        log_->add("task " + name_);
        return QDError::eNoError;
    }

private:
    const std::string name_;
    const std::shared_ptr<CallLog> log_;
};

}  // namespace comm::io::ffo::testing
