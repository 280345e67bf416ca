// How the binding's calls fill their error out-parameter (which may be null): with the error object of a
// public code or of an internal failure (VTRError), or with nothing. Any thread.
#pragma once

#include <vantor/foundation/RCode.h>
#include <vantor/objc/Error.h>

#include <memory>

#include "qdrt/core/QDResult.h"
#include "vantor/objc/VTRError.h"

namespace vantor::objc {

inline void storeError(std::shared_ptr<Error>* error, RCode code) {
    if (error != nullptr) {
        *error = VTRError::errorWithRCode(code);
    }
}

// The result's text, when it has one, becomes the failure reason.
inline void storeError(std::shared_ptr<Error>* error, const QDResult& result) {
    if (error != nullptr) {
        *error = VTRError::errorWithQDResult(result);
    }
}

// True when code is no failure; else its error goes to error.
inline bool succeeded(RCode code, std::shared_ptr<Error>* error) {
    if (foundation::isError(static_cast<int>(code))) {
        storeError(error, code);
        return false;
    }
    return true;
}

// True when result is no failure; else its error goes to error.
inline bool succeeded(const QDResult& result, std::shared_ptr<Error>* error) {
    if (result._isQDResultError()) {
        storeError(error, result);
        return false;
    }
    return true;
}

inline void clearError(std::shared_ptr<Error>* error) {
    if (error != nullptr) {
        error->reset();
    }
}

}  // namespace vantor::objc
