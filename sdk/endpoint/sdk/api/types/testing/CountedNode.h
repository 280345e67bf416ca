// A public object for tests that records every retain, release and destruction into a Counts the
// test owns, which outlives the node. It may hold a child, so that a test can build an object kept
// alive only by another one.
#pragma once

#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::sdk::api::types::testing {

// One node's record; its count is retains - releases.
struct Counts {
    int retains = 0;
    int releases = 0;
    int destroyed = 0;

    int references() const { return retains - releases; }
};

class CountedNode : public RefCounted<vantor::types::IRef> {
public:
    explicit CountedNode(Counts& counts) : counts_(counts) {}
    ~CountedNode() override { ++counts_.destroyed; }

    uint32_t retain() override {
        ++counts_.retains;
        return RefCounted::retain();
    }
    uint32_t release() override {
        ++counts_.releases;
        return RefCounted::release();
    }

    vantor::types::RefPtr<CountedNode> child;

private:
    Counts& counts_;
};

}  // namespace endpoint::sdk::api::types::testing
