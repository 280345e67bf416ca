/*
 * Bridges the public dictionary interface, which takes C strings and returns host result codes, to
 * an IDictionaryAdapter. Each method rejects null arguments, forwards to the adapter, and maps its
 * code with mapToRCode. Lookups return new retained entry objects, and getEntries returns a new
 * retained collection built from a copy of all entries. createDictionary pairs a new translator
 * with a fresh in-memory DictionaryAdapter.
 */
#include "endpoint/sdk/api/types/DictionaryTranslator.h"

#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/Collection.h"
#include "endpoint/sdk/api/types/DictionaryAdapter.h"
#include "endpoint/sdk/api/types/EntryTranslator.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace endpoint::sdk::api::types {

namespace {

using vantor::types::ICollection;
using vantor::types::IEntry;
using vantor::types::RefPtr;

// Mapped once, at static initialisation, and shared by every call below.
const vantor::RCode kBadParameter = mapToRCode(QDError::eBadParameter);
const vantor::RCode kNoMemory = mapToRCode(QDError::eNoMemory);

// The collection of every entry, in name order, each place holding a new entry.
vantor::RCode collectEntries(const IDictionaryAdapter::Entries& all, RefPtr<Collection<IEntry>>& entries) {
    // One place per entry, so every index set below is in range.
    entries.ref() = makeRetained<Collection<IEntry>>(all.size());
    if (!entries) {
        return kNoMemory;
    }
    size_t index = 0;
    // The map iterates in name order, so place i holds the i-th name.
    for (const auto& [name, value] : all) {
        RefPtr<IEntry> entry;
        entry.ref() = makeRetained<EntryTranslator>(name, value);
        // On an early return, entries still holds the partly filled collection and the caller's
        // RefPtr owns it.
        if (!entry) {
            return kNoMemory;
        }
        // setItem keeps a reference of its own, so the place still holds the entry after the
        // loop's RefPtr goes.
        const vantor::RCode result = entries->setItem(index++, entry.get());
        if (vantor::foundation::isError(static_cast<int>(result))) {
            return result;
        }
    }
    return vantor::kRCodeSuccess;
}

}  // namespace

vantor::RCode DictionaryTranslator::set(const char* name, const char* value) {
    // Nulls are refused before they become std::string, since building a std::string from a null
    // pointer is undefined.
    if (name == nullptr || value == nullptr) {
        return kBadParameter;
    }
    return mapToRCode(adapter_->set(name, value).getCode());
}

vantor::RCode DictionaryTranslator::remove(const char* name) {
    if (name == nullptr) {
        return kBadParameter;
    }
    return mapToRCode(adapter_->remove(name).getCode());
}

vantor::RCode DictionaryTranslator::getEntry(const char* name, IEntry*& entry) const {
    // entry is cleared first, so every failure path returns null.
    entry = nullptr;
    if (name == nullptr) {
        return kBadParameter;
    }
    std::string value;
    const QDResult found = adapter_->get(name, value);
    // A missing name comes back as the adapter's not-found code, mapped.
    if (found._isQDResultError()) {
        return mapToRCode(found.getCode());
    }
    entry = makeRetained<EntryTranslator>(name, std::move(value));
    return entry != nullptr ? vantor::kRCodeSuccess : kNoMemory;
}

vantor::RCode DictionaryTranslator::getEntries(ICollection<IEntry>*& entries) const {
    entries = nullptr;
    // The work is done on a copy, so the collection is a snapshot that later set or remove calls
    // do not change.
    IDictionaryAdapter::Entries all;
    const QDResult copied = adapter_->getAll(all);
    if (copied._isQDResultError()) {
        return mapToRCode(copied.getCode());
    }
    RefPtr<Collection<IEntry>> collection;
    const vantor::RCode filled = collectEntries(all, collection);
    if (vantor::foundation::isError(static_cast<int>(filled))) {
        return filled;
    }
    entries = collection.get();
    // The caller gets its own reference; the local RefPtr's reference belongs to it alone.
    entries->retain();
    return vantor::kRCodeSuccess;
}

vantor::RCode createDictionary(vantor::types::IDictionary*& dictionary) {
    // make_shared throws std::bad_alloc on failure, while makeRetained reports failure as null;
    // both become the same code. dictionary is left untouched on failure.
    try {
        auto adapter = std::make_shared<DictionaryAdapter>();
        vantor::types::IDictionary* const created = makeRetained<DictionaryTranslator>(std::move(adapter));
        if (created == nullptr) {
            return kNoMemory;
        }
        dictionary = created;
        return vantor::kRCodeSuccess;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

}  // namespace endpoint::sdk::api::types
