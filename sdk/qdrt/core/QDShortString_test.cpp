/*
 * Tests QDShortString's bound, exact growth, sources inside its own buffer, buffer reuse,
 * comparisons, refusing allocators, moves and lower-casing. A counting allocator confirms that
 * each buffer it hands out comes back.
 */
#include "qdrt/core/QDShortString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Counts what it hands out and refuses on demand, so tests can see every buffer come back.
class CountingAllocator : public IBufferAllocator {
public:
    // A refusal returns null without counting, so outstanding counts only buffers actually handed
    // out.
    void* allocate(size_t size) noexcept override {
        if (refuse) {
            return nullptr;
        }
        ++outstanding;
        return malloc(size);
    }
    void release(void* buffer) noexcept override {
        --outstanding;
        free(buffer);
    }

    bool refuse = false;
    int outstanding = 0;
};

// Uses EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
// value.
QDShortString textOfLength(size_t length) {
    QDShortString text;
    std::string source(length, 'a');
    EXPECT_TRUE(text.assign(source.data(), static_cast<uint16_t>(length)));
    return text;
}

TEST(QDShortString, EmptyInstancesShareOneTextAndAllocateNothing) {
    QDShortString first;
    QDShortString second(static_cast<const char*>(nullptr));
    // Both empty instances point at the same shared empty text.
    EXPECT_EQ(first.c_str(), second.c_str());
    EXPECT_EQ(first.capacity(), 1);
    EXPECT_EQ(first.length(), 0);

    CountingAllocator allocator;
    QDShortString cleared(&allocator);
    ASSERT_TRUE(cleared.assign("abc", 3));
    cleared.clear();
    EXPECT_EQ(cleared.c_str(), first.c_str());
    // clear returned the allocator's buffer and fell back to the shared text.
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(QDShortString, ConstructionFromCStringKeepsOnlyTextsWithinTheBound) {
    struct Case {
        size_t length;
        uint16_t expected;
    } cases[] = {{0, 0}, {5, 5}, {65534, 65534}, {65535, 0}, {70000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string source(c.length, 'x');
        QDShortString text(source.c_str());
        EXPECT_EQ(text.length(), c.expected);
        EXPECT_EQ(text.c_str(), source.substr(0, c.expected));
    }
}

TEST(QDShortString, AppendStopsAtTheBound) {
    QDShortString text = textOfLength(65530);
    // 65530 + 5 = 65535 is past kMaxLength, so the text is unchanged; 65530 + 4 = 65534 fits, with
    // capacity 65535.
    EXPECT_FALSE(text.append("12345", 5));
    EXPECT_EQ(text.length(), 65530);
    EXPECT_TRUE(text.append("1234", 4));
    EXPECT_EQ(text.length(), 65534);
    EXPECT_EQ(text.capacity(), 65535);
    EXPECT_EQ(std::string(text.c_str()).substr(65530), "1234");
}

TEST(QDShortString, AppendAndPrependGrowToTheExactSize) {
    QDShortString text;
    ASSERT_TRUE(text.append("world", 5));
    ASSERT_TRUE(text.prepend("hello ", 6));
    EXPECT_EQ(text, "hello world");
    // 11 characters plus the terminator: growth leaves no spare room.
    EXPECT_EQ(text.capacity(), 12);

    // The source starts with a terminator, so nothing is added despite length 3.
    EXPECT_TRUE(text.append("", 3));
    EXPECT_FALSE(text.append(nullptr, 3));
    EXPECT_EQ(text, "hello world");
}

TEST(QDShortString, SourcesInsideTheOwnBuffer) {
    QDShortString text("abc");
    // Appending its own text needs a larger buffer, and both copies finish before the old one is
    // released.
    ASSERT_TRUE(text.append(text.c_str(), text.length()));
    EXPECT_EQ(text, "abcabc");

    // Offset 4 with length 3 reaches index 7, past the length of 6, so it is refused.
    EXPECT_FALSE(text.append(text.c_str() + 4, 3));
    EXPECT_EQ(text, "abcabc");

    // The 16-byte buffer gives room for the prepend below to run in place, which tests the source
    // moving along with the text.
    ASSERT_TRUE(text.resetBuffer(16));
    ASSERT_TRUE(text.assign("0123456789", 10));
    ASSERT_TRUE(text.prepend(text.c_str() + 7, 3));
    EXPECT_EQ(text, "7890123456789");

    // Offset 3 with length 4 copies "0123" down within the same buffer.
    ASSERT_TRUE(text.assign(text.c_str() + 3, 4));
    EXPECT_EQ(text, "0123");
    EXPECT_FALSE(text.assign(text.c_str() + 2, 3));
    EXPECT_EQ(text, "0123");
}

TEST(QDShortString, AssignReusesALargeEnoughBuffer) {
    QDShortString text("a longer text");
    uint16_t capacity = text.capacity();
    // "short" fits in the buffer made for "a longer text", so the capacity stays the same.
    ASSERT_TRUE(text.assign("short", 5));
    EXPECT_EQ(text, "short");
    EXPECT_EQ(text.capacity(), capacity);
    // 65535 is refused before any byte is read, and the text stays.
    EXPECT_FALSE(text.assign("x", 65535));
    EXPECT_EQ(text, "short");
}

TEST(QDShortString, ComparisonWithCStrings) {
    QDShortString empty;
    EXPECT_TRUE(empty == static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty == "");
    QDShortString text("abc");
    EXPECT_TRUE(text != static_cast<const char*>(nullptr));
    EXPECT_TRUE(text != "");
    EXPECT_TRUE(text == "abc");
    EXPECT_TRUE(text != "abd");
    EXPECT_TRUE(text == QDShortString("abc"));
    EXPECT_TRUE(text != empty);
}

TEST(QDShortString, RefusingAllocator) {
    CountingAllocator allocator;
    {
        QDShortString text(&allocator);
        ASSERT_TRUE(text.assign("abc", 3));
        EXPECT_EQ(allocator.outstanding, 1);

        allocator.refuse = true;
        // Growing needs a new buffer, and after a refusal the text is unchanged for both append
        // and prepend.
        EXPECT_FALSE(text.append("defgh", 5));
        EXPECT_EQ(text, "abc");
        EXPECT_FALSE(text.prepend("defgh", 5));
        EXPECT_EQ(text, "abc");
        // The old buffer is gone before the new one is refused.
        EXPECT_FALSE(text.assign("defgh", 5));
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(allocator.outstanding, 0);
        // resetBuffer clears before asking, so a refusal leaves the text empty.
        EXPECT_FALSE(text.resetBuffer(8));
        EXPECT_TRUE(text.isEmpty());

        allocator.refuse = false;
        ASSERT_TRUE(text.assign("abc", 3));
        // The copy does not take the allocator, so it uses array new and outstanding stays at 1.
        QDShortString copy(text);
        EXPECT_EQ(copy, "abc");
        EXPECT_EQ(allocator.outstanding, 1);
    }
    // Every buffer from the allocator is back once both instances are destroyed.
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(QDShortString, MoveTakesTheBufferAlong) {
    CountingAllocator allocator;
    QDShortString source(&allocator);
    ASSERT_TRUE(source.assign("abc", 3));
    const char* buffer = source.c_str();

    QDShortString moved(std::move(source));
    // The move keeps the same buffer pointer, and the source falls back to the shared text.
    EXPECT_EQ(moved.c_str(), buffer);
    EXPECT_TRUE(source.isEmpty());  // NOLINT(bugprone-use-after-move): moved-from state is defined

    QDShortString target("old");
    // Target releases its own array-new buffer and takes the allocator's buffer, so outstanding
    // stays at 1.
    target = std::move(moved);
    EXPECT_EQ(target, "abc");
    EXPECT_EQ(allocator.outstanding, 1);
}

TEST(QDShortString, ToLowerChangesOnlyAsciiLetters) {
    // The two bytes above the ASCII range are left unchanged; only the ASCII capitals are lowered.
    QDShortString text("File.CPP-\xC3\x84Z");
    text.toLower();
    EXPECT_EQ(text, "file.cpp-\xC3\x84z");
}

}  // namespace
