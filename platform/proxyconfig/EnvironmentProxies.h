// The proxy variables of the environment, read through a lookup so that the process environment is
// only the default source: http_proxy (lower case only: a CGI host may set HTTP_PROXY from a request
// header), https_proxy or HTTPS_PROXY, all_proxy or ALL_PROXY (the lower-case spelling first). A value
// is a proxy address ("[scheme://][user:password@]host[:port][/...]"), the brackets of an IPv6 literal
// removed. A value with user information names its proxy all the same, but the user information goes
// nowhere: the library never understands it in a proxy address and answers the proxy's own challenge
// the way it does for any proxy. The copies of a value read are wiped before they are released.
// Stateless; safe on any thread.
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
// compared without regard to case. The host follows the last "@" of the value, when there is one:
// what stands before it is user information, never copied (whatever "/", "?" or "#" it holds), and
// userInfoLeftOut says it was there. The result is enabled. False, outputs untouched, for any other
// scheme, an empty host, an unclosed bracket or one outside an IPv6 literal, or a port that is not all
// digits or beyond 32 bits signed.
bool parseProxyAddress(const std::string& text, ProxyScheme& scheme, ProxyServer& out, bool& userInfoLeftOut);

// Puts the variables' proxies into settings, each replacing the entry it names: http_proxy fills
// HTTP and https_proxy HTTPS, each with an HTTP address only; all_proxy fills SOCKS with a SOCKS
// address, else HTTP and HTTPS where their own variables gave none. Empty values and values that do not parse
// count as unset. The name of each variable read whose address held user information is appended to
// settings.userInfoLeftOut. True when any of the variables is set to a non-empty value.
bool applyEnvironmentProxies(const EnvironmentLookup& lookup, ProxySettings& settings);

}  // namespace platform::proxyconfig
