// The evaluator core of the proxy-script helper: a fresh JavaScript heap (duktape) with the standard
// proxy auto-configuration functions and the common IPv6 extensions (dnsResolveEx, isResolvableEx,
// myIpAddressEx, isInNetEx, sortIpAddressList, getClientVersion) defined, in which one script is
// loaded and its FindProxyForURLEx, else its FindProxyForURL, called. Host look-ups (dnsResolve,
// isResolvable, isInNet on a name, the Ex look-ups) use the system resolver; myIpAddress the first
// non-loopback IPv4 address of the machine, myIpAddressEx all its non-loopback, non-link-local ones;
// alert writes to standard error; the date and time functions the wall clock, or a fixed time when
// one is given. One heap per object; one thread.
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
    // FindProxyForURLEx(url, host), or FindProxyForURL(url, host) when the script defines no
    // FindProxyForURLEx, as text (undefined and null give the empty text); false with the error text
    // when neither is defined or the call throws.
    bool findProxy(const std::string& url, const std::string& host, std::string& result, std::string& error);

private:
    duk_hthread* context_ = nullptr;  // owned; null when the heap could not be made
};

}  // namespace pacrunner
