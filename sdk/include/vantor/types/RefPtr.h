// The owning pointer of the public headers: holds one reference to a public object (an IRef) and
// releases it when reset or destroyed. Compiled into the host. A factory fills an empty pointer
// through ref(), which takes the factory's reference over. Not thread-safe: one thread at a time
// uses one RefPtr, while the object it points at may be shared.
#pragma once

#include <assert.h>
#include <stddef.h>

namespace vantor {
namespace types {

template <class T>
class RefPtr {
public:
    RefPtr() : _p(NULL) {}
    // Shares the other's object: one reference more.
    RefPtr(const RefPtr& other) : _p(other._p) { _retain(_p); }
    // Takes the other's reference over and leaves it empty.
    RefPtr(RefPtr&& other) noexcept : _p(other._p) { other._p = NULL; }
    ~RefPtr() { reset(); }

    // Nothing for the pointer itself; else holds the other's object with a reference of its own.
    RefPtr& operator=(const RefPtr& other) {
        if (&other != this) {
            reset(other._p);
        }
        return *this;
    }
    // Takes the other's reference over and leaves it empty; the held one is released.
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (&other != this) {
            T* const old = _p;
            _p = other._p;
            other._p = NULL;
            _release(old);
        }
        return *this;
    }

    // Releases the held object, if any, and becomes empty.
    void reset() {
        T* const old = _p;
        _p = NULL;
        _release(old);
    }
    // Holds p with a reference of its own. The new object is retained before the old one is released,
    // since the old one may be what keeps the new one alive.
    void reset(T* p) {
        _retain(p);
        T* const old = _p;
        _p = p;
        _release(old);
    }

    // For a factory's out-parameter: the pointer must be empty, and the reference the factory stores
    // is taken over without another retain. A build without assertions releases a held object first
    // rather than leaking it.
    T*& ref() {
        assert(_p == NULL);
        reset();
        return _p;
    }

    T* operator->() const {
        assert(_p != NULL);
        return _p;
    }
    T* get() const { return _p; }
    bool operator!() const { return _p == NULL; }

private:
    static void _retain(T* p) {
        if (p != NULL) {
            p->retain();
        }
    }
    static void _release(T* p) {
        if (p != NULL) {
            p->release();
        }
    }

    T* _p;  // null when empty; else one reference held by this pointer
};

}  // namespace types
}  // namespace vantor
