/*
 * Reads and writes the values of one persisted connection entry in two layouts: items, whose port
 * sits in "Host", and last-good entries, which use "TargetPort". Both readers fill a local
 * JPersistSpec and copy it to out only after every check passes, so a false answer leaves out
 * untouched. Both share readProxy and the number default helper. Writers make every set or delete
 * even after a failure and return the first failure, kept by keepFirstFailure.
 */
#include "sockets/jinet/interface/JPersistSpecEntry.h"

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JProxyUrlParser.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet::JPersistSpecEntry {

namespace {

constexpr char kProto[] = "Proto";
constexpr char kMethod[] = "Method";
constexpr char kHost[] = "Host";
constexpr char kTargetPort[] = "TargetPort";
constexpr char kFlags[] = "Flags";
constexpr char kProxy[] = "Proxy";
constexpr char kProxySource[] = "ProxySource";
constexpr char kOriginalDetector[] = "OriginalDetector";

// Default for a missing "Proto" and the value writePlaceholder stores; it is above eProtocolHttps,
// so readItem rejects it.
constexpr uint32_t kNoValue = 0xFFFFFFFF;
// Highest "Method" either reader accepts; 0, the default for a missing value, is rejected too.
constexpr uint32_t kHighestMethod = 32;
constexpr uint32_t kHighestPort = 65535;

// A failed read leaves the default in out, which the range checks then judge.
uint32_t number(QDRegEntry& entry, const char* name, uint32_t byDefault) {
    uint32_t value = byDefault;
    (void)entry.getUInt32(name, &value, byDefault);
    return value;
}

// Only these two methods carry "Proxy" and "ProxySource"; readProxy and writeLastGood both decide
// by this test.
bool isProxyMethod(uint32_t method) {
    return method == eConnectionHttpProxy || method == eConnectionSocksProxy;
}

// A non-empty text value that parses as host and port.
bool readHostPort(QDRegEntry& entry, const char* name, jhttp::JHttpUrl& out) {
    QDString text;
    (void)entry.getString(name, text, "");
    // A missing value reads as "" and fails here, before the parser sees it.
    if (text.getLength() == 0) {
        return false;
    }
    out = jhttp::JProxyUrlParser(text);
    // The parser takes empty brackets ("[]:8080") for a host.
    return out.isValid() && out.host.getLength() != 0;
}

// For method 2 or 4: the proxy of that kind and its mask.
bool readProxy(QDRegEntry& entry, JPersistSpec& out) {
    // Non-proxy methods pass without reading, leaving proxy and detectionMask as JPersistSpec's
    // defaults.
    if (!isProxyMethod(out.type)) {
        return true;
    }
    jhttp::JHttpUrl proxy;
    if (!readHostPort(entry, kProxy, proxy)) {
        return false;
    }
    // The proxy kind follows the method: the HTTP proxy method gives eProxyHttp, the other proxy
    // method eProxySocks.
    out.proxy =
        JProxyHostPort(out.type == eConnectionHttpProxy ? eProxyHttp : eProxySocks, proxy.host, proxy.port);
    // A missing "ProxySource" reads as mask 0 and is not rejected.
    out.detectionMask = number(entry, kProxySource, 0);
    return true;
}

}  // namespace

void keepFirstFailure(QDResult& first, const QDResult& result) {
    // A success never overwrites, and later errors never replace an earlier one: results ok, A
    // failed, B failed leave first as A.
    if (!first._isQDResultError() && result._isQDResultError()) {
        first = result;
    }
}

// For host "proxy" and port 8080 the text is "proxy:8080", which readHostPort parses back to the
// same pair.
QDString proxyText(const JProxyHostPort& proxy) {
    QDString text;
    (void)text.format("%s:%hu", proxy.host.c_str(), proxy.port);
    return text;
}

bool readItem(QDRegEntry& entry, JPersistSpec& out) {
    JPersistSpec read;
    // A missing or placeholder "Proto" reads as kNoValue and fails this check.
    read.protocol = number(entry, kProto, kNoValue);
    if (read.protocol > eProtocolHttps) {
        return false;
    }
    read.type = number(entry, kMethod, 0);
    if (read.type < 1 || read.type > kHighestMethod) {
        return false;
    }
    jhttp::JHttpUrl host;
    if (!readHostPort(entry, kHost, host)) {
        return false;
    }
    // Only the port of "Host" is kept; its host part is discarded.
    read.port = host.port;
    read.addressFlags = number(entry, kFlags, 0);
    if (!readProxy(entry, read)) {
        return false;
    }
    read.source = number(entry, kOriginalDetector, 0);
    // Any source outside Manual..Cda, including 0 from a missing value, is read as LastGood.
    if (read.source < eSourceManual || read.source > eSourceCda) {
        read.source = eSourceLastGood;
    }
    out = read;
    return true;
}

QDResult writeItem(QDRegEntry& entry, const ConnectionSpec& spec) {
    // The first write seeds first, so its failure is the one returned even if later writes fail
    // too.
    QDResult first = entry.setUInt32(kOriginalDetector, eSourceManual);
    keepFirstFailure(first, entry.setUInt32(kProto, spec.protocol));
    keepFirstFailure(first, entry.setUInt32(kMethod, spec.type));
    QDString host;
    (void)host.format("0.0.0.0:%u", static_cast<uint32_t>(spec.port));
    keepFirstFailure(first, entry.setString(kHost, host.c_str()));
    keepFirstFailure(first, entry.setUInt32(kFlags, spec.addressFlags));
    // Proxy values are written by proxyKind here, while the readers require them by method.
    if (spec.proxyKind != eProxyNone) {
        // The host name, else the address text.
        const JProxyHostPort proxy(JConnectionSpec(spec).proxy);
        keepFirstFailure(first, entry.setString(kProxy, proxyText(proxy).c_str()));
        keepFirstFailure(first, entry.setUInt32(kProxySource, spec.detectionFlags.getMask()));
    }
    // Any failed write turns the result into the first failure; the writes after it were still
    // made.
    if (first._isQDResultError()) {
        return QD_ERROR_RETURNED(first);
    }
    return QDError::eNoError;
}

QDResult writePlaceholder(QDRegEntry& entry) {
    // Only "Proto" is written; any other values already in the entry stay.
    QD_RETURN_IF_ERROR(entry.setUInt32(kProto, kNoValue));
    return QDError::eNoError;
}

bool readLastGood(QDRegEntry& entry, uint32_t protocol, JPersistSpec& out) {
    JPersistSpec read;
    // "Proto" must equal the requested protocol exactly; a missing one reads as kNoValue.
    read.protocol = number(entry, kProto, kNoValue);
    if (read.protocol != protocol) {
        return false;
    }
    read.type = number(entry, kMethod, 0);
    if (read.type < 1 || read.type > kHighestMethod) {
        return false;
    }
    const uint32_t port = number(entry, kTargetPort, 0);
    // The port is range-checked as 32 bits before narrowing, so a stored 70000 is rejected instead
    // of becoming 4464.
    if (port < 1 || port > kHighestPort) {
        return false;
    }
    read.port = static_cast<uint16_t>(port);
    read.addressFlags = number(entry, kFlags, 0);
    if (!readProxy(entry, read)) {
        return false;
    }
    // Unlike readItem, the source is kept as stored, even 0 when the value is missing.
    read.source = number(entry, kOriginalDetector, 0);
    out = read;
    return true;
}

QDResult writeLastGood(QDRegEntry& entry, const JPersistSpec& spec) {
    QDResult first = QDError::eNoError;
    keepFirstFailure(first, entry.setUInt32(kProto, spec.protocol));
    keepFirstFailure(first, entry.setUInt32(kMethod, spec.type));
    keepFirstFailure(first, entry.setUInt32(kTargetPort, spec.port));
    keepFirstFailure(first, entry.setUInt32(kFlags, spec.addressFlags));
    if (isProxyMethod(spec.type)) {
        keepFirstFailure(first, entry.setString(kProxy, proxyText(spec.proxy).c_str()));
        keepFirstFailure(first, entry.setUInt32(kProxySource, spec.detectionMask));
    } else {
        // Stale proxy values are removed when the method is direct.
        keepFirstFailure(first, entry.deleteValue(kProxy));
        keepFirstFailure(first, entry.deleteValue(kProxySource));
    }
    // A connection spec stored again from its last-good entry keeps the detector that first found it.
    if (spec.source != eSourceLastGood) {
        keepFirstFailure(first, entry.setUInt32(kOriginalDetector, spec.source));
    }
    if (first._isQDResultError()) {
        return QD_ERROR_RETURNED(first);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet::JPersistSpecEntry
