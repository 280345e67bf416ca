/*
 * Runs proxy auto-config scripts in one Duktape heap. The constructor makes the heap, stores an
 * optional fixed time in the global stash, installs the native helpers of kNatives as globals and
 * evaluates kPrelude, whose date and time functions read the clock through __pacNow. context_ is
 * set only when all of this succeeds; otherwise load and findProxy answer "no JavaScript heap".
 * load evaluates a script in that heap so its functions become globals, and findProxy then calls
 * FindProxyForURLEx, or failing that FindProxyForURL, with the URL and host. The helpers resolve
 * names with getaddrinfo, list interfaces with getifaddrs and read literal addresses with
 * inet_pton.
 */
#include "libexec/pacrunner/PacEvaluator.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <duktape.h>

namespace pacrunner {

namespace {

// What getClientVersion answers: the version of the IPv6 extensions the helper implements.
constexpr char kClientVersion[] = "1.0";
// The most alert text the helper writes over its life: 4 KiB.
constexpr size_t kMaxAlertBytes = 4096;

// The hidden global that holds the fixed time (milliseconds), when there is one.
constexpr char kFixedTimeKey[] =
    "\xff"
    "fixedTime";  // DUK_HIDDEN_SYMBOL, as an array

// The hidden global that counts the bytes alert has written.
constexpr char kAlertBytesKey[] =
    "\xff"
    "alertBytes";

// The date and time functions, over __pacNow (milliseconds since the epoch). An argument list may
// end in "GMT" to read the clock in UTC rather than local time.
constexpr char kPrelude[] = R"JS(
function __pacClock(args) {
    var gmt = args.length > 0 && args[args.length - 1] === "GMT";
    var list = Array.prototype.slice.call(args, 0, gmt ? args.length - 1 : args.length);
    var d = new Date(__pacNow());
    return {
        list: list,
        day: gmt ? d.getUTCDate() : d.getDate(),
        month: gmt ? d.getUTCMonth() : d.getMonth(),
        year: gmt ? d.getUTCFullYear() : d.getFullYear(),
        weekday: gmt ? d.getUTCDay() : d.getDay(),
        seconds: gmt ? d.getUTCHours() * 3600 + d.getUTCMinutes() * 60 + d.getUTCSeconds()
                     : d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds()
    };
}
function __pacWithin(value, from, to) {
    return from <= to ? value >= from && value <= to : value >= from || value <= to;
}
function weekdayRange() {
    var c = __pacClock(arguments);
    var days = ["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"];
    var first = days.indexOf(c.list[0]);
    if (first < 0) return false;
    if (c.list.length < 2) return c.weekday === first;
    var last = days.indexOf(c.list[1]);
    return last >= 0 && __pacWithin(c.weekday, first, last);
}
function timeRange() {
    var c = __pacClock(arguments);
    var a = c.list.map(Number);
    var hour = Math.floor(c.seconds / 3600);
    switch (a.length) {
    case 1: return hour === a[0];
    case 2: return a[0] <= a[1] ? hour >= a[0] && hour < a[1] : hour >= a[0] || hour < a[1];
    case 4: return __pacWithin(Math.floor(c.seconds / 60), a[0] * 60 + a[1], a[2] * 60 + a[3]);
    case 6: return __pacWithin(c.seconds, a[0] * 3600 + a[1] * 60 + a[2], a[3] * 3600 + a[4] * 60 + a[5]);
    default: return false;
    }
}
function dateRange() {
    var c = __pacClock(arguments);
    var months = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];
    var parts = c.list.map(function (v) {
        if (typeof v === "string" && months.indexOf(v) >= 0) return {field: "month", value: months.indexOf(v)};
        var n = Number(v);
        return n > 31 ? {field: "year", value: n} : {field: "day", value: n};
    });
    if (parts.length === 0 || parts.length % 2 === 1 && parts.length !== 1) return false;
    var now = {day: c.day, month: c.month, year: c.year};
    if (parts.length === 1) return now[parts[0].field] === parts[0].value;
    var half = parts.length / 2;
    var scale = {year: 10000, month: 100, day: 1};
    var from = 0, to = 0, here = 0, wraps = true;
    for (var i = 0; i < half; i++) {
        if (parts[i].field !== parts[i + half].field) return false;
        if (parts[i].field === "year") wraps = false;
        from += parts[i].value * scale[parts[i].field];
        to += parts[i + half].value * scale[parts[i].field];
        here += now[parts[i].field] * scale[parts[i].field];
    }
    return wraps ? __pacWithin(here, from, to) : here >= from && here <= to;
}
)JS";

