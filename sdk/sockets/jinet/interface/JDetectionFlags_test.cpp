/*
 * Checks JDetectionFlags against a table of word pairs. Each row gives the expected letter codes,
 * source names, combined mask, static mask and script mask. A second test checks word-by-word OR,
 * equality on both words, and clear.
 */
#include "sockets/jinet/interface/JDetectionFlags.h"

#include <gtest/gtest.h>

namespace sockets::jinet {
namespace {

TEST(JDetectionFlags, PrintsLettersNamesAndMasks) {
    // The 0x4000 row is a bit beyond the table: it prints nothing in either form, yet it still
    // counts in the combined mask.
    const struct {
        uint32_t word0;
        uint32_t word1;
        const char* letters;
        const char* sources;
        uint32_t mask;
        uint32_t staticMask;
        uint32_t scriptMask;
    } cases[] = {
        {0, 0, "_", "None", 0, 0, 0},
        {0x4000, 0, "", "", 0x4000, 0, 0},
        {0x100, 0, "U", "User", 0x100, 0, 0},
        {0x1001, 0, "IS", "IE;Safari", 0x1001, 0x1001, 0},
        {0x30, 0, "PiPn", "IE Script;Netscape Script", 0x30, 0, 0x30},
        {0x41, 0, "IW", "IE;WPAD", 0x41, 0x1, 0},
        {0x1040, 0, "WS", "WPAD;Safari", 0x1040, 0x1000, 0},
        {0x4, 0x2, "R;N", "Registry", 0x6, 0, 0},
        {0x1000, 0x4, "S;R", "Safari", 0x1004, 0x1000, 0},
        {0x3FFF, 0, "INRDPiPnWTUCFPfSPs",
         "IE;Netscape;Registry;Dynamic;IE Script;Netscape Script;WPAD;Transparent;User;"
         "WinCE Connection Manager;Firefox;Firefox Script;Safari;Safari Script",
         0x3FFF, 0x1603, 0x2830},
        {0, 0x80, "_;T", "None", 0x80, 0, 0},
    };
    // SCOPED_TRACE tags each failure with the row's two words in hex, so a failing case can be
    // found in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word0 << "," << c.word1);
        const JDetectionFlags flags(c.word0, c.word1);
        EXPECT_STREQ(flags.toString().c_str(), c.letters);
        EXPECT_STREQ(flags.toSourceString().c_str(), c.sources);
        EXPECT_EQ(flags.getMask(), c.mask);
        EXPECT_EQ(flags.getStaticSourceMask(), c.staticMask);
        EXPECT_EQ(flags.getScriptSourceMask(), c.scriptMask);
    }
}

TEST(JDetectionFlags, CombinesWordByWord) {
    JDetectionFlags flags(0x1000, 0x4);
    const JDetectionFlags same = flags;
    // ORing a value with itself leaves both words unchanged.
    flags |= same;
    EXPECT_EQ(flags, JDetectionFlags(0x1000, 0x4));
    EXPECT_EQ(flags | JDetectionFlags(0x1, 0x80), JDetectionFlags(0x1001, 0x84));
    // Equality needs both words to match, so a difference in either word alone is enough to make
    // them unequal.
    EXPECT_NE(flags, JDetectionFlags(0x1000, 0));
    EXPECT_NE(flags, JDetectionFlags(0, 0x4));
    flags.clear();
    EXPECT_EQ(flags, JDetectionFlags());
}

}  // namespace
}  // namespace sockets::jinet
