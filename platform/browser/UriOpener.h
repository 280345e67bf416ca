// Hands a web address to the desktop's opener, the program "xdg-open" found on PATH. The address travels as
// one element of an argument vector, never through a shell, so none of its characters is interpreted. The
// opener's end is watched on GLib's default main context: its outcome arrives only while that context runs
// (the application's main loop). Made and used on the main thread; a pending outcome outlives the opener.
#pragma once

#include <functional>
#include <string>

#include "platform/logline/LogLine.h"

namespace platform::browser {

class UriOpener {
public:
    // The opener's exit status: 0 when it handed the address on, its own code otherwise, or kSignalled.
    using Completion = std::function<void(int status)>;
    static constexpr int kSignalled = -1;  // the opener ended by a signal
    static constexpr char kOpener[] = "xdg-open";

    // log takes the lines of failures and outcomes; program is the opener's name, looked up on PATH.
    explicit UriOpener(logline::LogLine log, std::string program = kOpener);

    // Starts the opener with address. False, with a log line and done never called, when the address is
    // empty or begins with "-" (the opener would read it as an option) or the opener could not start;
    // otherwise done (may be empty) runs on the main context once the opener has ended.
    bool open(const std::string& address, Completion done = {}) const;

private:
    logline::LogLine log_;  // may be empty
    std::string program_;   // a name to look up on PATH, or a path
};

}  // namespace platform::browser
