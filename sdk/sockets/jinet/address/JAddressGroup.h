// One target-address list registered with a JAddressRegistry: its entries in the list's order with
// their tried marks, how many registrations of an equal list hold it, and the server identifier
// made from its keys. A value kept and guarded by its registry; shares its addresses and its
// identifier by pointer, so that both stay valid after the group is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"

namespace sockets::jinet {

class JAddressGroup {
public:
    struct Entry {
        JAddressPtr address;  // never null
        bool tried;           // taken since the last reset
    };

    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // One registration, every entry untried. addresses is not empty and holds no null address.
    explicit JAddressGroup(const JAddressList& addresses);

    // Whether addresses is the list of this group: the same length and, position by position,
    // equal keys (JAddress::getKey).
    bool matches(const JAddressList& addresses) const;
    // The index of the first entry with this key; kNotFound when none has it.
    size_t find(const QDString& key) const;

    uint32_t getUseCount() const { return useCount_; }
    void addUse() { ++useCount_; }
    // One registration fewer; the new count.
    uint32_t removeUse() { return --useCount_; }

    std::vector<Entry>& getEntries() { return entries_; }
    const std::vector<Entry>& getEntries() const { return entries_; }
    void clearTried();

    // The SHA-1 digest (20 bytes) of the entries' keys written one after another as string
    // records; the written records themselves when no digest can be made. Never null.
    const std::shared_ptr<QDMemBlock>& getServerId() const { return serverId_; }

private:
    uint32_t useCount_ = 1;                 // active registrations of an equal list; 1 or more
    std::vector<Entry> entries_;            // never empty
    std::shared_ptr<QDMemBlock> serverId_;  // made once, from the first registration's keys
};

}  // namespace sockets::jinet
