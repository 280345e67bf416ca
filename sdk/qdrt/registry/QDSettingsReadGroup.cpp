/*
 * Marks the thread's outermost group in a thread-local pointer and keeps one PrefTable per
 * preferences file for it. Inner groups only note that a group already existed.
 */
#include "qdrt/registry/QDSettingsReadGroup.h"

#include <utility>

namespace {

// The outermost group of the thread; null outside one.
thread_local QDSettingsReadGroup* tReadGroup = nullptr;

}  // namespace

QDSettingsReadGroup::QDSettingsReadGroup() : outermost_(tReadGroup == nullptr) {
    if (outermost_) {
        // Only the outermost group registers. An inner group leaves the pointer on the outer one,
        // so current() keeps returning the group that holds the readings.
        tReadGroup = this;
    }
}

QDSettingsReadGroup::~QDSettingsReadGroup() {
    if (outermost_) {
        tReadGroup = nullptr;
    }
}

QDSettingsReadGroup* QDSettingsReadGroup::current() {
    return tReadGroup;
}

const platform::prefs::PrefTable* QDSettingsReadGroup::find(const QDSettingsWriteQueue::File& file) const {
    const auto found = readings_.find(file);
    return found != readings_.end() ? &found->second : nullptr;
}

const platform::prefs::PrefTable& QDSettingsReadGroup::keep(const QDSettingsWriteQueue::File& file,
                                                            platform::prefs::PrefTable values) {
    // insert_or_assign replaces an earlier reading. A std::map node does not move, so the returned
    // reference stays valid until forget or the group's end.
    return readings_.insert_or_assign(file, std::move(values)).first->second;
}

void QDSettingsReadGroup::forget(const QDSettingsWriteQueue::File& file) {
    readings_.erase(file);
}
