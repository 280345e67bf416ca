// The fuzz targets linked into the replay program: each target's entry under its name ("http_url" for
// fuzz_http_url.cpp). The build generates the table from the targets it finds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct ReplayTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;

}  // namespace fuzz
