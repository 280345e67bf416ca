/*
 * Carries out the registry's operations, each under the one mutex, around a cursor made of a group
 * index and an entry index. Registration adds a group or counts one more use of an existing one.
 * advance moves the cursor group by group to an untried entry, and takeCurrent marks and hands out
 * what the cursor names without moving it. Removal and seeking leave the cursor on a real entry
 * while groups exist, which lets takeCurrent and advance index without checking the entry index.
 */
#include "sockets/jinet/address/JAddressRegistry.h"

#include <algorithm>

#include "qdrt/threads/QDMutexLock.h"

namespace sockets::jinet {

bool JAddressRegistry::isEmpty() const {
    QDMutexLock lock(mutex_);
    return groups_.empty();
}

uint32_t JAddressRegistry::getAddressCount() const {
    QDMutexLock lock(mutex_);
    uint32_t count = 0;
    for (const JAddressGroup& group : groups_) {
        count += static_cast<uint32_t>(group.getEntries().size());
    }
    return count;
}

void JAddressRegistry::addAddresses(const JAddressList& addresses) {
    if (addresses.empty()) {
        return;
    }
    QDMutexLock lock(mutex_);
    // With no groups the cursor may name nothing, so a new first group must find it at (0, 0).
    if (groups_.empty()) {
        cursorGroup_ = 0;
        cursorAddress_ = 0;
    }
    const size_t equal = findGroup(addresses);
    if (equal < groups_.size()) {
        groups_[equal].addUse();
        return;
    }
    groups_.emplace_back(addresses);
}

void JAddressRegistry::removeAddresses(const JAddressList& addresses) {
    QDMutexLock lock(mutex_);
    const size_t removed = findGroup(addresses);
    // removed equal to the size means no equal list was found. A use count still above 0 after the
    // decrement keeps the group, and the cursor stays as it is.
    if (removed == groups_.size() || groups_[removed].removeUse() > 0) {
        return;
    }
    bool repair = false;
    // After the erase, groups past the removed one sit one index lower, so a cursor past it
    // follows its group down. A cursor on the removed group keeps its index and lands on the group
    // that slides in, or wraps to group 0 when the removed group was last. Example: with A, B, C
    // and the cursor in B, removing B leaves index 1, which is now C.
    if (cursorGroup_ > removed) {
        --cursorGroup_;
    } else if (cursorGroup_ == removed) {
        repair = true;
        if (removed == groups_.size() - 1) {
            cursorGroup_ = 0;
        }
    }
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(removed));
    if (groups_.empty()) {
        cursorGroup_ = 0;
        cursorAddress_ = 0;
        return;
    }
    if (repair) {
        // The group now under the cursor may be shorter than the old entry index.
        if (cursorAddress_ >= groups_[cursorGroup_].getEntries().size()) {
            cursorAddress_ = 0;
        }
        // Whether an untried entry is left does not matter here: the cursor names an entry either way.
        static_cast<void>(advance(false));
    }
}

bool JAddressRegistry::advance(bool resetWhenAllTried) {
    QDMutexLock lock(mutex_);
    if (groups_.empty()) {
        return false;
    }
    // An untried entry under the cursor stays chosen, so repeated calls without a take do not move
    // it.
    if (!groups_[cursorGroup_].getEntries()[cursorAddress_].tried) {
        return true;
    }
    // The search in each group starts after this index, wrapping round to it last.
    uint64_t after = cursorAddress_;
    const uint64_t start = cursorGroup_;
    // Steps 1 to size visit every other group once and the cursor's own group last, since (start +
    // size) % size is start. Example: with A (a1, a2) and B (b1), a1 and b1 tried and the cursor
    // at (1, 0), step 1 reaches A and searches from index 0 + 1, so it finds a2 and returns (0,
    // 1).
    for (uint64_t step = 1; step <= groups_.size(); ++step) {
        cursorGroup_ = (start + step) % groups_.size();
        const std::vector<JAddressGroup::Entry>& entries = groups_[cursorGroup_].getEntries();
        // The carried index can exceed a shorter group. The search there then starts after entry 0
        // and reaches entry 0 last, and the entry index is reset so the cursor stays valid if
        // nothing is found.
        if (after >= entries.size()) {
            after = 0;
            cursorAddress_ = 0;
        }
        for (uint64_t offset = 1; offset <= entries.size(); ++offset) {
            const uint64_t index = (after + offset) % entries.size();
            if (!entries[index].tried) {
                cursorAddress_ = index;
                return true;
            }
        }
    }
    // When nothing is found the cursor is left in the start group, searched last.
    if (resetWhenAllTried) {
        resetTried();
        return true;
    }
    return false;
}

bool JAddressRegistry::takeCurrent(JAddressPtr& address, std::shared_ptr<QDMemBlock>& serverId) {
    QDMutexLock lock(mutex_);
    if (cursorGroup_ >= groups_.size()) {
        return false;
    }
    JAddressGroup& group = groups_[cursorGroup_];
    JAddressGroup::Entry& entry = group.getEntries()[cursorAddress_];
    entry.tried = true;
    address = entry.address;
    serverId = group.getServerId();
    return true;
}

bool JAddressRegistry::findOutside(const std::vector<QDString>& keys, JAddressPtr& address,
                                   std::shared_ptr<QDMemBlock>& serverId) const {
    QDMutexLock lock(mutex_);
    for (const JAddressGroup& group : groups_) {
        for (const JAddressGroup::Entry& entry : group.getEntries()) {
            if (std::find(keys.begin(), keys.end(), entry.address->getKey()) == keys.end()) {
                address = entry.address;
                serverId = group.getServerId();
                return true;
            }
        }
    }
    return false;
}

bool JAddressRegistry::findGroupData(const JAddressPtr& address,
                                     std::shared_ptr<QDMemBlock>& serverId) const {
    const QDString key = address->getKey();
    QDMutexLock lock(mutex_);
    for (const JAddressGroup& group : groups_) {
        if (group.find(key) != JAddressGroup::kNotFound) {
            serverId = group.getServerId();
            return true;
        }
    }
    return false;
}

bool JAddressRegistry::seekToAddress(const JAddressPtr& address) {
    const QDString key = address->getKey();
    QDMutexLock lock(mutex_);
    for (size_t groupIndex = 0; groupIndex < groups_.size(); ++groupIndex) {
        const size_t entryIndex = groups_[groupIndex].find(key);
        if (entryIndex != JAddressGroup::kNotFound) {
            // resetTried also moves the cursor to (0, 0), so it must run before the cursor is
            // placed.
            resetTried();
            cursorGroup_ = groupIndex;
            cursorAddress_ = entryIndex;
            return true;
        }
    }
    return false;
}

void JAddressRegistry::resetTried() {
    QDMutexLock lock(mutex_);
    for (JAddressGroup& group : groups_) {
        group.clearTried();
    }
    cursorGroup_ = 0;
    cursorAddress_ = 0;
}

size_t JAddressRegistry::findGroup(const JAddressList& addresses) const {
    for (size_t index = 0; index < groups_.size(); ++index) {
        if (groups_[index].matches(addresses)) {
            return index;
        }
    }
    return groups_.size();
}

}  // namespace sockets::jinet
