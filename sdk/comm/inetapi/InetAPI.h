// The network interface: brings the library's whole connection layer up and down once per process
// from one configuration, in this order: the scheduler registry, the network service with its
// instance 0 (the default services and the product's configuration), the eight network parameters
// of the start query string, the HTTPS, JEDI, TLS and UDP installers, and last fast failover. The
// stop undoes it in reverse. The library's start and stop call these one at a time, under the
// runtime lock; they keep no lock of their own (InetApiModule holds the state).
#pragma once

#include <cstdint>

#include "comm/inetapi/InetConfig.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/url/QDQueryString.h"

namespace InetAPI {

// Starts the connection layer. 2005 with the parameter check and "Missing registry path" for an
// empty regPath, running or not, nothing started. While running: 2000, the first configuration
// staying in force. A step that fails (an installer that cannot be made, an installation refused,
// instance 0 or its parameters missing after creation: 2008) is logged at error level and
// returned, after undoing what this start began, so the interface stays stopped. A refused
// network parameter is logged and skipped; a fast failover that does not start is logged as a
// warning: neither stops the start, which answers 2000.
QDResult initializeWithConfig(const InetConfig& config, const QDQueryString& query);
// Stops fast failover, destroys instance 0 with its services and drops this user of the network
// service and of the scheduler registry. While stopped it only logs.
void shutdown();
// The TLS link's switch "start the OpenSSL library": the TLS link's runtime initialiser starts the
// library only when it is not 0, and reads it once, so it takes effect only when set before.
void setSslLibraryInit(int32_t value);
// Sets each of instance 0's eight network parameters whose name is a key of query (exact case)
// with a value that is not empty. A value the parameter does not accept is logged and leaves it as
// it was. Nothing without instance 0 or its parameters.
void applyQueryStringParameters(const QDQueryString& query);
// Installs a new connection-spec monitor (service 302) into instance 0; always 2000. Instance 0
// refuses it without a monitor host (2008) or when it already has one (2009), keeping the first:
// that is logged as a warning.
QDResult initializeConnectionSpecMonitor();

}  // namespace InetAPI
