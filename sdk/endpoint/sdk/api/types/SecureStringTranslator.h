// The public text (IString) of a secret, such as a header value that carries a token: a secure copy
// that is wiped when the last reference goes, so the secret outlives the host's use of it nowhere in
// the library. Made with count 0 (see RefCounted); immutable, so any thread reads it.
#pragma once

#include <vantor/types/ITypes.h>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::sdk::api::types {

class SecureStringTranslator : public RefCounted<vantor::types::IString> {
public:
    // A copy that cannot be made leaves the text empty, logged by QDString.
    explicit SecureStringTranslator(const QDString& text) : text_(text) { text_.setSecure(true); }

    const char* c_str() const override { return text_.c_str(); }
    size_t length() const override { return text_.getLength(); }
    bool isEmpty() const override { return text_.getLength() == 0; }

private:
    QDString text_;  // secure: wiped when released
};

}  // namespace endpoint::sdk::api::types
