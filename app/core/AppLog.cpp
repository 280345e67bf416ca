/*
 * Writes each diagnostic line to syslog, echoes it to standard error when asked, and hands it to
 * every live test Capture. The shared state sits in one LogState, built lazily: the stderr switch,
 * read once from the environment, and the list of captures under a mutex. Captures add themselves
 * in their constructor and remove themselves in their destructor. line() delivers to them while
 * holding that mutex, so no capture can vanish during a delivery. maskSecrets copies a JSON value
 * with secret members replaced and deep nesting cut off, then prints it compactly.
 */
#include "app/core/AppLog.h"

#include <syslog.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

namespace app::core {

namespace {

constexpr char kIdent[] = "palvo-scheduler";
constexpr char kMask[] = "(secure)";
// Names whose values are masked whole, compared without regard to case.
constexpr const char* kSecretNames[] = {"accesscode", "privatemessage", "password", "authorization"};
// Parts of a name that make its value masked, compared without regard to case.
constexpr const char* kSecretParts[] = {"token", "secret"};
// Values nested deeper than this print as kTooDeep: a hostile answer must not exhaust the stack.
constexpr int kMaxDepth = 64;
constexpr char kTooDeep[] = "(nested too deep)";

// Made at the first line or capture.
struct LogState {
    // Runs once, at the first use of state(), so later changes to PALVO_LOG_STDERR are never seen.
    // Only the exact value "1" turns the mirror on.
    LogState() {
        const char* mirror = std::getenv("PALVO_LOG_STDERR");
        toStderr = mirror != nullptr && std::strcmp(mirror, "1") == 0;
        ::openlog(kIdent, LOG_PID, LOG_USER);
    }

    std::mutex lock;                         // guards captures
    std::vector<AppLog::Capture*> captures;  // raw, not owned: each removes itself at its end
    bool toStderr = false;                   // PALVO_LOG_STDERR was "1" at the first line
};

// A function-local static: the first caller on any thread builds it once, so openlog runs before
// the first syslog call.
LogState& state() {
    static LogState instance;
    return instance;
}

std::string lowered(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The table entries are lowercase, so lowering only the name gives a case-blind match. For
// example, "ClientSecret" becomes "clientsecret", which holds "secret".
bool isSecretName(const std::string& name) {
    const std::string lower = lowered(name);
    for (const char* secret : kSecretNames) {
        if (lower == secret) {
            return true;
        }
    }
    for (const char* part : kSecretParts) {
        if (lower.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

nlohmann::json masked(const nlohmann::json& value, int depth) {
    // Only objects and arrays are cut off, so a scalar at depth 65 still prints. Traced on 100000
    // nested arrays: the arrays at depths 0 to 64 are copied, giving 65 brackets, and the array at
    // depth 65 becomes the kTooDeep string.
    if (depth > kMaxDepth && value.is_structured()) {
        return kTooDeep;
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto member = value.begin(); member != value.end(); ++member) {
            // A secret member's value is replaced whole, even when it is an object or array, and
            // its contents are never visited. Keys come out in the object's sorted order, not in
            // the input's order.
            out[member.key()] =
                isSecretName(member.key()) ? nlohmann::json(kMask) : masked(member.value(), depth + 1);
        }
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const nlohmann::json& item : value) {
            out.push_back(masked(item, depth + 1));
        }
        return out;
    }
    return value;
}

}  // namespace

// Formats in two passes. A measuring vsnprintf runs on a copy of the list, because one va_list
// cannot be read twice, and then the real write follows. A negative size, which means a formatting
// error, leaves the line empty but still writes it.
void AppLog::write(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        // The bound is size()+1 so that vsnprintf puts its terminating null in the string's own
        // terminator slot and keeps all size characters.
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    line(text);
}

void AppLog::line(const std::string& text) {
    LogState& log = state();
    ::syslog(LOG_NOTICE, "%s", text.c_str());
    if (log.toStderr) {
        std::fprintf(stderr, "%s: %s\n", kIdent, text.c_str());
    }
    // Captures are called with the registry mutex held, and each then takes its own lock. So
    // Capture code must never take the registry mutex while holding its own lock.
    std::lock_guard<std::mutex> hold(log.lock);
    for (Capture* capture : log.captures) {
        capture->add(text);
    }
}

platform::logline::LogLine AppLog::sink() {
    return [](const std::string& text) { line(text); };
}

std::string AppLog::maskSecrets(const nlohmann::json& value) {
    // Replacement rather than escape handling: invalid UTF-8 must not stop a log line.
    return masked(value, 0).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Adding and removing use the same mutex as delivery in line(). A capture therefore never receives
// a line after its destructor has taken it off the list.
AppLog::Capture::Capture() {
    LogState& log = state();
    std::lock_guard<std::mutex> hold(log.lock);
    log.captures.push_back(this);
}

AppLog::Capture::~Capture() {
    LogState& log = state();
    std::lock_guard<std::mutex> hold(log.lock);
    log.captures.erase(std::remove(log.captures.begin(), log.captures.end(), this), log.captures.end());
}

std::vector<std::string> AppLog::Capture::lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

bool AppLog::Capture::contains(const std::string& text) const {
    std::lock_guard<std::mutex> hold(lock_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

bool AppLog::Capture::waitForLines(const std::string& text, size_t count, std::chrono::seconds bound) const {
    std::unique_lock<std::mutex> hold(lock_);
    return added_.wait_for(hold, bound, [&] {
        // Counts lines exactly equal to text, not lines that contain it. The predicate is checked
        // before any waiting, so a bound of zero gives an immediate answer.
        return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), text)) >= count;
    });
}

void AppLog::Capture::add(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(line);
    added_.notify_all();
}

}  // namespace app::core
