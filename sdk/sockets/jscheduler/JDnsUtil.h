// Host-name and numeric-address functions over the system resolver: numeric tests and parsing,
// look-ups into address lists, NAT64 synthesis and address texts. Every function is reentrant and
// may be called from any thread; the look-ups block for as long as the resolver does, so they run
// on pool workers or for literal addresses only. Each text form also takes a QDString.
#pragma once

#include <netdb.h>

#include <atomic>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JDnsTypes.h"

namespace sockets::jscheduler {

class JDnsUtil {
public:
    JDnsUtil() = delete;

    // 1001 when the text is a numeric IPv4 (IPv6) address, else 1000; 2017 "Empty name to check"
    // for a null or empty text (after the warning "empty host name").
    static QDResult isIpv4Address(const char* text);
    static QDResult isIpv4Address(const QDString& text);
    static QDResult isIpv6Address(const char* text);
    static QDResult isIpv6Address(const QDString& text);
    // 1001 when either test answers yes, else 1000; their failure passed up.
    static QDResult isIpAddress(const char* text);
    static QDResult isIpAddress(const QDString& text);

    // The numeric address into address: 2000; 2005 "Empty name to parse" for a null or empty
    // text, 2017 "Not an IPv4 address" ("Not an IPv6 address") for any other text, 2020
    // "Unexpected getaddrinfo() behavior" when the resolver answers another family or size.
    static QDResult parseIpv4Address(const char* text, IPV4& address);
    static QDResult parseIpv4Address(const QDString& text, IPV4& address);
    static QDResult parseIpv6Address(const char* text, IPV6& address);
    static QDResult parseIpv6Address(const QDString& text, IPV6& address);

    // The addresses of the host, each once, in the resolver's order: a literal address without a
    // look-up, else the system resolver's answer. 2000 with at least one address; 2005 (no text)
    // for a null or empty text; "DNS resolution for "<host>" failed" with the code the resolver's
    // error maps to; 4001 "No IP addresses found for "<host>"" for an answer without addresses.
    static QDResult ipFromString(const char* text, TIpv4List& ipv4, TIpv6List& ipv6);
    static QDResult ipFromString(const QDString& text, TIpv4List& ipv4, TIpv6List& ipv6);
    // The same for one family: 4001 "No IPv4 addresses found for "<host>"" ("No IPv6 ...") when
    // the host has none of it.
    static QDResult ipv4FromString(const char* text, TIpv4List& ipv4);
    static QDResult ipv4FromString(const QDString& text, TIpv4List& ipv4);
    static QDResult ipv6FromString(const char* text, TIpv6List& ipv6);
    static QDResult ipv6FromString(const QDString& text, TIpv6List& ipv6);
    // ipFromString's result, and its first IPv4 (IPv6) address, or 0 (sixteen zero bytes) when it
    // failed or found none.
    static QDResult getFirstIpv4Address(const char* text, IPV4& address);
    static QDResult getFirstIpv4Address(const QDString& text, IPV4& address);
    static QDResult getFirstIpv6Address(const char* text, IPV6& address);
    static QDResult getFirstIpv6Address(const QDString& text, IPV6& address);

    // 64:ff9b::/96 followed by the IPv4 address.
    static IPV6 synthesizeNat64Address(IPV4 address);
    static QDString ipv4ToString(IPV4 address);
    static QDString ipv6ToString(const IPV6& address);
    // The local host's name (one-byte text widened to UTF-8); 2008 without text when it cannot be
    // read, name then empty.
    static QDResult getHostName(QDString& name);

private:
    friend class JDnsUtilTestPeer;

    // The system resolver's pair of calls, which tests replace so that no result depends on real
    // name service answers. Only look-ups of names go through it; numeric parsing never does.
    struct Resolver {
        int (*getAddrInfo)(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
        void (*freeAddrInfo)(addrinfo* list);
    };

    static const Resolver kSystemResolver;
    // Never null.
    static std::atomic<const Resolver*> resolver_;
};

}  // namespace sockets::jscheduler
