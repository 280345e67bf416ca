// The fast-failover module's entry points: start and stop (the network interface calls them), the
// makers of its client objects, access to its groups, and the small socket operations the connector
// and the groups use on channel sockets. The module counts as started while its main object exists,
// from a successful initialize to the next shutdown. Any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/io/ffo/IFFOAllDownListener.h"
#include "comm/io/ffo/IFFOLatencyCallback.h"
#include "comm/io/ffo/IFFOLatencyMonitor.h"
#include "comm/io/ffo/IFFOMonitor.h"
#include "comm/io/ffo/IFFOMonitorCallback.h"
#include "comm/io/ffo/IFFOPinger.h"
#include "comm/io/ffo/IFFOServer.h"
#include "comm/io/ffo/IFFOServerCallback.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class CFFOMain;

// Starts the module (its connector and scheduler threads): 2000; 2020 while it is started, which
// leaves it as it is.
QDResult initialize();
// Stops both threads and lets the main object go; nothing while stopped. Groups that servers still
// hold outlive it, cut off from it.
void shutdown();
// The running main object; empty while the module is stopped.
std::shared_ptr<CFFOMain> currentMain();

// All-down listeners: 2000; 2005 already registered, 2008 not registered; a bare 2007 while stopped.
QDResult addAllDownListener(const IFFOAllDownListenerPtr& listener);
QDResult removeAllDownListener(const IFFOAllDownListenerPtr& listener);
// Monitors of the group of isps (CFFOMonitor::create, CFFOLatencyMonitor::create); 2007 "FFO not
// initialized" while stopped.
QDResult createMonitor(const TStringList& isps, const IFFOMonitorCallbackPtr& callback, IFFOMonitorPtr& out);
QDResult createLatencyMonitor(const TStringList& isps, const IFFOLatencyCallbackPtr& callback,
                              IFFOLatencyMonitorPtr& out);
// A server of the group of isps (CFFOServer::create); 2007 "FFO not initialized" while stopped.
QDResult createServer(const TStringList& isps, const TStringList& ips, const TStringList& names,
                      const TPortList& ports, bool enabled, const IFFOServerCallbackPtr& callback,
                      IFFOServerPtr& out);
// The group of isps: 2000; 2008 "Object not found" without one; 2007 "FFO not initialized" while
// stopped.
QDResult findPinger(const TStringList& isps, IFFOPingerPtr& out);
// Empties holder: 2000.
template <class T>
QDResult releaseObject(std::shared_ptr<T>& holder) {
    holder.reset();
    return QDError::eNoError;
}
// The items joined with "," (no blank), for log texts of ISP and IP lists.
QDString joinStrings(const TStringList& items);

// Forwards to the socket; each answers the socket's result.
QDResult socketRead(const sockets::jscheduler::JSocketPtr& socket, uint8_t* buffer, uint64_t size,
                    uint64_t* got);
QDResult socketWrite(const sockets::jscheduler::JSocketPtr& socket, const uint8_t* data, uint64_t length,
                     uint64_t* written);
QDResult socketReadLine(const sockets::jscheduler::JSocketPtr& socket, uint8_t* buffer, uint64_t size,
                        uint64_t* length);
QDResult socketWaitReadable(const sockets::jscheduler::JSocketPtr& socket, uint32_t timeoutMs);
QDResult socketFlush(const sockets::jscheduler::JSocketPtr& socket);
QDResultCode socketHasPendingOutput(const sockets::jscheduler::JSocketPtr& socket);
// Closes the socket and empties holder: 2000 whatever the close found.
QDResult socketClose(sockets::jscheduler::JSocketPtr& holder);

}  // namespace comm::io::ffo
