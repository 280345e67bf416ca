// The public collection (ICollection) of one item interface: a fixed number of places, filled with
// setItem while it is built and read-only once handed out. Holds one reference on every stored item
// and releases them all when it goes. Made with count 0 (see RefCounted).
#pragma once

#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include <cstddef>
#include <vector>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::sdk::api::types {

template <class Item>
class Collection : public RefCounted<vantor::types::ICollection<Item>> {
public:
    // `count` empty places.
    explicit Collection(size_t count) : items_(count) {}
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    size_t count() const override { return items_.size(); }

    vantor::RCode getItem(size_t index, Item*& item) const override {
        item = nullptr;
        if (index >= items_.size()) {
            return mapToRCode(QDError::eBadIndex);
        }
        item = items_[index].get();
        if (item != nullptr) {
            item->retain();
        }
        return vantor::kRCodeSuccess;
    }

    // Stores item (may be null) at index with a reference of its own, releasing the one it replaces;
    // 2016 for an index not below count().
    vantor::RCode setItem(size_t index, Item* item) {
        if (index >= items_.size()) {
            return mapToRCode(QDError::eBadIndex);
        }
        items_[index].reset(item);
        return vantor::kRCodeSuccess;
    }

private:
    // Empty for an empty place; else the collection's own reference to the item.
    std::vector<vantor::types::RefPtr<Item>> items_;
};

}  // namespace endpoint::sdk::api::types