// The arguments as text, as JavaScript would convert them.
const char* textArgument(duk_context* context, duk_idx_t index, duk_size_t& length) {
    // duk_safe_to_lstring replaces the value at index with its string form in place and catches
    // any error the conversion throws, so the pointer stays valid while that stack slot holds it.
    // A missing argument arrives as undefined and reads as "undefined".
    return duk_safe_to_lstring(context, index, &length);
}

// Whether text matches the shell pattern: "*" any run of characters, "?" one character, anything
// else itself.
bool matchesShellPattern(const char* text, const char* pattern) {
    // star is the last "*" seen and resume the text position it was last tried against. On a
    // mismatch the star takes one more character and matching restarts after it. For text "ab.c"
    // and pattern "*.c", "." fails against "a" and then "b", so the star absorbs "ab" and ".c"
    // then matches.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Once the text is used up only trailing stars may remain, each matching nothing, so "abc"
    // matches "abc*" but not "abc?".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

// One part of a dotted address as JavaScript's ToNumber then ToInt32 reads it, cut to 8 bits.
uint32_t addressByte(const char* begin, const char* end) {
    // White space around the part is skipped, as ToNumber skips it.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])) != 0) {
        --end;
    }
    const std::string part(begin, end);
    // An empty part counts as 0, as ToNumber reads empty text, so "10..1" converts as 10.0.1.0.
    if (part.empty()) {
        return 0;
    }
    char* stop = nullptr;
    double value = 0;
    // A "0x" prefix with digits after it is read as hexadecimal, so "0x1f" gives 31; any other
    // text goes to strtod.
    if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        value = static_cast<double>(std::strtoull(part.c_str() + 2, &stop, 16));
    } else {
        value = std::strtod(part.c_str(), &stop);
    }
    // Text left over, or an infinite or NaN value, gives 0, as ToInt32 maps NaN and infinities to
    // 0.
    if (stop != part.c_str() + part.size() || !std::isfinite(value)) {
        return 0;
    }
    // fmod keeps the sign and stays within 2^32, and the int64 to uint32 cast wraps negatives, so
    // only the low 8 bits of the 32-bit value survive. "300" gives 44, "-1" gives 255 and "1.9"
    // gives 1.
    return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(std::trunc(value), 4294967296.0))) & 0xffU;
}

// The four dot-separated parts of text as one number, each cut to 8 bits; missing parts are 0.
uint32_t convertAddress(const char* text, size_t length) {
    uint32_t result = 0;
    const char* end = text + length;
    const char* part = text;
    // Parts after the fourth are ignored, and once no dot is left the remaining parts stay 0.
    // "10.1" gives 0x0A010000 and "1.2.3.4.5" reads as 1.2.3.4.
    for (int index = 0; index < 4; ++index) {
        uint32_t byte = 0;
        if (part != nullptr) {
            const char* dot =
                static_cast<const char*>(std::memchr(part, '.', static_cast<size_t>(end - part)));
            byte = addressByte(part, dot != nullptr ? dot : end);
            part = dot != nullptr ? dot + 1 : nullptr;
        }
        // The first part lands in the top byte.
        result |= byte << (24 - 8 * index);
    }
    return result;
}

