// The wall that no C++ exception crosses on its way out of a binding call (the library's boundary
// guard): what escapes the body becomes the error of its public code (2004 for exhausted memory, else
// 2001) and the call answers an empty value.
#pragma once

#include <vantor/foundation/RCode.h>
#include <vantor/objc/Error.h>

#include <memory>
#include <utility>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/ErrorOut.h"

namespace vantor::objc {

template <class Value, class Body>
Value bindingCall(const char* function, std::shared_ptr<Error>* error, Body&& body) {
    Value value{};
    const RCode code = endpoint::sdk::api::guardCall(function, [&] {
        value = body();
        return kRCodeSuccess;
    });
    if (code != kRCodeSuccess) {
        storeError(error, code);
    }
    return value;
}

}  // namespace vantor::objc
