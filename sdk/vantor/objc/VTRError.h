// The binding's one translation between public result codes (vantor::RCode) or internal results and
// the error objects that hosts of the binding receive (vantor::objc::Error): the library's error domain,
// the public code, and as failure reason the code's name from a fixed table or the internal failure's
// text. Class functions only, no state; never fail: a code without a name gives no error object towards
// the host and 0 towards the library. Any thread.
#pragma once

#include <vantor/foundation/RCode.h>
#include <vantor/objc/Error.h>

#include <cstdint>
#include <memory>
#include <string>

#include "qdrt/core/QDResult.h"

namespace vantor::objc {

class VTRError {
public:
    VTRError() = delete;

    // "com.Vantor.Auth.ErrorDomain".
    static const std::string& domain();
    // A new error object for a code of the name table; null for 2000, for every code without a name and
    // when the object cannot be made.
    static std::shared_ptr<Error> fromRCode(RCode code);
    // The error object's code as a public code when it is 2000 or has a name; else 0.
    static RCode toRCode(int64_t code);
    static std::shared_ptr<Error> errorWithRCode(RCode code);
    // fromRCode of the internal code's public code.
    static std::shared_ptr<Error> errorWithQDResultCode(QDResultCode code);
    // fromRCode of the result's public code; a result with text carries that text as its failure reason
    // instead of the code's name.
    static std::shared_ptr<Error> errorWithQDResult(const QDResult& result);
    // toRCode of the error's code; 0 for null.
    static RCode resultWithNSError(const std::shared_ptr<Error>& error);
};

}  // namespace vantor::objc
