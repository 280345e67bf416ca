/*
 * Converts between host texts and addresses. The is-tests and parsers ask getaddrinfo with
 * AI_NUMERICHOST for one family. ipFromString tries an IPv4 literal, then an IPv6 literal, and
 * only then the resolver pointed at by resolver_, keeping each returned address once. The
 * IPv4-only, IPv6-only and first-address functions are built on ipFromString. Each QDString
 * overload calls its char pointer form and, through passedUp, wraps a failure in a new result at
 * its own location.
 */
#include "sockets/jscheduler/JDnsUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jscheduler {

namespace {

// Expected ai_addrlen values, checked before an entry's ai_addr is cast to sockaddr_in or
// sockaddr_in6.
constexpr socklen_t kIpv4AddressLength = sizeof(sockaddr_in);   // 16 bytes
constexpr socklen_t kIpv6AddressLength = sizeof(sockaddr_in6);  // 28 bytes
constexpr size_t kAddressTextSize = 48;                         // room for any inet_ntop text
constexpr size_t kHostNameSize = 1024;                          // gethostname's buffer

// The resolver's errors that have a code of their own; every other error (EAI_FAIL, EAI_SYSTEM,
// EAI_OVERFLOW, ...) gives 2020.
struct ResolverError {
    int error;
    QDResultCode code;
};
constexpr ResolverError kResolverErrors[] = {
    {EAI_AGAIN, QDError::eBusy},          {EAI_BADFLAGS, QDError::eBadParameter},
    {EAI_FAMILY, QDError::eBadParameter}, {EAI_SOCKTYPE, QDError::eBadParameter},
    {EAI_MEMORY, QDError::eNoMemory},     {EAI_NONAME, QDError::eNotFound},
    {EAI_SERVICE, QDError::eNotFound},    {EAI_NODATA, QDError::eNotFound},
    {EAI_ADDRFAMILY, QDError::eNotFound},
};

// Linear lookup in kResolverErrors; the first matching row wins, and an unlisted error, 0
// included, gives eUnexpected.
QDResultCode codeOfResolverError(int error) {
    for (const ResolverError& entry : kResolverErrors) {
        if (entry.error == error) {
            return entry.code;
        }
    }
    return QDError::eUnexpected;
}

bool isEmptyText(const char* text) {
    // Null and empty texts are one case; each such check logs a warning before its caller fails.
    if (text == nullptr || *text == '\0') {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "empty host name");
        return true;
    }
    return false;
}

// A new failure at the given location whose text is format filled with the host.
QDResult hostFailure(QDResultCode code, const char* format, const char* host, const char* file, uint32_t line,
                     const char* function) {
    QDString text;
    // If formatting fails, the raw format with its unfilled placeholder becomes the text, so the
    // failure itself is still returned.
    if (text.format(format, host)._isQDResultError()) {
        text = format;
    }
    return QDResult(code, text.c_str(), file, line, function);
}

// A text form's answer: a failure handed up with text at the given location, anything else as it is.
QDResult passedUp(const QDResult& result, const char* text, const char* file, uint32_t line,
                  const char* function) {
    return result._isQDResultError() ? QDResult(result, text, file, line, function) : result;
}

// A numeric test: whether getaddrinfo parses the text as a numeric address of the family.
QDResult isNumericAddress(const char* text, int family) {
    // An empty text is a format failure here rather than a plain no, so callers can tell it from a
    // text that simply is not an address.
    if (isEmptyText(text)) {
        return QDResult(QDError::eBadFormat, "Empty name to check", QD_LOCATION);
    }
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = family;
    addrinfo* list = nullptr;
    // With AI_NUMERICHOST nothing is looked up on the network, so any getaddrinfo error, a host
    // name included, just means no.
    if (getaddrinfo(text, nullptr, &hints, &list) != 0) {
        return QDStatus::eNo;
    }
    // The list exists only on success and is freed before the answer.
    freeaddrinfo(list);
    return QDStatus::eYes;
}

// Parses the numeric address of the family into the bytes at address (length bytes).
QDResult parseNumericAddress(const char* text, int family, socklen_t addressLength, const char* notOfFamily,
                             void* address, size_t length) {
    if (isEmptyText(text)) {
        return QDResult(QDError::eBadParameter, "Empty name to parse", QD_LOCATION);
    }
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = family;
    addrinfo* list = nullptr;
    // Any getaddrinfo error becomes eBadFormat with the family's own message, such as "Not an IPv6
    // address".
    if (getaddrinfo(text, nullptr, &hints, &list) != 0) {
        return QDResult(QDError::eBadFormat, notOfFamily, QD_LOCATION);
    }
    QDResult result(QDError::eNoError);
    // Family and length are checked before the cast; on a mismatch nothing is written to address,
    // and the list is still freed below.
    if (list->ai_family != family || list->ai_addrlen != addressLength) {
        result = QDResult(QDError::eUnexpected, "Unexpected getaddrinfo() behavior", QD_LOCATION);
    } else if (family == AF_INET) {
        // length is the size of IPV4 or of the IPV6 array, the size of sin_addr or sin6_addr, so
        // the bytes are copied in network order.
        std::memcpy(address, &reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr, length);
    } else {
        std::memcpy(address, &reinterpret_cast<const sockaddr_in6*>(list->ai_addr)->sin6_addr, length);
    }
    freeaddrinfo(list);
    return result;
}