// Four groups of one to four digits separated by dots: a dotted address (it may still be out of
// range).
bool looksDotted(const char* text, bool& inRange) {
    inRange = true;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        unsigned value = 0;
        while (std::isdigit(static_cast<unsigned char>(*text)) != 0) {
            value = value * 10 + static_cast<unsigned>(*text++ - '0');
            if (++digits > 4) {
                return false;
            }
        }
        if (digits == 0 || (group < 3 ? *text++ != '.' : *text != '\0')) {
            return false;
        }
        inRange = inRange && value <= 255;
    }
    return true;
}

// The first IPv4 address of host, dotted; false when it has none.
bool resolveIpv4(const char* host, std::string& address) {
    // Only the IPv4 family is asked for, and SOCK_STREAM keeps the resolver from listing each
    // address once per socket type. getaddrinfo may query the network and block until it answers.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    // Only the first answer is used; address keeps its old value when inet_ntop fails.
    char text[INET_ADDRSTRLEN] = {};
    const bool converted =
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text,
                    sizeof(text)) != nullptr;
    ::freeaddrinfo(found);
    if (converted) {
        address = text;
    }
    return converted;
}

// An IPv4 (4 bytes) or IPv6 (16 bytes) address in network order.
struct IpAddress {
    // The bytes start zeroed, so a 4-byte address leaves the other 12 at zero; size stays 0 until
    // an address is parsed into it.
    uint8_t bytes[16] = {};
    size_t size = 0;

