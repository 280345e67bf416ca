// Test helper: an IOAuthRequestCallback that records each outcome as a line ("response <json>" or
// "failure <code> <text lines without locations>") and lets a test wait for a number of them. Any
// thread. For test programs only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "comm/oauth/flow/IOAuthRequestCallback.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonSerializer.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

// The result's text lines with their locations cut off, joined by "|": locations move with every edit.
inline std::string linesWithoutLocations(const QDResult& result) {
    std::string text = result.getText();
    std::string lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find("\n\t", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        line = line.substr(0, line.find(" at , "));
        lines += (lines.empty() ? "" : "|") + line;
        start = end + 2;
    }
    return lines;
}

inline std::string describe(const QDResult& result) {
    return "failure " + std::to_string(result.getCode()) + " " + linesWithoutLocations(result);
}

class RecordingOAuthRequestCallback : public IOAuthRequestCallback {
public:
    void handleResponse(const QDJsonValue& response) override {
        QDString text;
        const std::string json =
            QDJsonSerializer::serialize(response, text)._isQDResultError() ? "?" : std::string(text.c_str());
        add("response " + json);
    }
    void handleRequestFailure(const QDResult& failure) override { add(describe(failure)); }

    std::vector<std::string> outcomes() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _outcomes;
    }
    // Waits until count outcomes arrived; false when they did not within a generous bound.
    bool waitFor(size_t count) const {
        std::unique_lock<std::mutex> lock(_lock);
        return _changed.wait_for(lock, std::chrono::seconds(30), [&] { return _outcomes.size() >= count; });
    }

private:
    void add(std::string outcome) {
        std::lock_guard<std::mutex> lock(_lock);
        _outcomes.push_back(std::move(outcome));
        _changed.notify_all();
    }

    mutable std::mutex _lock;
    mutable std::condition_variable _changed;
    std::vector<std::string> _outcomes;
};

}  // namespace comm::http::auth
