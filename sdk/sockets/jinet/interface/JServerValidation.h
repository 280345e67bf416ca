// Turns the server texts a socket-provider creator is given into target addresses bound to the
// network's address resolver. The messages carry the create operation's full name (function).
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/IAddressResolver.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"

namespace sockets::jinet {

// The servers at the same positions of the two lists: a target for every position with a host
// name or an IPv4 literal (an address entry that is no literal counts as none), whose literal names
// its TLS peer when literalNamesPeer is set (JAddress). 2005 for two empty lists, an empty port list,
// or no target at all; a warning when targets were dropped.
QDResult validateServers(const char* function, const IAddressResolverPtr& resolver,
                         const TAddressList& addresses, const TAddressList& hostNames, const TPortList& ports,
                         bool literalNamesPeer, JAddressList& out);

// The one server of address (a literal, or a name looked up at once on this thread) and host
// name: 2005 for an empty port list, an empty server or an address that gives no IPv4; 2004 when
// the target cannot be made.
QDResult validateServer(const char* function, const IAddressResolverPtr& resolver, const TAddress& address,
                        const TAddress& hostName, const TPortList& ports, JAddressPtr& out);

}  // namespace sockets::jinet
