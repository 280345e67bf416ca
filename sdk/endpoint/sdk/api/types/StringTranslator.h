// The public text (IString) over a std::string copy. Made with count 0 (see RefCounted); a copy or
// an assignment copies the text, never the count.
#pragma once

#include <vantor/types/ITypes.h>

#include <string>
#include <utility>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::sdk::api::types {

class StringTranslator : public RefCounted<vantor::types::IString> {
public:
    // A null text gives the empty one.
    explicit StringTranslator(const char* text) : text_(text != nullptr ? text : "") {}
    explicit StringTranslator(std::string text) : text_(std::move(text)) {}
    StringTranslator(const StringTranslator& other) = default;
    StringTranslator& operator=(const StringTranslator& other) = default;

    const char* c_str() const override { return text_.c_str(); }
    size_t length() const override { return text_.size(); }
    bool isEmpty() const override { return text_.empty(); }

private:
    std::string text_;
};

}  // namespace endpoint::sdk::api::types
