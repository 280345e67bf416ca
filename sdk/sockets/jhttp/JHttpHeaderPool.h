// Spare header fields of the calling thread: a response head that goes leaves its fields here, and
// the next head read on the thread takes them again, so that a kept-alive connection reads its heads
// without making and freeing two texts and a list entry for every field. A field whose texts are
// secure or large is never kept, nor more than kMaxSpareFields. Only static members; each thread has
// its own spares, freed when it ends.
#pragma once

#include <cstddef>

#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jhttp {

class JHttpHeaderPool {
public:
    // The most fields a thread keeps: a few response heads' worth.
    static constexpr size_t kMaxSpareFields = 64;
    // The most bytes a kept text may hold: a field with a larger buffer is freed instead.
    static constexpr size_t kMaxSpareTextBytes = 256;

    // Appends an empty field to list, a spare one when the thread has one, and returns it.
    static JHttpHeader& append(JHttpHeaderList& list);
    // Moves list's fields that may be kept into the thread's spares, as far as there is room; the
    // rest stay in list.
    static void recycle(JHttpHeaderList& list);
};

}  // namespace sockets::jhttp
