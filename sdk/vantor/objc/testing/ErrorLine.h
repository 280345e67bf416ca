// Test helper: an error object of the binding as one line, "<code> <failure reason>", or "no error".
#pragma once

#include <vantor/objc/Error.h>

#include <memory>
#include <string>

namespace vantor::objc::testing {

inline std::string errorLine(const std::shared_ptr<Error>& error) {
    return error == nullptr
               ? "no error"
               : std::to_string(error->code()) + " " + error->failureReason().value_or("(no reason)");
}

}  // namespace vantor::objc::testing