    // inet_ntop writes the canonical text for the family the size picks, so "2001:DB8:0:0:0:0:0:1"
    // comes back as "2001:db8::1".
    std::string text() const {
        char buffer[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(size == 4 ? AF_INET : AF_INET6, bytes, buffer, sizeof(buffer));
        return buffer;
    }
};

// A literal IPv4 (dotted, four decimal parts) or IPv6 address.
bool parseIpAddress(const char* text, IpAddress& address) {
    // IPv4 is tried first, so a dotted address is stored as 4 bytes. Text that inet_pton rejects
    // in both families, a host name included, is no address.
    if (::inet_pton(AF_INET, text, address.bytes) == 1) {
        address.size = 4;
        return true;
    }
    if (::inet_pton(AF_INET6, text, address.bytes) == 1) {
        address.size = 16;
        return true;
    }
    return false;
}

// ::ffff:a.b.c.d, an IPv4 address written as IPv6.
bool isIpv4Mapped(const IpAddress& address) {
    // Ten zero bytes and then two 0xff bytes, with the IPv4 address in the last four.
    static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return address.size == 16 && std::memcmp(address.bytes, kMappedPrefix, sizeof(kMappedPrefix)) == 0;
}

// Takes the IPv4 address from the last four bytes; callers check isIpv4Mapped first.
IpAddress ipv4Of(const IpAddress& mapped) {
    IpAddress address;
    std::memcpy(address.bytes, mapped.bytes + 12, 4);
    address.size = 4;
    return address;
}

// "<address>/<bits>", the bits in decimal and no more than the address holds. An IPv6 address may
// leave its trailing zero groups out without "::" ("3ffe:8311:ffff/48"), as scripts write prefixes
// for the usual evaluators. Anything else, a NUL byte included, is no prefix.
bool parsePrefix(const char* text, size_t length, IpAddress& prefix, unsigned& bits) {
    // digits counts what follows the first slash; it must be one to three characters, each checked
    // as a decimal digit below. A NUL inside would cut the text that inet_pton sees, so such text
    // is refused.
    const std::string whole(text, length);
    const size_t slash = whole.find('/');
    const size_t digits = slash == std::string::npos ? 0 : length - slash - 1;
    if (digits == 0 || digits > 3 || whole.find('\0') != std::string::npos) {
        return false;
    }
    for (size_t at = slash + 1; at < length; ++at) {
        if (std::isdigit(static_cast<unsigned char>(whole[at])) == 0) {
            return false;
        }
    }
    // With three digits at most, strtoul cannot overflow; the value is checked against the address
    // size at the end.
    bits = static_cast<unsigned>(std::strtoul(whole.c_str() + slash + 1, nullptr, 10));
    const std::string address = whole.substr(0, slash);
    // When the literal fails and holds a colon, "::" is appended to fill the missing groups with
    // zeros, so "3ffe:8311:ffff/48" parses as 3ffe:8311:ffff:: with 48 bits.
    const bool parsed =
        parseIpAddress(address.c_str(), prefix) ||
        (address.find(':') != std::string::npos && parseIpAddress((address + "::").c_str(), prefix));
    return parsed && bits <= prefix.size * 8;
}

// Whether the first bits of the two addresses (of one size) agree.
bool samePrefix(const IpAddress& a, const IpAddress& b, unsigned bits) {
    // Whole bytes are compared first, then the top rest bits of the next byte under mask. For 10
    // bits, byte 0 must match and mask is 0xc0 on byte 1. A prefix of 0 bits matches any two
    // addresses.
    const size_t whole = bits / 8;
    if (std::memcmp(a.bytes, b.bytes, whole) != 0) {
        return false;
    }
    const unsigned rest = bits % 8;
    const auto mask = static_cast<uint8_t>(0xff << (8 - rest));
    // rest == 0 is tested first, so a full-length prefix of 32 or 128 bits never reads the byte
    // after the address.
    return rest == 0 || ((a.bytes[whole] ^ b.bytes[whole]) & mask) == 0;
}

// The numeric text of an IPv4 or IPv6 socket address; false for other families.
bool addressText(const sockaddr* address, std::string& text) {
    // Only the address bytes are written out; the port and any IPv6 scope are dropped.
    char buffer[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (address->sa_family == AF_INET) {
        bytes = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    } else if (address->sa_family == AF_INET6) {
        bytes = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    } else {
        return false;
    }
    if (::inet_ntop(address->sa_family, bytes, buffer, sizeof(buffer)) == nullptr) {
        return false;
    }
    text = buffer;
    return true;
}

// IPv4 169.254.0.0/16 and IPv6 fe80::/10: addresses no other host can reach us by.
bool isLinkLocal(const sockaddr* address) {
    // fe80::/10 means first byte 0xfe and the top two bits of the second byte 10, which the 0xc0
    // mask and the 0x80 test check.
    if (address->sa_family == AF_INET) {
        const auto* bytes =
            reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
        return bytes[0] == 169 && bytes[1] == 254;
    }
    if (address->sa_family == AF_INET6) {
        const uint8_t* bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
        return bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
    }
    return false;
}

// Puts ";" between items only: {"a","b"} gives "a;b" and an empty list gives empty text.
std::string joinAddresses(const std::vector<std::string>& addresses) {
    std::string joined;
    for (const std::string& address : addresses) {
        joined += (joined.empty() ? "" : ";") + address;
    }
    return joined;
}

duk_ret_t jsDnsDomainIs(duk_context* context) {
    duk_size_t hostLength = 0;
    duk_size_t domainLength = 0;
    const char* host = textArgument(context, 0, hostLength);
    const char* domain = textArgument(context, 1, domainLength);
    duk_push_boolean(context, hostLength >= domainLength &&
                                  std::memcmp(host + hostLength - domainLength, domain, domainLength) == 0);
    return 1;
}

// Both lengths are dropped, since matchesShellPattern stops each text at its first NUL. Each
// string stays in its own stack slot, so the first pointer outlives the second conversion.
duk_ret_t jsShExpMatch(duk_context* context) {
    duk_size_t length = 0;
    const char* text = textArgument(context, 0, length);
    const char* pattern = textArgument(context, 1, length);
    duk_push_boolean(context, matchesShellPattern(text, pattern));
    return 1;
}

// The whole length is searched, so a dot after a NUL still counts.
duk_ret_t jsIsPlainHostName(duk_context* context) {
    duk_size_t length = 0;
    const char* host = textArgument(context, 0, length);
    duk_push_boolean(context, std::memchr(host, '.', length) == nullptr);
    return 1;
}

duk_ret_t jsDnsDomainLevels(duk_context* context) {
    duk_size_t length = 0;
    const char* host = textArgument(context, 0, length);
    duk_uint_t dots = 0;
    for (duk_size_t index = 0; index < length; ++index) {
        dots += host[index] == '.' ? 1 : 0;
    }
    duk_push_uint(context, dots);
    return 1;
}

duk_ret_t jsLocalHostOrDomainIs(duk_context* context) {
    duk_size_t hostLength = 0;
    duk_size_t fullLength = 0;
    const char* host = textArgument(context, 0, hostLength);
    const char* full = textArgument(context, 1, fullLength);
    const bool same = hostLength == fullLength && std::memcmp(host, full, hostLength) == 0;
    const bool prefix =
        fullLength > hostLength && std::memcmp(full, host, hostLength) == 0 && full[hostLength] == '.';
    duk_push_boolean(context, same || prefix);
    return 1;
}

// Scripts get null, not an empty string, when the host has no IPv4 address.
duk_ret_t jsDnsResolve(duk_context* context) {
    duk_size_t length = 0;
    const char* host = textArgument(context, 0, length);
    std::string address;
    if (resolveIpv4(host, address)) {
        duk_push_lstring(context, address.data(), address.size());
    } else {
        duk_push_null(context);
    }
    return 1;
}

duk_ret_t jsIsResolvable(duk_context* context) {
    duk_size_t length = 0;
    const char* host = textArgument(context, 0, length);
    std::string address;
    duk_push_boolean(context, resolveIpv4(host, address));
    return 1;
}

duk_ret_t jsMyIpAddress(duk_context* context) {
    std::string address = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        // The first interface, in getifaddrs order, that is up, not loopback and holds an IPv4
        // address wins; the break keeps later ones from replacing it.
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
                (entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0) {
                continue;
            }
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                            sizeof(text)) != nullptr) {
                address = text;
                break;
            }
        }
        ::freeifaddrs(list);
    }
    duk_push_lstring(context, address.data(), address.size());
    return 1;
}

