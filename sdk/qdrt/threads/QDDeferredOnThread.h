// Work that the calling thread holds back until its outermost open scope of one kind ends: for work
// that must not run while the caller still holds a lock (waking a thread that would block on it at
// once, handing a write to another thread that would compete with the woken ones). Each kind is one
// instantiation: Item is what is held back, Run a functor type that does the work of one item. Scopes
// nest; the outermost one runs the items, in the order they were held back. Items held back while they
// run are run at once, as no scope is open any more.
//
// Plain thread-local values rather than objects with destructors: scopes open in a thread's last
// moments too (the exit handlers run after the main thread's thread-local objects are destroyed).
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

template <typename Item, typename Run>
class QDDeferredOnThread {
public:
    class Scope {
    public:
        Scope() { ++depth_; }
        ~Scope() {
            if (--depth_ > 0 || held_ == nullptr) {
                return;
            }
            const std::unique_ptr<std::vector<Item>> held(held_);
            held_ = nullptr;
            for (const Item& item : *held) {
                Run()(item);
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Whether a scope is open on the calling thread.
    static bool isOpen() { return depth_ > 0; }

    // Holds item back until the outermost scope ends; only while one is open.
    static void hold(Item item) {
        if (held_ == nullptr) {
            held_ = new std::vector<Item>();
        }
        held_->push_back(std::move(item));
    }

    // Whether an item held back on the calling thread satisfies matches.
    template <typename Matches>
    static bool holds(const Matches& matches) {
        return held_ != nullptr && std::any_of(held_->begin(), held_->end(), matches);
    }

private:
    static inline thread_local int depth_ = 0;
    static inline thread_local std::vector<Item>* held_ = nullptr;  // owned; null when none held
};
