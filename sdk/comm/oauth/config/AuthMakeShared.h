// How the OAuth layer's factories make their objects: inside a shared pointer (which gives the
// object its weak self-reference), assigned to out only on success, and 2004 when memory runs out.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {

template <typename Made, typename Out, typename... Arguments>
QDResult authMakeShared(std::shared_ptr<Out>& out, Arguments&&... arguments) {
    std::shared_ptr<Made> made;
    try {
        made = std::make_shared<Made>(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        return QDError::eNoMemory;
    }
    out = std::move(made);
    return QDError::eNoError;
}

}  // namespace comm::http::auth
