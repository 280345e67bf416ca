// The application's one door to the library's runtime: started once at launch, before anything makes a
// library object, and stopped once at shut-down, after the main loop has ended. Class functions only; main
// thread.
#pragma once

#include <string>

namespace app::core {

class VantorAuth {
public:
    VantorAuth() = delete;

    // Gives the library clientID as the OAuth client identity, then starts it with logging on, verbose, and
    // no listener, so that it writes its own log file. False, with a log line giving the code, when the
    // library answers a failure (2035 when it already runs).
    static bool initialize(const std::string& clientID);

    // Stops the library; safe also after a failed initialize.
    static void terminate();
};

}  // namespace app::core