duk_ret_t jsConvertAddr(duk_context* context) {
    duk_size_t length = 0;
    const char* text = textArgument(context, 0, length);
    // Signed, as the bitwise operators of JavaScript give it.
    duk_push_int(context, static_cast<duk_int_t>(static_cast<int32_t>(convertAddress(text, length))));
    return 1;
}

duk_ret_t jsIsInNet(duk_context* context) {
    duk_size_t length = 0;
    // The text is copied as a C string, so the host ends at its first NUL; the copy is also where
    // resolveIpv4 writes the address it finds.
    std::string address = textArgument(context, 0, length);
    bool inRange = false;
    if (!looksDotted(address.c_str(), inRange)) {
        if (!resolveIpv4(address.c_str(), address)) {
            duk_push_false(context);
            return 1;
        }
    } else if (!inRange) {
        duk_push_false(context);
        return 1;
    }
    duk_size_t patternLength = 0;
    duk_size_t maskLength = 0;
    const char* pattern = textArgument(context, 1, patternLength);
    const uint32_t net = convertAddress(pattern, patternLength);
    const char* maskText = textArgument(context, 2, maskLength);
    const uint32_t mask = convertAddress(maskText, maskLength);
    duk_push_boolean(context, (convertAddress(address.data(), address.size()) & mask) == (net & mask));
    return 1;
}

