// Test access to a fast-failover group's channels and statistics, read and set under its lock. For
// test programs only.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/io/ffo/CFFOGroup.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

class CFFOGroupTestPeer {
public:
    // Calls change(channel) on the record of label under the group's lock; false without one.
    template <class Change>
    static bool withChannel(CFFOGroup& group, const char* label, Change&& change) {
        QDMutexLock guard(group.lock_);
        const auto found = group.channels_.find(QDString(label));
        if (found == group.channels_.end()) {
            return false;
        }
        change(*found->second);
        return true;
    }
    static void setSequence(CFFOGroup& group, uint16_t sequence) {
        QDMutexLock guard(group.lock_);
        group.sequence_ = sequence;
    }
    static uint16_t sequence(CFFOGroup& group) {
        QDMutexLock guard(group.lock_);
        return group.sequence_;
    }
    // Sets the faded sample count and the critical value, as an estimator run would leave them.
    static void setEstimate(CFFOGroup& group, double sampleCount, double threshold, bool measuring) {
        QDMutexLock guard(group.lock_);
        group.sampleCount_ = sampleCount;
        group.threshold_ = threshold;
        group.measuring_ = measuring;
    }
    static size_t channelCount(CFFOGroup& group) {
        QDMutexLock guard(group.lock_);
        return group.channels_.size();
    }
};

}  // namespace comm::io::ffo
