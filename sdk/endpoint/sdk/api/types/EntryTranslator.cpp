/*
 * Hands out an entry's name and value as new reference-counted strings, both through one helper
 * that turns a failed allocation into a public code.
 */
#include "endpoint/sdk/api/types/EntryTranslator.h"

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "endpoint/sdk/api/types/StringTranslator.h"

namespace endpoint::sdk::api::types {

namespace {

// makeRetained yields null rather than throwing; out is then null and the public code mapped from
// eNoMemory is returned.
vantor::RCode handOutText(const std::string& text, vantor::types::IString*& out) {
    out = makeRetained<StringTranslator>(text);
    return out != nullptr ? vantor::kRCodeSuccess : mapToRCode(QDError::eNoMemory);
}

}  // namespace

vantor::RCode EntryTranslator::getName(vantor::types::IString*& name) const {
    return handOutText(name_, name);
}

vantor::RCode EntryTranslator::getValue(vantor::types::IString*& value) const {
    return handOutText(value_, value);
}

}  // namespace endpoint::sdk::api::types