// Every address of host (IPv6 and IPv4, as the resolver orders them, each once) joined by ";"; empty
// when it has none.
std::string resolveAll(const char* host) {
    // AF_UNSPEC asks for both families. addressText skips entries of any other family, and a
    // repeated address is kept only at its first place.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup gives empty text, which isResolvableEx reads as false.
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0) {
        return {};
    }
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        std::string text;
        if (addressText(entry->ai_addr, text) &&
            std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
            addresses.push_back(std::move(text));
        }
    }
    ::freeaddrinfo(found);
    return joinAddresses(addresses);
}

// Answers empty text, not null, when nothing resolves.
duk_ret_t jsDnsResolveEx(duk_context* context) {
    duk_size_t length = 0;
    const std::string addresses = resolveAll(textArgument(context, 0, length));
    duk_push_lstring(context, addresses.data(), addresses.size());
    return 1;
}

duk_ret_t jsIsResolvableEx(duk_context* context) {
    duk_size_t length = 0;
    duk_push_boolean(context, !resolveAll(textArgument(context, 0, length)).empty());
    return 1;
}

// Collects every interface address that is up, not loopback, not link-local and either IPv4 or
// IPv6. Each is kept once, in getifaddrs order.
duk_ret_t jsMyIpAddressEx(duk_context* context) {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            std::string text;
            if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0 ||
                (entry->ifa_flags & IFF_UP) == 0 || isLinkLocal(entry->ifa_addr) ||
                !addressText(entry->ifa_addr, text)) {
                continue;
            }
            if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
                addresses.push_back(std::move(text));
            }
        }
        ::freeifaddrs(list);
    }
    const std::string joined = addresses.empty() ? std::string("127.0.0.1") : joinAddresses(addresses);
    duk_push_lstring(context, joined.data(), joined.size());
    return 1;
}

// The host must be a literal address; it is never resolved. The prefix is read first, so
// parsePrefix uses its length before the host's conversion writes over length; && keeps that
// order.
duk_ret_t jsIsInNetEx(duk_context* context) {
    duk_size_t length = 0;
    IpAddress address;
    IpAddress prefix;
    unsigned prefixBits = 0;
    const char* prefixText = textArgument(context, 1, length);
    const bool parsed = parsePrefix(prefixText, length, prefix, prefixBits) &&
                        parseIpAddress(textArgument(context, 0, length), address);
    if (parsed && address.size == 16 && prefix.size == 4 && isIpv4Mapped(address)) {
        address = ipv4Of(address);
    }
    // Any other mix of families answers false, so samePrefix runs only on addresses of one size.
    duk_push_boolean(context,
                     parsed && address.size == prefix.size && samePrefix(address, prefix, prefixBits));
    return 1;
}

// The list sorted, IPv6 before IPv4 and each in ascending order, joined by ";"; false for an empty
// list or one holding anything but an address. Blanks are dropped first.
duk_ret_t jsSortIpAddressList(duk_context* context) {
    duk_size_t length = 0;
    const char* text = textArgument(context, 0, length);
    std::string cleaned;
    for (duk_size_t index = 0; index < length; ++index) {
        // A NUL byte answers false at once, since the parts are read as C strings.
        if (text[index] == '\0') {
            duk_push_false(context);
            return 1;
        }
        // Only spaces and tabs are dropped; other blanks make their part fail to parse.
        if (text[index] != ' ' && text[index] != '\t') {
            cleaned.push_back(text[index]);
        }
    }
    std::vector<IpAddress> addresses;
    size_t start = 0;
    while (!cleaned.empty()) {
        const size_t end = std::min(cleaned.find(';', start), cleaned.size());
        IpAddress address;
        if (!parseIpAddress(cleaned.substr(start, end - start).c_str(), address)) {
            duk_push_false(context);
            return 1;
        }
        addresses.push_back(address);
        if (end == cleaned.size()) {
            break;
        }
        start = end + 1;
    }
    // Text holding nothing but blanks never enters the loop and lands here.
    if (addresses.empty()) {
        duk_push_false(context);
        return 1;
    }
    std::stable_sort(addresses.begin(), addresses.end(), [](const IpAddress& a, const IpAddress& b) {
        if (a.size != b.size) {
            return a.size > b.size;
        }
        return std::memcmp(a.bytes, b.bytes, a.size) < 0;
    });
    std::vector<std::string> texts;
    for (const IpAddress& address : addresses) {
        // Addresses are written back in inet_ntop's canonical form, not as the script spelled
        // them.
        texts.push_back(address.text());
    }
    const std::string joined = joinAddresses(texts);
    duk_push_lstring(context, joined.data(), joined.size());
    return 1;
}

