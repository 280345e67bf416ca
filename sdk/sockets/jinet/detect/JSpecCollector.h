// The candidates of a detection phase in the order they are to be verified: added in rank order,
// then sorted once by the protocol's verification priority. A plain member of its owner; its
// owner's scheduler thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "sockets/jinet/detect/ISpecCollector.h"

namespace sockets::jinet {

class ISpecRanker;

class JSpecCollector : public ISpecCollector {
public:
    class Entry {
    public:
        Entry(JConnectionSpecPtr spec, JSpecExtraPtr extra);

        const JConnectionSpecPtr& getSpec() const { return spec_; }
        const JSpecExtraPtr& getExtra() const { return extra_; }
        // The stored priority, else the ranker's answer, stored; an unranked answer (all ones)
        // stays -1 and is asked again next time.
        int32_t getPriority(const ISpecRanker* ranker) const;

    private:
        mutable int32_t priority_ = -1;  // a cache; -1: not computed
        JConnectionSpecPtr spec_;
        JSpecExtraPtr extra_;
    };

    void addSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) override;

    const std::vector<Entry>& getEntries() const { return entries_; }
    // Stable, highest priority first; unranked entries (-1) after every ranked one.
    void sort(const ISpecRanker* ranker);
    // Removes every entry, last first.
    void clear();

private:
    std::vector<Entry> entries_;
};

}  // namespace sockets::jinet
