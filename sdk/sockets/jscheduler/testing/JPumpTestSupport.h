// Test helpers for the stream pumps: waiting for a log line that another thread writes (a pump
// thread deleting itself), and the error lines logged so far. For test programs only.
#pragma once

#include <string>
#include <vector>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/threads/testing/QDThreadTesting.h"

namespace sockets::jscheduler {

// Returns once a record with exactly this message was captured.
inline void waitForLogMessage(const QDLogCapture& log, const std::string& message) {
    qdWaitUntil([&] {
        for (const QDLogCapture::Record& record : log.records()) {
            if (record.message == message) {
                return true;
            }
        }
        return false;
    });
}

// The messages captured at error level or above.
inline std::vector<std::string> loggedErrors(const QDLogCapture& log) {
    std::vector<std::string> errors;
    for (const QDLogCapture::Record& record : log.records()) {
        if (record.level >= QDLogLevel::eError) {
            errors.push_back(record.message);
        }
    }
    return errors;
}

}  // namespace sockets::jscheduler
