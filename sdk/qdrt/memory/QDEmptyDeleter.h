// A shared-pointer deleter that deletes nothing: for objects the holder only points at, such as a
// host's callback object, whose owner keeps it alive for as long as the pointer may be used.
#pragma once

struct QDEmptyDeleter {
    template <class T>
    void operator()(T* /*object*/) const noexcept {}
};
