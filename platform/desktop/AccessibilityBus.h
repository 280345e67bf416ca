// Where the desktop's accessibility (AT-SPI) bus is, whether it can be used, and asking the toolkits to
// expose their widgets on it. The bus service ("org.a11y.Bus" on the session bus) is asked with a
// connection of each call's own. Safe on any thread; holds only the log.
#pragma once

#include <chrono>
#include <string>

#include "platform/logline/LogLine.h"

namespace platform::desktop {

class AccessibilityBus {
public:
    // How long the bus service may take to answer, its start on demand included: 5 s.
    static constexpr std::chrono::milliseconds kServiceTimeout{5000};

    explicit AccessibilityBus(logline::LogLine log);

    // AT_SPI_BUS_ADDRESS when set, else the bus service's answer; empty, with a log line, when neither.
    std::string address() const;
    // Whether a connection to address() can be made.
    bool isUsable() const;
    // Sets the bus service's "IsEnabled" status, which tells toolkits to expose their widgets. True when
    // the service took it.
    bool enableToolkitAccessibility() const;

private:
    logline::LogLine log_;  // may be empty
};

}  // namespace platform::desktop
