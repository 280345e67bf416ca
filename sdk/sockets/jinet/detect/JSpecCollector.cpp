/*
 * Collects candidates in arrival order and sorts them once by the ranker's priority. Each entry
 * caches its own answer, so a ranked entry is asked only once however many comparisons the sort
 * makes. An unranked answer leaves the cache unset, and that entry is asked again at each
 * comparison.
 */
#include "sockets/jinet/detect/JSpecCollector.h"

#include <algorithm>
#include <utility>

#include "sockets/jinet/protocol/ISpecRanker.h"

namespace sockets::jinet {

JSpecCollector::Entry::Entry(JConnectionSpecPtr spec, JSpecExtraPtr extra)
    : spec_(std::move(spec)), extra_(std::move(extra)) {}

int32_t JSpecCollector::Entry::getPriority(const ISpecRanker* ranker) const {
    if (priority_ >= 0) {
        return priority_;
    }
    // An unranked answer of 0xFFFFFFFF becomes -1 here, the same value that marks the cache as
    // empty.
    priority_ = static_cast<int32_t>(ranker->rankSpec(spec_, extra_));
    return priority_;
}

void JSpecCollector::addSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) {
    entries_.emplace_back(spec, extra);
}

void JSpecCollector::sort(const ISpecRanker* ranker) {
    // Descending, so -1 sorts after every ranked entry; stability keeps arrival order among equal
    // priorities.
    std::stable_sort(entries_.begin(), entries_.end(), [ranker](const Entry& first, const Entry& second) {
        return first.getPriority(ranker) > second.getPriority(ranker);
    });
}

void JSpecCollector::clear() {
    while (!entries_.empty()) {
        entries_.pop_back();
    }
}

}  // namespace sockets::jinet