template <class List, class Address>
void appendOnce(List& list, const Address& address) {
    // Linear search keeps each address at its first position; a list of n entries costs up to n
    // comparisons per append.
    if (std::find(list.begin(), list.end(), address) == list.end()) {
        list.push_back(address);
    }
}

}  // namespace

// The system pair, used by default; a list must be freed by the freeAddrInfo of the same pair
// whose getAddrInfo built it.
const JDnsUtil::Resolver JDnsUtil::kSystemResolver = {&getaddrinfo, &freeaddrinfo};
std::atomic<const JDnsUtil::Resolver*> JDnsUtil::resolver_{&JDnsUtil::kSystemResolver};

QDResult JDnsUtil::isIpv4Address(const char* text) {
    return isNumericAddress(text, AF_INET);
}

QDResult JDnsUtil::isIpv4Address(const QDString& text) {
    return passedUp(isIpv4Address(text.c_str()), "Error returned", QD_LOCATION);
}

QDResult JDnsUtil::isIpv6Address(const char* text) {
    return isNumericAddress(text, AF_INET6);
}

QDResult JDnsUtil::isIpv6Address(const QDString& text) {
    return passedUp(isIpv6Address(text.c_str()), "Error returned", QD_LOCATION);
}

QDResult JDnsUtil::isIpAddress(const char* text) {
    const QDResult ipv4 = isIpv4Address(text);
    // Any IPv4 answer but eNo, a yes or a failure such as empty text, ends the test; only a no
    // goes on to IPv6. Example: "::1" is no for IPv4, then yes for IPv6.
    if (ipv4.getCode() != QDStatus::eNo) {
        return passedUp(ipv4, "Error returned", QD_LOCATION);
    }
    return passedUp(isIpv6Address(text), "Error returned", QD_LOCATION);
}

QDResult JDnsUtil::isIpAddress(const QDString& text) {
    return passedUp(isIpAddress(text.c_str()), "Error returned", QD_LOCATION);
}

QDResult JDnsUtil::parseIpv4Address(const char* text, IPV4& address) {
    return parseNumericAddress(text, AF_INET, kIpv4AddressLength, "Not an IPv4 address", &address,
                               sizeof(address));
}

QDResult JDnsUtil::parseIpv4Address(const QDString& text, IPV4& address) {
    return passedUp(parseIpv4Address(text.c_str(), address), "Error returned", QD_LOCATION);
}

QDResult JDnsUtil::parseIpv6Address(const char* text, IPV6& address) {
    return parseNumericAddress(text, AF_INET6, kIpv6AddressLength, "Not an IPv6 address", address.data(),
                               address.size());
}

QDResult JDnsUtil::parseIpv6Address(const QDString& text, IPV6& address) {
    return passedUp(parseIpv6Address(text.c_str(), address), "Error returned", QD_LOCATION);
}

