// Arbitrary bytes through every UTF-8 decoding entry point, checking the invariants callers rely on.
#include "qdrt/strings/testing/Utf8Exercise.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The checks cut the text at every size, so their cost grows with the square of the input.
constexpr size_t kMaxInput = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = utf8exercise::exerciseUtf8(data, size < kMaxInput ? size : kMaxInput);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_utf8: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
