// The target addresses of one connection-spec provider: every list a socket provider using it has
// registered, one group per distinct list (counted when registered again), each entry marked once
// tried, and a cursor that walks the groups round-robin so that no address is tried twice before
// all have been. Shared by the socket providers, which register and unregister on their own
// threads, and the connection detection, which walks it on its driver thread: the mutex makes
// every operation atomic. Addresses and server identifiers are handed out by shared pointer and
// stay valid after their group has gone.
//
// Invariant: while groups exist, the cursor names an entry of one of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/address/JAddressGroup.h"

namespace sockets::jinet {

class JAddressRegistry {
public:
    // No groups; the cursor at (0, 0).
    JAddressRegistry() = default;
    JAddressRegistry(const JAddressRegistry&) = delete;
    JAddressRegistry& operator=(const JAddressRegistry&) = delete;

    bool isEmpty() const;
    // The entries of all groups.
    uint32_t getAddressCount() const;

    // Registers a validated list (no null address): one more use of the group of an equal list, or
    // a new group at the end, untried, with its server identifier. The first group puts the
    // cursor on its first entry. An empty list is ignored: a group without entries would leave the
    // cursor on nothing.
    void addAddresses(const JAddressList& addresses);
    // One use fewer of the group of an equal list (none: nothing changes); its last use removes
    // it. The cursor keeps its group when another is removed; when its own group goes, it moves
    // to the next group (the first after the last) and on to an untried entry there or further on.
    void removeAddresses(const JAddressList& addresses);
    // Moves the cursor on to an untried entry: none when the entry under it is untried, otherwise
    // to the next group and round, the cursor's own group last. When every entry has been tried:
    // with resetWhenAllTried, every mark is cleared and the cursor goes back to (0, 0), true;
    // without, false. False without groups.
    bool advance(bool resetWhenAllTried);
    // The entry under the cursor, now marked tried, and its group's server identifier; false,
    // nothing handed out, without groups. The cursor does not move.
    bool takeCurrent(JAddressPtr& address, std::shared_ptr<QDMemBlock>& serverId);
    // The first entry (groups and entries in order) whose key is none of keys, and its group's
    // server identifier; false, nothing handed out, when every entry's key is among them. Marks and
    // cursor stay as they are.
    bool findOutside(const std::vector<QDString>& keys, JAddressPtr& address,
                     std::shared_ptr<QDMemBlock>& serverId) const;
    // The server identifier of the first group holding an entry with the address's key.
    bool findGroupData(const JAddressPtr& address, std::shared_ptr<QDMemBlock>& serverId) const;
    // Puts the cursor on the first entry with the address's key (groups and entries in order)
    // after clearing every tried mark; false, nothing changed, when no entry has the key.
    bool seekToAddress(const JAddressPtr& address);
    // Clears every tried mark; the cursor goes back to (0, 0).
    void resetTried();

private:
    // The index of the group of an equal list; groups_.size() when none is.
    size_t findGroup(const JAddressList& addresses) const;

    std::vector<JAddressGroup> groups_;  // in registration order
    uint64_t cursorGroup_ = 0;           // index into groups_
    uint64_t cursorAddress_ = 0;         // index into the cursor group's entries
    mutable QDThreadMutex mutex_;        // guards everything above; held by every operation
};

}  // namespace sockets::jinet
