// The evaluator core of the proxy-script helper: a fresh JavaScript heap (duktape) with the standard
// proxy auto-configuration functions defined, in which one script is loaded and its FindProxyForURL
// called. Host look-ups (dnsResolve, isResolvable, isInNet on a name) use the system resolver;
// myIpAddress the first non-loopback IPv4 address of the machine; the date and time functions the
// wall clock, or a fixed time when one is given. One heap per object; one thread.
#pragma once

#include <cstdint>
#include <string>

struct duk_hthread;

namespace pacrunner {

class PacEvaluator {
public:
    // fixedTimeMs: milliseconds since the epoch the date and time functions read; negative: the
    // wall clock.
    explicit PacEvaluator(int64_t fixedTimeMs = -1);
    ~PacEvaluator();
    PacEvaluator(const PacEvaluator&) = delete;
    PacEvaluator& operator=(const PacEvaluator&) = delete;

    // Whether the heap and the standard functions could be made.
    bool isReady() const { return context_ != nullptr; }
    // Compiles and runs script; false with the engine's error text in error.
    bool load(const std::string& script, std::string& error);
    // FindProxyForURL(url, host) as text (undefined and null give the empty text); false with the
    // error text when the function is missing or throws.
    bool findProxy(const std::string& url, const std::string& host, std::string& result, std::string& error);

private:
    duk_hthread* context_ = nullptr;  // owned; null when the heap could not be made
};

}  // namespace pacrunner
