/*
 * Tests JWebSocketUtf8Validator in three ways. It runs whole texts, including the edges of each
 * lead byte's allowed continuation range. It puts characters and bad bytes at every offset of
 * ASCII text, so that the word-at-a-time ASCII skip meets them in every position. It also feeds
 * fragments that cut a character or turn bad partway.
 */
#include "sockets/jinet/websocket/JWebSocketUtf8Validator.h"

#include <gtest/gtest.h>

#include <string>

namespace sockets::jinet {
namespace {

const uint8_t* bytes(const std::string& text) {
    // The pointer reads the string's bytes in place, so the string must outlive it.
    return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(JWebSocketUtf8ValidatorTest, WholeTexts) {
    // Examples of the ranges: E0 9F is refused because after E0 the next byte must be at least A0,
    // and ED A0 is refused because after ED it must be at most 9F. A text cut inside a character
    // fails on isComplete rather than on add.
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "hello", true},
        {"two, three and four bytes", "\xC2\xA2 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"edges of the ranges",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"lone continuation", "\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"FF", "a\xFF", false},
        {"cut at the end", "ab\xE2\x82", false},
        {"lead where a continuation belongs", "\xE2\x41\x82", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JWebSocketUtf8Validator::isValid(bytes(c.text), c.text.size()), c.valid);
    }
}

// ASCII passes a word at a time, so a character or a bad byte must count wherever it falls against
// the words: at every place in a longer ASCII text, and in a fragment that starts inside a word.
TEST(JWebSocketUtf8ValidatorTest, CharactersAndBadBytesCountWhereverTheyFallInAsciiText) {
    const struct {
        const char* name;
        std::string inserted;
        bool valid;
    } cases[] = {
        {"two bytes", "\xC3\xA9", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"FF", "\xFF", false},
        {"bad continuation", "\xC3\x28", false},
        {"cut character", "\xE2\x82", false},
    };
    const std::string ascii(40, 'a');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // place runs from 0 to 40 inclusive, so the inserted bytes start at every offset of the
        // 40-byte ASCII run, the very end included.
        for (size_t place = 0; place <= ascii.size(); ++place) {
            SCOPED_TRACE(place);
            const std::string text = ascii.substr(0, place) + c.inserted + ascii.substr(place);
            EXPECT_EQ(JWebSocketUtf8Validator::isValid(bytes(text), text.size()), c.valid);
            JWebSocketUtf8Validator validator;
            // The first fragment ends at place / 2, inside the ASCII before the insert, so the
            // second add starts at an odd point of a word. For example, place 13 cuts at 6 and the
            // second add begins at byte 6.
            const size_t cut = place / 2;
            EXPECT_EQ(validator.add(bytes(text), cut) &&
                          validator.add(bytes(text) + cut, text.size() - cut) && validator.isComplete(),
                      c.valid);
        }
    }
}

TEST(JWebSocketUtf8ValidatorTest, FragmentsMayCutACharacterAndFailAtTheirFirstBadByte) {
    JWebSocketUtf8Validator validator;
    const std::string euro = "\xE2\x82\xAC";
    // Cuts 0 to 3 split the euro sign at each point. Only cuts 0 and 3 leave the first part on a
    // character boundary, yet add succeeds for every part.
    for (size_t cut = 0; cut <= euro.size(); ++cut) {
        SCOPED_TRACE(cut);
        validator.reset();
        EXPECT_TRUE(validator.add(bytes(euro), cut));
        EXPECT_EQ(validator.isComplete(), cut == 0 || cut == euro.size());
        EXPECT_TRUE(validator.add(bytes(euro) + cut, euro.size() - cut));
        EXPECT_TRUE(validator.isComplete());
    }

    validator.reset();
    // ED narrows the next byte to 80 through 9F, so the A0 arriving in the next fragment is still
    // refused as a surrogate.
    EXPECT_TRUE(validator.add(bytes("\xED"), 1));
    EXPECT_FALSE(validator.add(bytes("\xA0\x80"), 2));
    // A refusal stays until the next message.
    EXPECT_FALSE(validator.add(bytes("ok"), 2));
    EXPECT_FALSE(validator.isComplete());
    // reset clears both the refusal and the pending count.
    validator.reset();
    EXPECT_TRUE(validator.add(bytes("ok"), 2));
}

}  // namespace
}  // namespace sockets::jinet
