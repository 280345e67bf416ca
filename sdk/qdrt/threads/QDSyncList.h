// A set of up to 64 waitable objects that one thread waits on together, for any one of them or
// for all of them. A wait takes at most 63: a full list cannot be waited on. Only points at the
// objects, which must outlive their use here. One thread at a time.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDSync;

class QDSyncList {
public:
    // The most objects a list holds.
    static constexpr uint32_t kCapacity = 64;

    QDSyncList() = default;

    // Appends object; its position goes to *index when index is not null. 2002 for a null object,
    // 2011 (eTooMany) when the list is full.
    QDResult add(QDSync* object, uint32_t* index);
    // QDSync::waitMultiple on the objects in the list (2021 for a full list); 3000 for an empty one.
    QDResult wait(uint32_t timeoutMs, bool waitAll, uint32_t* index);

private:
    uint32_t count_ = 0;
    QDSync* objects_[kCapacity] = {};  // the first count_ are set; not owned
};
