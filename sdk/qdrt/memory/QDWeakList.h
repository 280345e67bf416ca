// Objects held weakly, for an owner that must reach those still alive at some later moment (a stop,
// say) without keeping any of them alive meanwhile. Any thread.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

template <typename T>
class QDWeakList {
public:
    // Remembers object; the entries of objects gone meanwhile are dropped here, so that the list grows
    // only with live ones.
    void add(const std::shared_ptr<T>& object) {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const std::weak_ptr<T>& entry) { return entry.expired(); }),
                       entries_.end());
        entries_.push_back(object);
    }

    // Forgets every entry and calls visit with each object still alive, in the order added, outside the
    // list's lock, so that visit may add to the list again.
    template <typename Visit>
    void drain(Visit visit) {
        std::vector<std::weak_ptr<T>> entries;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            entries.swap(entries_);
        }
        for (const std::weak_ptr<T>& entry : entries) {
            if (const std::shared_ptr<T> object = entry.lock()) {
                visit(*object);
            }
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<T>> entries_;  // guarded by mutex_
};
