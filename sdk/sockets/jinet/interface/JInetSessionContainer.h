// The process-wide container of network instances behind the entry points: instances by id, the
// ids callers choose (0 and above) and those it hands out itself (-1, -2, ...). Each operation
// holds the container's lock only for its map work; callers then use the instance through the
// shared reference they got, which keeps it alive after the container lets it go. Owned by the
// entry points between the first initialisation and the last shutdown; any thread may use it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/interface/JInetInstance.h"

namespace sockets::jinet {

class JInetSessionContainer {
public:
    JInetSessionContainer() = default;
    JInetSessionContainer(const JInetSessionContainer&) = delete;
    JInetSessionContainer& operator=(const JInetSessionContainer&) = delete;

    // The instance under id, made and kept when there is none; empty for a negative id (never made
    // here) or when it cannot be allocated.
    JInetInstancePtr getOrCreate(int32_t id);
    // A new instance kept under the next id handed out, which goes into id; empty, id unchanged,
    // when it cannot be allocated.
    JInetInstancePtr createWithNewId(int32_t& id);
    // The instance under id; empty when there is none.
    JInetInstancePtr find(int32_t id);
    // Lets the instance under id go; nothing when there is none.
    void remove(int32_t id);

private:
    QDThreadMutex mutex_;                            // guards the two fields below
    std::map<int32_t, JInetInstancePtr> instances_;  // by id
    int32_t nextId_ = -1;                            // the next id handed out; counts down
};

using JInetSessionContainerPtr = std::shared_ptr<JInetSessionContainer>;

}  // namespace sockets::jinet
