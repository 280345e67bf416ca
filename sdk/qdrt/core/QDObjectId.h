// The identity base of every interface of the HTTP session and OAuth layers (through the interface's
// own C...RpcBase) and of the SDK adapters that implement them. Each object takes a 32-bit
// identifier at construction from one process-wide counter that starts at 0xFFFFFFFF and counts
// down, so the first object gets 0xFFFFFFFE and every later one one less. The virtual table holds
// the destructors, then the five identity operations below in this order, then the interface's own
// operations: the order is part of the contract. Objects are never remote here, so the answers are
// fixed. Construction and every operation are safe on any thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

// Only the local kind exists in this system.
template <typename Remote>
class QDObjectId;

template <>
class QDObjectId<void> {
public:
    QDObjectId();
    // An identity is not copied: an object is one object.
    QDObjectId(const QDObjectId&) = delete;
    QDObjectId& operator=(const QDObjectId&) = delete;
    virtual ~QDObjectId() = default;

    // The object's remote adapter: always null.
    virtual void* getRemoteAdapter() const;
    // Whether the object lives in this process: always 1001 (QDStatus::eYes).
    virtual QDResult isInProcess() const;
    // The identifier taken at construction.
    virtual uint32_t getObjectId() const;
    // The id of the current process.
    virtual uint32_t getProcessId() const;
    // The remote call context: always null.
    virtual void* getRemoteContext() const;

private:
    const uint32_t id_;  // from the descending counter; fixed for the object's life
};
