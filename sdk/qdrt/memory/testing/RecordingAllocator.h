// A test allocator that hands out heap buffers, can be told to refuse, and records for every
// buffer given back whether all its bytes were zero, so tests can see secure wiping happen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "qdrt/core/IBufferAllocator.h"

class RecordingAllocator : public IBufferAllocator {
public:
    ~RecordingAllocator() override {
        for (auto& [buffer, size] : live) {
            delete[] static_cast<uint8_t*>(buffer);
        }
    }

    void* allocate(size_t size) noexcept override {
        if (refuse) {
            return nullptr;
        }
        auto* buffer = new uint8_t[size == 0 ? 1 : size];
        // Garbage, so that tests notice bytes the block should have zeroed.
        std::fill(buffer, buffer + size, uint8_t{0xCD});
        live[buffer] = size;
        allocated.push_back(size);
        return buffer;
    }

    void release(void* buffer) noexcept override {
        const auto found = live.find(buffer);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        releasedZeroed.push_back(std::all_of(bytes, bytes + found->second, [](uint8_t b) { return b == 0; }));
        live.erase(found);
        delete[] bytes;
    }

    // When true, allocate answers null.
    bool refuse = false;
    // Sizes asked for, in order.
    std::vector<size_t> allocated;
    // For each buffer given back, in order: whether every byte was zero.
    std::vector<bool> releasedZeroed;
    // Buffers not yet given back, with their sizes.
    std::map<void*, size_t> live;
};
