// One public dictionary entry (IEntry): copies of a name and its value. Each getter hands out a new
// text of its own. Immutable once made; made with count 0 (see RefCounted).
#pragma once

#include <vantor/types/ITypes.h>

#include <string>
#include <utility>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::sdk::api::types {

class EntryTranslator : public RefCounted<vantor::types::IEntry> {
public:
    EntryTranslator(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}

    // 2000 with a new text holding one reference for the caller; 2004, null, when it cannot be made.
    vantor::RCode getName(vantor::types::IString*& name) const override;
    vantor::RCode getValue(vantor::types::IString*& value) const override;

private:
    const std::string name_;
    const std::string value_;
};

}  // namespace endpoint::sdk::api::types
