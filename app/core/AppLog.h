// The application's diagnostic log: the system log (syslog, ident "palvo-scheduler"), mirrored to
// standard error when PALVO_LOG_STDERR is "1". A line is one formatted text; pass absent texts through
// text() so that they print "(null)", and anything that may hold secrets through maskSecrets(). Secrets
// themselves (tokens, passwords, the client secret, Authorization headers) are never logged.
// Stateless apart from the capture of tests; safe on any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/logline/LogLine.h"

namespace app::core {

class AppLog {
public:
    // Writes one line from a printf format.
    static void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes one line as it is.
    static void line(const std::string& text);
    // A LogLine for the platform services, writing through line().
    static platform::logline::LogLine sink();

    // The text, or "(null)" when there is none.
    static const char* text(const char* value) { return value != nullptr ? value : "(null)"; }
    static const char* text(const std::optional<std::string>& value) {
        return value ? value->c_str() : "(null)";
    }

    // The value as compact JSON text with the value of every member named "accessCode", "privateMessage",
    // "password" or "Authorization" (any case), or whose name holds "token" or "secret" (any case), at any
    // depth, written as "(secure)"; values nested more than 64 deep print as "(nested too deep)".
    static std::string maskSecrets(const nlohmann::json& value);

    // While alive, collects every line written, in order, besides writing it. For tests.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<std::string> lines() const;
        // Whether any line holds text.
        bool contains(const std::string& text) const;
        // Waits until count lines equal text, written from any thread; false when bound (a safety net
        // against a hang, never a measure) passes first.
        bool waitForLines(const std::string& text, size_t count, std::chrono::seconds bound) const;

    private:
        friend class AppLog;
        void add(const std::string& line);

        mutable std::mutex lock_;                // guards lines_
        mutable std::condition_variable added_;  // notified under lock_ at every line
        std::vector<std::string> lines_;         // in the order written
    };
};

}  // namespace app::core