duk_ret_t jsGetClientVersion(duk_context* context) {
    duk_push_string(context, kClientVersion);
    return 1;
}

// The message to standard error (the helper's log, which the runner discards), at most
// kMaxAlertBytes of message text over the heap's life, so a chatty script fills no log.
duk_ret_t jsAlert(duk_context* context) {
    duk_size_t length = 0;
    const char* text = textArgument(context, 0, length);
    // Stack order: the stash, then the count above it. The count is popped before the new count
    // goes into the stash at -2, and the stash is popped last.
    duk_push_global_stash(context);
    duk_get_prop_string(context, -1, kAlertBytesKey);
    // The count is absent until the first alert, so it defaults to 0.
    const auto written = static_cast<size_t>(duk_get_number_default(context, -1, 0));
    duk_pop(context);
    // Each alert writes only what is left of the allowance. With 4000 bytes written, a 200-byte
    // message prints its first 96 bytes and the count reaches 4096; after that, alerts print
    // nothing.
    if (written < kMaxAlertBytes) {
        const size_t taken = std::min<size_t>(length, kMaxAlertBytes - written);
        duk_push_number(context, static_cast<duk_double_t>(written + taken));
        duk_put_prop_string(context, -2, kAlertBytesKey);
        // %.*s also stops at a NUL inside the message.
        std::fprintf(stderr, "alert: %.*s\n", static_cast<int>(taken), text);
    }
    duk_pop(context);
    // Returning 0 gives the script undefined.
    return 0;
}

