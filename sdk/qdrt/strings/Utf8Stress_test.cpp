// Malformed UTF-8 through every decoding entry point; meant to run under AddressSanitizer.
#include "qdrt/strings/testing/Utf8Exercise.h"
#include "qdrt/strings/testing/Utf8StressSamples.h"

#include <gtest/gtest.h>

namespace {

// Each sample is checked on exactly sized heap copies. The empty answer means every invariant
// held, and the trace prints a failing sample's bytes.
TEST(Utf8Stress, EveryEntryPointSurvivesMalformedInput) {
    for (const std::vector<uint8_t>& sample : utf8StressSamples()) {
        SCOPED_TRACE(::testing::PrintToString(sample));
        EXPECT_EQ(utf8exercise::exerciseUtf8(sample.data(), sample.size()), "");
    }
}

TEST(Utf8Stress, EveryTwoByteCombination) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // Each of the 65536 leading pairs is followed by a continuation byte, so a lead byte
            // that expects more bytes runs into the end of the buffer.
            const uint8_t pair[] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second), 0xBF};
            const std::string failure = utf8exercise::exerciseUtf8(pair, sizeof pair);
            ASSERT_EQ(failure, "") << first << " " << second;
        }
    }
}

}  // namespace
