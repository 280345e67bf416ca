// The public dictionary (IDictionary) over an internal store (IDictionaryAdapter), which it shares
// ownership of. Checks the host's arguments and turns the store's results into public codes. Made with
// count 0 (see RefCounted); one thread at a time while it is changed.
#pragma once

#include <vantor/types/ITypes.h>

#include <memory>

#include "endpoint/sdk/api/types/IDictionaryAdapter.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::sdk::api::types {

class DictionaryTranslator : public RefCounted<vantor::types::IDictionary> {
public:
    explicit DictionaryTranslator(std::shared_ptr<IDictionaryAdapter> adapter)
        : adapter_(std::move(adapter)) {}

    vantor::RCode set(const char* name, const char* value) override;
    vantor::RCode remove(const char* name) override;
    vantor::RCode getEntry(const char* name, vantor::types::IEntry*& entry) const override;
    // On a failure while the collection is filled, that failure's code and no collection.
    vantor::RCode getEntries(vantor::types::ICollection<vantor::types::IEntry>*& entries) const override;

private:
    const std::shared_ptr<IDictionaryAdapter> adapter_;  // never null
};

// A new empty dictionary over its own in-memory store, holding one reference for the caller; 2004
// when it cannot be made (dictionary then unchanged), else 2000.
vantor::RCode createDictionary(vantor::types::IDictionary*& dictionary);

}  // namespace endpoint::sdk::api::types