QDResult JDnsUtil::ipFromString(const char* text, TIpv4List& ipv4, TIpv6List& ipv6) {
    // Both lists are emptied first, so every failure path below leaves them empty.
    ipv4.clear();
    ipv6.clear();
    if (isEmptyText(text)) {
        return QDError::eBadParameter;
    }
    IPV4 literal4 = 0;
    // Literals are answered without the resolver and without logging; a failed parse here is no
    // error, only the cue to try the next form.
    if (parseIpv4Address(text, literal4).getCode() == QDError::eNoError) {
        ipv4.push_back(literal4);
        return QDError::eNoError;
    }
    IPV6 literal6{};
    if (parseIpv6Address(text, literal6).getCode() == QDError::eNoError) {
        ipv6.push_back(literal6);
        return QDError::eNoError;
    }

    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "DNS lookup for \"%s\"", text);
    // Loaded once, so the same resolver both builds and frees this list even if resolver_ changes
    // meanwhile.
    const Resolver* resolver = resolver_.load();
    addrinfo* list = nullptr;
    const int error = resolver->getAddrInfo(text, nullptr, nullptr, &list);
    if (error != 0) {
        // errno is read at once, before the failure text is built, since later calls may overwrite
        // it; it is used only for EAI_SYSTEM.
        const int systemError = errno;
        QDResult failure =
            hostFailure(codeOfResolverError(error), "DNS resolution for \"%s\" failed", text, QD_LOCATION);
        if (error == EAI_SYSTEM) {
            failure.appendText("%s", qdResultFromErrno("getaddrinfo", systemError).getText());
        }
        return failure;
    }
    // The resolver answers each address once per socket type: each is kept once, where it first came.
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        // Entries of any other family, or whose length does not match, are skipped.
        if (entry->ai_family == AF_INET && entry->ai_addrlen == kIpv4AddressLength) {
            appendOnce(ipv4, reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen == kIpv6AddressLength) {
            IPV6 address;
            std::memcpy(address.data(), &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr,
                        address.size());
            appendOnce(ipv6, address);
        }
    }
    resolver->freeAddrInfo(list);
    // A successful resolver call whose entries were all skipped still fails, with eUnknownHost.
    if (ipv4.empty() && ipv6.empty()) {
        return hostFailure(QDNetworkError::eUnknownHost, "No IP addresses found for \"%s\"", text,
                           QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult JDnsUtil::ipFromString(const QDString& text, TIpv4List& ipv4, TIpv6List& ipv6) {
    return passedUp(ipFromString(text.c_str(), ipv4, ipv6), "Error occurred", QD_LOCATION);
}

QDResult JDnsUtil::ipv4FromString(const char* text, TIpv4List& ipv4) {
    TIpv6List ipv6;
    QD_RETURN_IF_ERROR(ipFromString(text, ipv4, ipv6));
    // An IPv6-only host succeeds in ipFromString, so an empty IPv4 list becomes eUnknownHost here.
    if (ipv4.empty()) {
        return hostFailure(QDNetworkError::eUnknownHost, "No IPv4 addresses found for \"%s\"", text,
                           QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult JDnsUtil::ipv4FromString(const QDString& text, TIpv4List& ipv4) {
    return passedUp(ipv4FromString(text.c_str(), ipv4), "Error occurred", QD_LOCATION);
}

QDResult JDnsUtil::ipv6FromString(const char* text, TIpv6List& ipv6) {
    TIpv4List ipv4;
    QD_RETURN_IF_ERROR(ipFromString(text, ipv4, ipv6));
    // The mirror case: an IPv4-only host fails here.
    if (ipv6.empty()) {
        return hostFailure(QDNetworkError::eUnknownHost, "No IPv6 addresses found for \"%s\"", text,
                           QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult JDnsUtil::ipv6FromString(const QDString& text, TIpv6List& ipv6) {
    return passedUp(ipv6FromString(text.c_str(), ipv6), "Error occurred", QD_LOCATION);
}

QDResult JDnsUtil::getFirstIpv4Address(const char* text, IPV4& address) {
    TIpv4List ipv4;
    TIpv6List ipv6;
    const QDResult result = ipFromString(text, ipv4, ipv6);
    // On failure address is 0; it is also 0 with eNoError when the host had only IPv6 addresses.
    address = result.getCode() == QDError::eNoError && !ipv4.empty() ? ipv4.front() : 0;
    return result;
}

QDResult JDnsUtil::getFirstIpv4Address(const QDString& text, IPV4& address) {
    return passedUp(getFirstIpv4Address(text.c_str(), address), "Error occurred", QD_LOCATION);
}

QDResult JDnsUtil::getFirstIpv6Address(const char* text, IPV6& address) {
    TIpv4List ipv4;
    TIpv6List ipv6;
    const QDResult result = ipFromString(text, ipv4, ipv6);
    // Likewise sixteen zero bytes with eNoError mean the host had only IPv4 addresses.
    address = result.getCode() == QDError::eNoError && !ipv6.empty() ? ipv6.front() : IPV6{};
    return result;
}

QDResult JDnsUtil::getFirstIpv6Address(const QDString& text, IPV6& address) {
    return passedUp(getFirstIpv6Address(text.c_str(), address), "Error occurred", QD_LOCATION);
}

IPV6 JDnsUtil::synthesizeNat64Address(IPV4 address) {
    // The four listed bytes lead and bytes 4 to 11 stay zero from the initializer; the IPv4
    // address's four bytes, already in network order, fill bytes 12 to 15 unchanged.
    IPV6 synthesized{0x00, 0x64, 0xff, 0x9b};
    std::memcpy(synthesized.data() + 12, &address, sizeof(address));
    return synthesized;
}

QDString JDnsUtil::ipv4ToString(IPV4 address) {
    // Zeroed, so a failed inet_ntop leaves an empty text.
    char text[kAddressTextSize] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    return QDString(text);
}

QDString JDnsUtil::ipv6ToString(const IPV6& address) {
    char text[kAddressTextSize] = {};
    inet_ntop(AF_INET6, address.data(), text, sizeof(text));
    return QDString(text);
}

QDResult JDnsUtil::getHostName(QDString& name) {
    // Emptied first, so a gethostname failure leaves name empty.
    name.setEmpty();
    char text[kHostNameSize] = {};
    // One byte less than the buffer is offered, so the zeroed last byte keeps the name terminated
    // even when it is cut short.
    if (gethostname(text, sizeof(text) - 1) != 0) {
        return QDError::eNotFound;
    }
    QD_RETURN_IF_ERROR(name.assignFromAscii(text));
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
