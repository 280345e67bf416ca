// Counts the library's log records and keeps the last error's message. The library calls it on its
// own log thread, one record at a time; it must stay alive until vantor::auth::terminate returns.
#pragma once

#include <vantor/vantor.h>

#include <atomic>
#include <mutex>
#include <string>

class CountingLogListener : public vantor::logging::ILogEventListener {
public:
    // Severity of an error record as the library hands it over.
    static constexpr uint32_t kError = 3;

    void onLog(vantor::logging::ILogEvent* event) override {
        records.fetch_add(1);
        if (event->severityLevel() == kError) {
            std::lock_guard<std::mutex> guard(lock_);
            lastError_ = event->logMessage();
        }
    }
    std::string lastError() {
        std::lock_guard<std::mutex> guard(lock_);
        return lastError_;
    }

    std::atomic<unsigned> records{0};

private:
    std::mutex lock_;
    std::string lastError_;
};
