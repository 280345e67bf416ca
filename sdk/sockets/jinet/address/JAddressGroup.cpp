/*
 * Builds the group for one address list. The constructor copies each address pointer into an
 * untried entry and derives the server identifier once, by writing the keys as string records and
 * hashing those with SHA-1. The registry then compares lists with matches, locates keys with find
 * and resets marks with clearTried. None of these touch the identifier after construction.
 */
#include "sockets/jinet/address/JAddressGroup.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDSha1.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {

namespace {

// The keys' string records, one after another.
std::shared_ptr<QDMemBlock> writeKeys(const JAddressList& addresses) {
    auto records = std::make_shared<QDMemBlock>();
    QDMemWriter writer(*records);
    for (const JAddressPtr& address : addresses) {
        // A failed write stops the loop, so the records hold only the keys written before it; the
        // failure is reported, not returned.
        if (qdCheckAndReportErrorCode(writer.writeString(address->getKey()), QD_LOCATION)) {
            break;
        }
    }
    return records;
}

// The SHA-1 digest of the records, or the records when the digest cannot be made.
std::shared_ptr<QDMemBlock> makeServerId(const JAddressList& addresses) {
    const std::shared_ptr<QDMemBlock> records = writeKeys(addresses);
    std::shared_ptr<kelcrypto::IHash> sha1;
    const QDResult created = kelcrypto::openssl::QDSha1::create(sha1);
    // Without a hasher the unhashed records become the identifier, so the identifier is never
    // null.
    if (qdCheckAndReportError(created, QD_LOCATION)) {
        return records;
    }
    auto digest = std::make_shared<QDMemBlock>();
    QDMemReader reader(*records);
    QDMemWriter writer(*digest);
    // A failed hash also falls back to the records, and the digest block is dropped.
    if (qdCheckAndReportErrorCode(sha1->hash(reader, writer), QD_LOCATION)) {
        return records;
    }
    return digest;
}

}  // namespace

JAddressGroup::JAddressGroup(const JAddressList& addresses) : serverId_(makeServerId(addresses)) {
    entries_.reserve(addresses.size());
    for (const JAddressPtr& address : addresses) {
        entries_.push_back(Entry{address, false});
    }
}

bool JAddressGroup::matches(const JAddressList& addresses) const {
    if (addresses.size() != entries_.size()) {
        return false;
    }
    for (size_t index = 0; index < entries_.size(); ++index) {
        // Order matters: the same keys in another order do not match, and give a separate group.
        if (addresses[index]->getKey() != entries_[index].address->getKey()) {
            return false;
        }
    }
    return true;
}

size_t JAddressGroup::find(const QDString& key) const {
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index].address->getKey() == key) {
            return index;
        }
    }
    return kNotFound;
}

void JAddressGroup::clearTried() {
    for (Entry& entry : entries_) {
        entry.tried = false;
    }
}

}  // namespace sockets::jinet
