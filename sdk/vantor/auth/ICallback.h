// The common base by which a CallbackStore holds the binding's one-shot wrappers (token consumers and
// revoke handlers) until they have answered. No operations of its own.
#pragma once

namespace vantor::auth {

class ICallback {
public:
    virtual ~ICallback() = default;
};

}  // namespace vantor::auth
