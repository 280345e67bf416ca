#include "sockets/jhttp/JHttpHeaderPool.h"

#include <algorithm>
#include <iterator>

namespace sockets::jhttp {

namespace {

// Set once the thread's spares are gone (the thread is ending): from then on nothing is kept or
// taken. Trivially destructible, so it can still be read then.
thread_local bool tSpareFieldsClosed = false;

// The thread's spares; made on first use.
struct SpareHeaderFields {
    SpareHeaderFields() = default;
    SpareHeaderFields(const SpareHeaderFields&) = delete;
    SpareHeaderFields& operator=(const SpareHeaderFields&) = delete;
    ~SpareHeaderFields() { tSpareFieldsClosed = true; }

    JHttpHeaderList fields;
};

JHttpHeaderList* spareHeaderFields() {
    if (tSpareFieldsClosed) {
        return nullptr;
    }
    thread_local SpareHeaderFields spares;
    return &spares.fields;
}

bool isKeptText(const QDString& text) {
    return !text.isSecure() && text.getNumBytesAllocated() <= JHttpHeaderPool::kMaxSpareTextBytes;
}

bool isKeptField(const JHttpHeader& field) {
    return isKeptText(field.name) && isKeptText(field.value);
}

}  // namespace

JHttpHeader& JHttpHeaderPool::append(JHttpHeaderList& list) {
    JHttpHeaderList* const spares = spareHeaderFields();
    if (spares == nullptr || spares->empty()) {
        return list.emplace_back();
    }
    list.splice(list.end(), *spares, spares->begin());
    JHttpHeader& field = list.back();
    // The texts keep their buffers for the next assignment.
    field.name.setEmpty();
    field.value.setEmpty();
    return field;
}

void JHttpHeaderPool::recycle(JHttpHeaderList& list) {
    JHttpHeaderList* const spares = spareHeaderFields();
    if (spares == nullptr) {
        return;
    }
    // A head's fields may usually all be kept and fit: they move in one step.
    if (spares->size() + list.size() <= kMaxSpareFields &&
        std::all_of(list.begin(), list.end(), isKeptField)) {
        spares->splice(spares->end(), list);
        return;
    }
    for (auto field = list.begin(); field != list.end() && spares->size() < kMaxSpareFields;) {
        const auto next = std::next(field);
        if (isKeptField(*field)) {
            spares->splice(spares->end(), list, field);
        }
        field = next;
    }
}

}  // namespace sockets::jhttp
