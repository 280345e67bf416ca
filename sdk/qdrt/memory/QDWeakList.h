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
        addIf(object, [] { return true; });
    }

    // As add, when admits() answers true; admits is asked under the list's lock, so that a drain or a
    // takeAlive either finds the object or comes before the call and is seen by admits (an owner that
    // changes what admits reads before it drains). Whether object was remembered.
    template <typename Admits>
    bool addIf(const std::shared_ptr<T>& object, Admits admits) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!admits()) {
            return false;
        }
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const std::weak_ptr<T>& entry) { return entry.expired(); }),
                       entries_.end());
        entries_.push_back(object);
        return true;
    }

    // Forgets every entry and calls visit with each object still alive, in the order added, outside the
    // list's lock, so that visit may add to the list again.
    template <typename Visit>
    void drain(Visit visit) {
        for (const std::weak_ptr<T>& entry : forgetAll()) {
            if (const std::shared_ptr<T> object = entry.lock()) {
                visit(*object);
            }
        }
    }

    // Forgets every entry and answers the objects still alive, in the order added, for a caller that
    // hands them on together.
    std::vector<std::shared_ptr<T>> takeAlive() {
        std::vector<std::shared_ptr<T>> alive;
        for (const std::weak_ptr<T>& entry : forgetAll()) {
            if (std::shared_ptr<T> object = entry.lock()) {
                alive.push_back(std::move(object));
            }
        }
        return alive;
    }

private:
    // The entries, which the list forgets.
    std::vector<std::weak_ptr<T>> forgetAll() {
        std::vector<std::weak_ptr<T>> entries;
        std::lock_guard<std::mutex> guard(mutex_);
        entries.swap(entries_);
        return entries;
    }

    std::mutex mutex_;
    std::vector<std::weak_ptr<T>> entries_;  // guarded by mutex_
};
