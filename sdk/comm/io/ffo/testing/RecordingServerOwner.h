// Test helper: the owner's side of a fast-failover server and an all-down listener, each writing
// down what it hears as lines ("active", "inactive", "revoked <0|1>"; "all down"). Safe from any
// thread; for test programs only.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/io/ffo/IFFOAllDownListener.h"
#include "comm/io/ffo/IFFOServerCallback.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::io::ffo::testing {

class HeardLines {
public:
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::exchange(lines_, {});
    }

protected:
    QDResult note(const std::string& line) {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(line);
        return QDError::eNoError;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingServerOwner : public IFFOServerCallback, public HeardLines {
public:
    QDResult onRevoked(bool cookieMismatch) override {
        return note(cookieMismatch ? "revoked 1" : "revoked 0");
    }
    QDResult onActiveChanged(bool active) override { return note(active ? "active" : "inactive"); }
};

class RecordingAllDownListener : public IFFOAllDownListener, public HeardLines {
public:
    QDResult onAllGroupsDown() override { return note("all down"); }
};

}  // namespace comm::io::ffo::testing
