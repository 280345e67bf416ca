// Test helper: for its lifetime the library's start and stop run over a test's layers instead of the
// real ones. Made while the library is not initialised. Header-only: for test programs, never for the
// library.
#pragma once

#include <memory>
#include <utility>

#include "endpoint/sdk/api/LibraryRuntime.h"

namespace endpoint::sdk::api {

class LibraryRuntimeTestPeer {
public:
    explicit LibraryRuntimeTestPeer(std::shared_ptr<ILibraryLayers> layers)
        : previous_(LibraryRuntime::swapLayers(std::move(layers))) {}
    ~LibraryRuntimeTestPeer() { static_cast<void>(LibraryRuntime::swapLayers(previous_)); }
    LibraryRuntimeTestPeer(const LibraryRuntimeTestPeer&) = delete;
    LibraryRuntimeTestPeer& operator=(const LibraryRuntimeTestPeer&) = delete;

private:
    const std::shared_ptr<ILibraryLayers> previous_;
};

}  // namespace endpoint::sdk::api
