// The wall that no C++ exception crosses: every exported function and public operation runs its body
// through one of these. A failed hard requirement (QDRequireException, already logged) becomes 2001, an
// exhausted memory 2004 and anything else 2001, logged with the function's name. A thread being
// cancelled unwinds on through it (abi::__forced_unwind), since swallowing that would abort the process.
#pragma once

#include <cxxabi.h>

#include <new>

#include <vantor/foundation/RCode.h>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDRequireException.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace endpoint::sdk::api {

namespace detail {

// The public code of a caught exception; logs the ones nobody reported yet.
inline vantor::RCode codeOfCaughtException(const char* function) {
    try {
        throw;
    } catch (const QDRequireException&) {
        return types::mapToRCode(QDError::eSomeError);
    } catch (const std::bad_alloc&) {
        QDLogger::log(QDLogLevel::eError, function, nullptr, "Out of memory");
        return types::mapToRCode(QDError::eNoMemory);
    } catch (...) {
        QDLogger::log(QDLogLevel::eError, function, nullptr, "Unexpected exception");
        return types::mapToRCode(QDError::eSomeError);
    }
}

}  // namespace detail

// body's code, or the code of what it threw.
template <class Body>
vantor::RCode guardCall(const char* function, Body&& body) {
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return detail::codeOfCaughtException(function);
    }
}

// body, for operations that answer nothing: what it throws ends here.
template <class Body>
void guardVoidCall(const char* function, Body&& body) {
    try {
        body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        static_cast<void>(detail::codeOfCaughtException(function));
    }
}

}  // namespace endpoint::sdk::api
