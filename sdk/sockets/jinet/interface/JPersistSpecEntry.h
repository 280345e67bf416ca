// The values of one persisted connection entry, as the connection-spec store reads and writes
// them: the last-good form (one entry per protocol, keyed by it) and the item form of the manual
// and legacy entries ("Host" carrying the port). Every reader checks each value and answers false,
// as if the entry were absent, at the first one out of range.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/connect/JProxyHostPort.h"

namespace sockets::jinet::JPersistSpecEntry {

// Keeps in first the first failure of a series of writes: settings writes go on after a failure.
void keepFirstFailure(QDResult& first, const QDResult& result);

// "<host>:<port>", whole: a cut text could end in another port or host when read back.
QDString proxyText(const JProxyHostPort& proxy);

// An item: "Proto" 0-3, "Method" 1-32, "Host" a valid host and port (only the port is used),
// "Flags", for method 2 or 4 a valid "Proxy" and its "ProxySource", "OriginalDetector" (outside
// 1-4 taken as 2).
bool readItem(QDRegEntry& entry, JPersistSpec& out);
// Writes spec as a manual item: "OriginalDetector" 1 (Manual), "Proto", "Method", "Host"
// "0.0.0.0:<port>", "Flags", and when it has a proxy "Proxy" and "ProxySource". Values an earlier
// write left that these do not replace stay. The first failing write's result.
QDResult writeItem(QDRegEntry& entry, const ConnectionSpec& spec);
// Writes the placeholder item of an index below a manual item's: "Proto" 0xFFFFFFFF, which the
// readers skip.
QDResult writePlaceholder(QDRegEntry& entry);

// The last-good entry of protocol: "Proto" equal to it, "Method" 1-32, "TargetPort" 1-65535,
// "Flags", for method 2 or 4 a valid "Proxy" and its "ProxySource", "OriginalDetector" as stored.
bool readLastGood(QDRegEntry& entry, uint32_t protocol, JPersistSpec& out);
// Writes spec as a last-good entry: "Proxy" and "ProxySource" only for method 2 or 4 (deleted
// otherwise), "OriginalDetector" unless the source is LastGood. The first failing write's result;
// the writes after it are still made.
QDResult writeLastGood(QDRegEntry& entry, const JPersistSpec& spec);

}  // namespace sockets::jinet::JPersistSpecEntry
