// Allocation of the WebSocket pipeline's shared objects: running out of memory is a result (2004
// "Error returned"), never an exception, and the object and its reference count come in one
// allocation.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

// A new T made from args into out; out untouched on failure. Failures of T's construction other
// than memory are not expected.
template <typename T, typename... Args>
QDResult makeWebSocketShared(std::shared_ptr<T>& out, Args&&... args) {
    try {
        out = std::make_shared<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
