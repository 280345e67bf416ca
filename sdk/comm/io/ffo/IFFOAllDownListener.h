// A listener told once that every channel of every fast-failover group is down, after some channel
// had been connected since the last time. Called without the main object's locks held.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

class IFFOAllDownListener {
public:
    virtual ~IFFOAllDownListener() = default;
    virtual QDResult onAllGroupsDown() = 0;
};

using IFFOAllDownListenerPtr = std::shared_ptr<IFFOAllDownListener>;

}  // namespace comm::io::ffo