duk_ret_t jsPacNow(duk_context* context) {
    duk_push_global_stash(context);
    // With a fixed time stored, the get leaves it on top and it is returned. Otherwise the
    // undefined it pushed stays below the clock reading, and returning 1 takes only the top value.
    if (duk_get_prop_string(context, -1, kFixedTimeKey) != 0) {
        return 1;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    duk_push_number(context, static_cast<duk_double_t>(
                                 std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    return 1;
}

// arguments is Duktape's fixed argument count: a call with fewer arguments sees undefined in the
// rest, and extra arguments are dropped.
struct Native {
    const char* name;
    duk_c_function function;
    duk_idx_t arguments;
};

// Each entry becomes a global of that name; __pacNow supplies the prelude's clock.
constexpr Native kNatives[] = {
    {"dnsDomainIs", jsDnsDomainIs, 2},
    {"shExpMatch", jsShExpMatch, 2},
    {"isPlainHostName", jsIsPlainHostName, 1},
    {"dnsDomainLevels", jsDnsDomainLevels, 1},
    {"localHostOrDomainIs", jsLocalHostOrDomainIs, 2},
    {"dnsResolve", jsDnsResolve, 1},
    {"isResolvable", jsIsResolvable, 1},
    {"myIpAddress", jsMyIpAddress, 0},
    {"convert_addr", jsConvertAddr, 1},
    {"isInNet", jsIsInNet, 3},
    {"dnsResolveEx", jsDnsResolveEx, 1},
    {"isResolvableEx", jsIsResolvableEx, 1},
    {"myIpAddressEx", jsMyIpAddressEx, 0},
    {"isInNetEx", jsIsInNetEx, 2},
    {"sortIpAddressList", jsSortIpAddressList, 1},
    {"getClientVersion", jsGetClientVersion, 0},
    {"alert", jsAlert, 1},
    {"__pacNow", jsPacNow, 0},
};

// The engine's fatal errors end the helper: its runner reports the run as failed.
void onFatal(void*, const char*) {
    ::_exit(70);
}

// The error text of the value on top of the stack, which it pops.
std::string popErrorText(duk_context* context) {
    // The text is copied before the pop, since the string's memory belongs to the stack value.
    std::string text = duk_safe_to_string(context, -1);
    duk_pop(context);
    return text;
}

}  // namespace

PacEvaluator::PacEvaluator(int64_t fixedTimeMs) {
    duk_context* context = duk_create_heap(nullptr, nullptr, nullptr, nullptr, onFatal);
    if (context == nullptr) {
        return;
    }
    // A negative fixedTimeMs stores no fixed time, so __pacNow reads the system clock.
    if (fixedTimeMs >= 0) {
        duk_push_global_stash(context);
        duk_push_number(context, static_cast<duk_double_t>(fixedTimeMs));
        duk_put_prop_string(context, -2, kFixedTimeKey);
        duk_pop(context);
    }
    for (const Native& native : kNatives) {
        duk_push_c_function(context, native.function, native.arguments);
        duk_put_global_string(context, native.name);
    }
    // The prelude only defines functions. If it fails, the heap is destroyed and context_ is never
    // set.
    if (duk_peval_lstring(context, kPrelude, sizeof(kPrelude) - 1) != 0) {
        duk_destroy_heap(context);
        return;
    }
    // duk_peval_lstring leaves one result on the stack; popping it keeps the stack empty between
    // calls.
    duk_pop(context);
    context_ = context;
}

PacEvaluator::~PacEvaluator() {
    if (context_ != nullptr) {
        duk_destroy_heap(context_);
    }
}

bool PacEvaluator::load(const std::string& script, std::string& error) {
    if (context_ == nullptr) {
        error = "no JavaScript heap";
        return false;
    }
    // Evaluates in the global scope of the same heap, so the script's function declarations become
    // the globals that findProxy looks up.
    if (duk_peval_lstring(context_, script.data(), script.size()) != 0) {
        // The thrown value, such as a SyntaxError, is turned into text and popped.
        error = popErrorText(context_);
        return false;
    }
    duk_pop(context_);
    return true;
}

bool PacEvaluator::findProxy(const std::string& url, const std::string& host, std::string& result,
                             std::string& error) {
    if (context_ == nullptr) {
        error = "no JavaScript heap";
        return false;
    }
    // A script written for the IPv6 extensions answers through FindProxyForURLEx.
    if (duk_get_global_string(context_, "FindProxyForURLEx") == 0 || !duk_is_function(context_, -1)) {
        duk_pop(context_);
        if (duk_get_global_string(context_, "FindProxyForURL") == 0 || !duk_is_function(context_, -1)) {
            duk_pop(context_);
            error = "FindProxyForURL is not defined";
            return false;
        }
    }
    // Past the lookups the function is on top; url and host follow as its two arguments.
    duk_push_lstring(context_, url.data(), url.size());
    duk_push_lstring(context_, host.data(), host.size());
    // duk_pcall catches errors thrown by the script or by a native helper, and leaves one value,
    // result or error, in place of the function and its arguments.
    if (duk_pcall(context_, 2) != 0) {
        error = popErrorText(context_);
        return false;
    }
    // null or undefined still counts as success, with empty text; any other value, such as
    // "DIRECT" or a number, is converted to its string form.
    if (duk_is_null_or_undefined(context_, -1)) {
        result.clear();
    } else {
        duk_size_t length = 0;
        const char* text = duk_safe_to_lstring(context_, -1, &length);
        result.assign(text, length);
    }
    duk_pop(context_);
    return true;
}

}  // namespace pacrunner
