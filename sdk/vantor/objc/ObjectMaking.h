// How the binding makes its objects and wrappers over a public object or a host delegate that it must
// be given: a missing one is 2005 with the caller's fixed text as the whole failure reason, an object
// that cannot be allocated 2004.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"

namespace vantor::objc {

// 2005 whose failure reason is text.
inline QDResult missingObject(const char* text) {
    return QDResult(QDError::eBadParameter, std::string(text));
}

// made becomes a new T over what (a RefPtr or a shared pointer) and the further arguments.
template <class T, class What, class... Args>
QDResult makeOver(std::shared_ptr<T>& made, What&& what, const char* missingText, Args&&... args) {
    if (what.get() == nullptr) {
        return missingObject(missingText);
    }
    try {
        made = std::make_shared<T>(std::forward<What>(what), std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return QDError::eNoMemory;
    }
    return QDError::eNoError;
}

}  // namespace vantor::objc
