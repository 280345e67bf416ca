// The proxy variables of the environment, read through a lookup so that the process environment is
// only the default source: http_proxy (lower case only: a CGI host may set HTTP_PROXY from a request
// header), https_proxy or HTTPS_PROXY, all_proxy or ALL_PROXY (the lower-case spelling first). A value
// is a proxy address ("[scheme://]host[:port][/...]"), the brackets of an IPv6 literal removed; one
// with user information ("user:password@" before the host) names no proxy. Stateless; safe on any
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/proxyconfig/ProxySettings.h"

namespace platform::proxyconfig {

// The value of the named variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
EnvironmentLookup processEnvironment();

// The kind of proxy an address names.
enum class ProxyScheme { kHttp, kSocks };

// Reads one address: no scheme or "http://" is an HTTP proxy (default port 80), "socks", "socks4",
// "socks4a", "socks5" or "socks5h" followed by "://" a SOCKS proxy (default port 1080); schemes are
// compared without regard to case. The result is enabled. False, out untouched, for any other scheme,
// an "@" before the path, an empty host, an unclosed bracket, or a port that is not all digits or
// beyond 32 bits signed.
bool parseProxyAddress(const std::string& text, ProxyScheme& scheme, ProxyServer& out);

// Puts the variables' proxies into settings, each replacing the entry it names: http_proxy fills
// HTTP and https_proxy HTTPS, each with an HTTP address only; all_proxy fills SOCKS with a SOCKS
// address, else HTTP and HTTPS where their own variables gave none. Empty values and values that do not parse
// count as unset. True when any of the variables is set to a non-empty value.
bool applyEnvironmentProxies(const EnvironmentLookup& lookup, ProxySettings& settings);

}  // namespace platform::proxyconfig
