/*
 * Exercises how QDString stores and converts text. Its buffer starts inside the object and grows
 * to sizes that are multiples of sixteen, buffers can come from a custom IBufferAllocator, secure
 * text is wiped, edits may take their source from the string's own buffer, numbers are formatted,
 * and the text converts to wide, single-byte and raw UTF-8 output. RecordingAllocator lets a test
 * refuse allocations and check that each buffer came back zeroed. The QDStringLog fixture captures
 * the log records that constructors and operators write, because those cannot return a result.
 * Most checks compare the returned QDResult code, then the text, length and capacity left behind.
 */
#include "qdrt/strings/QDString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/strings/QDCRTStrings.h"

namespace {

// Hands out heap buffers, refuses when told to, and records whether each buffer was all zero when
// it came back.
class RecordingAllocator : public IBufferAllocator {
public:
    // Once refuse is set every request fails with null, as if memory had run out; the size is kept
    // in live so release can inspect exactly the bytes it handed out.
    void* allocate(size_t size) noexcept override {
        if (refuse) {
            return nullptr;
        }
        char* buffer = new char[size];
        live[buffer] = size;
        ++allocations;
        return buffer;
    }
    // The zero check runs before delete[], over the size recorded at allocation, so it sees the
    // bytes exactly as the string left them.
    void release(void* buffer) noexcept override {
        const char* bytes = static_cast<const char*>(buffer);
        releasedZeroed.push_back(std::all_of(bytes, bytes + live[buffer], [](char c) { return c == 0; }));
        live.erase(buffer);
        delete[] static_cast<char*>(buffer);
    }

    // Takes effect for the next allocate calls; buffers already handed out are unaffected.
    bool refuse = false;
    // Counts successful allocations only; refused requests are not counted.
    size_t allocations = 0;
    // Each outstanding buffer mapped to its size; an entry is removed on release.
    std::map<void*, size_t> live;
    // One entry per release, in release order: true when the whole buffer was zero.
    std::vector<bool> releasedZeroed;
};

// Reads through c_str past the terminator into the spare room, up to the capacity, so it can tell
// whether old bytes were wiped.
bool allZero(const QDString& s, size_t from) {
    for (size_t i = from; i < s.getNumBytesAllocated(); ++i) {
        if (s.c_str()[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(QDString, DefaultIsEmptyWithoutAllocation) {
    const QDString s;
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.getLength(), 0u);
    // A capacity of 1 is just the terminator, and the pointer check below shows it needs no heap
    // buffer.
    EXPECT_EQ(s.getNumBytesAllocated(), 1u);
    EXPECT_EQ(s.isEmpty(), QDStatus::eYes);
    // The empty text lives inside the object.
    const char* object = reinterpret_cast<const char*>(&s);
    EXPECT_TRUE(s.c_str() >= object && s.c_str() < object + sizeof s);
}

TEST(QDString, GrowthLeavesSpareRoomInMultiplesOfSixteen) {
    struct Case {
        size_t length;
        uint64_t capacity;
    };
    // One string receiving ever longer texts: a buffer is kept while the text fits.
    const Case cases[] = {{1, 48}, {47, 48}, {48, 96}, {100, 144}, {10, 144}};
    QDString s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_EQ(s.assign(std::string(c.length, 'x').c_str()).getCode(), QDError::eNoError);
        EXPECT_EQ(s.getNumBytesAllocated(), c.capacity);
        EXPECT_EQ(s.getLength(), c.length);
    }
    // A fresh string of 47 characters needs 48 bytes: 48 + 32 = 80, whereas the reused buffer
    // above stayed at 48.
    EXPECT_EQ(QDString(std::string(47, 'x').c_str()).getNumBytesAllocated(), 80u);
    // Appending grows by the same rule.
    QDString appended("a");
    // "a" plus 47 bytes is 48 characters needing 49 bytes, so the result is 96, as for assign.
    ASSERT_EQ(appended.append(std::string(47, 'b').c_str()).getCode(), QDError::eNoError);
    EXPECT_EQ(appended.getNumBytesAllocated(), 96u);
}

TEST(QDString, BuffersComeFromTheAllocator) {
    RecordingAllocator allocator;
    {
        QDString s(&allocator);
        ASSERT_EQ(s.assign("hello").getCode(), QDError::eNoError);
        EXPECT_EQ(allocator.allocations, 1u);
        // The 101 bytes needed exceed the 48 held, so growth must allocate, and the refusal must
        // leave both the text and the buffer unchanged.
        allocator.refuse = true;
        const QDResult result = s.append(std::string(100, 'x').c_str());
        EXPECT_EQ(result.getCode(), QDError::eNoMemory);
        EXPECT_EQ(std::string(result.getText()).rfind("Error returned at , qdstring.cpp:", 0), 0u);
        EXPECT_STREQ(s.c_str(), "hello");
        EXPECT_EQ(s.getNumBytesAllocated(), 48u);
    }
    // The single buffer goes back to the allocator when the string is destroyed.
    EXPECT_EQ(allocator.releasedZeroed.size(), 1u);
}

TEST(QDString, SecureBuffersAreWipedBeforeRelease) {
    RecordingAllocator allocator;
    {
        QDString s(&allocator);
        s.setSecure(true);
        ASSERT_EQ(s.assign("password").getCode(), QDError::eNoError);
        // 68 characters no longer fit the 48-byte buffer, so the first buffer is released here.
        ASSERT_EQ(s.append(std::string(60, 'p').c_str()).getCode(), QDError::eNoError);  // regrows
        s.clear();
        EXPECT_TRUE(s.isSecure());
        ASSERT_EQ(s.assign("token").getCode(), QDError::eNoError);
    }
    // Three releases, from the regrowth, the clear and the destruction, each of them wiped; clear
    // also keeps the secure flag.
    EXPECT_EQ(allocator.releasedZeroed, (std::vector<bool>{true, true, true}));
}

TEST(QDString, EmptyingASecureStringWipesItsWholeBuffer) {
    QDString s("secret value");
    s.setSecure(true);
    const uint64_t capacity = s.getNumBytesAllocated();
    // A length of 0 empties the string while keeping its buffer, and on a secure string every byte
    // of that buffer is zeroed.
    ASSERT_EQ(s.assign("other", 0).getCode(), QDError::eNoError);
    EXPECT_EQ(s.getLength(), 0u);
    EXPECT_EQ(s.getNumBytesAllocated(), capacity);
    EXPECT_TRUE(allZero(s, 0));

    QDString plain("abc");
    plain.setEmpty();
    EXPECT_STREQ(plain.c_str(), "");
    EXPECT_EQ(plain.c_str()[1], 'b');  // only the first byte is cleared
}

TEST(QDString, InsertsPiecesOfItsOwnText) {
    struct Case {
        const char* name;
        QDResult (*edit)(QDString&);
        const char* expected;
    };
    // Each source points into the string's own buffer, so the edit must read it before overwriting
    // it; insert(2, "el") on "hello" gives "he" + "el" + "llo".
    const Case cases[] = {
        {"insert middle", [](QDString& s) { return s.insert(2, s.c_str() + 1, 2); }, "heelllo"},
        {"append self", [](QDString& s) { return s.append(s); }, "hellohello"},
        {"prepend tail", [](QDString& s) { return s.prepend(s.c_str() + 3); }, "lohello"},
        {"assign tail", [](QDString& s) { return s.assign(s.c_str() + 2); }, "llo"},
        {"worker replace", [](QDString& s) { return s._insert(s.c_str() + 1, QDString::npos, 3); }, "ell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDString s("hello");
        ASSERT_EQ(c.edit(s).getCode(), QDError::eNoError);
        EXPECT_STREQ(s.c_str(), c.expected);
        EXPECT_EQ(s.getLength(), std::strlen(c.expected));
    }
    // A regrowth frees the buffer the source lies in.
    QDString s(std::string(40, 'a').c_str());
    ASSERT_EQ(s.getNumBytesAllocated(), 80u);
    // Appending the string to itself needs 81 bytes, more than the 80 it holds, so the source is
    // read from a buffer the regrowth releases.
    ASSERT_EQ(s.append(s.c_str(), QDString::npos).getCode(), QDError::eNoError);
    EXPECT_EQ(s.toStdString(), std::string(80, 'a'));
}

// assignMeasured leaves the string exactly as assign does with the same bytes, whether they fit
// the buffer (copied in place) or not.
TEST(QDString, AssignMeasuredMatchesAssign) {
    struct Case {
        const char* name;
        const char* initial;
        bool secure;
        const char* source;  // null: the initial text's own bytes from offset on (offset 0: null)
        size_t offset;
        size_t length;
    };
    // "hello" has a buffer of 48 bytes.
    const std::string fills(47, 'f');
    const std::string beyond(48, 'b');
    const Case cases[] = {
        {"shorter, in place", "hello world", false, "abcdef", 0, 3},
        {"filling the buffer", "hello", false, fills.c_str(), 0, 47},
        {"one beyond the buffer", "hello", false, beyond.c_str(), 0, 48},
        {"into the empty string", "", false, "abc", 0, 3},
        {"secure, in place", "secret value", true, "new", 0, 3},
        {"secure, emptied", "secret value", true, "new", 0, 0},
        {"own tail", "hello", false, nullptr, 2, 3},
        {"own middle", "hello", false, nullptr, 1, 2},
        {"null", "hello", false, nullptr, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDString expected(c.initial);
        QDString measured(c.initial);
        expected.setSecure(c.secure);
        measured.setSecure(c.secure);
        // A null source with a nonzero offset stands for a pointer into each string's own text,
        // while the "null" case passes a real null to both calls.
        const bool own = c.source == nullptr && c.offset != 0;
        // Each string gets a pointer into its own buffer, so both calls read the same bytes from
        // the same kind of place.
        const QDResult assigned = expected.assign(own ? expected.c_str() + c.offset : c.source, c.length);
        const QDResult result =
            measured.assignMeasured(own ? measured.c_str() + c.offset : c.source, c.length);
        EXPECT_EQ(result.getCode(), assigned.getCode());
        EXPECT_STREQ(measured.c_str(), expected.c_str());
        EXPECT_EQ(measured.getLength(), expected.getLength());
        EXPECT_EQ(measured.getNumBytesAllocated(), expected.getNumBytesAllocated());
        EXPECT_EQ(measured.isSecure(), c.secure);
        // Emptying a secure string must zero the whole buffer, not just the first byte.
        if (c.secure && c.length == 0) {
            EXPECT_TRUE(allZero(measured, 0));
        }
    }
}

TEST(QDString, WorkerChecksThePosition) {
    QDString s("abc");
    // Position 4 is past the end of "abc" and is rejected without changing the text; position 3,
    // the end, appends.
    const QDResult beyond = s._insert("x", 4, QDString::npos);
    EXPECT_EQ(beyond.getCode(), QDError::eBadIndex);
    EXPECT_EQ(std::string(beyond.getText()).rfind("Bounds check failed in , qdstring.cpp:", 0), 0u);
    EXPECT_STREQ(s.c_str(), "abc");
    ASSERT_EQ(s._insert("x", 3, QDString::npos).getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "abcx");

    // A null source is an error unless its length is 0, in which case there is nothing to read.
    const QDResult null = s._insert(nullptr, 0);
    EXPECT_EQ(null.getCode(), QDError::eNullPointer);
    EXPECT_EQ(s._insert(nullptr, 0, 0).getCode(), QDError::eNoError);  // nothing to insert
}

TEST(QDString, Constructors) {
    // A null text gives the empty string, and uint8_t bytes are taken as they are.
    EXPECT_STREQ(QDString(static_cast<const char*>(nullptr)).c_str(), "");
    EXPECT_STREQ(QDString(reinterpret_cast<const uint8_t*>("caf\xC3\xA9")).c_str(), "caf\xC3\xA9");
    // QDAsciiText turns each single byte into UTF-8: byte E9 becomes C3 A9.
    EXPECT_STREQ(QDString(QDAsciiText("caf\xE9")).c_str(), "caf\xC3\xA9");
    EXPECT_STREQ(QDString(std::string("ab\0cd", 5)).c_str(), "ab");
    EXPECT_STREQ(QDString('x', 3).c_str(), "xxx");
    // L'\x141' keeps its low byte 0x41, which is 'A'.
    EXPECT_STREQ(QDString(L'\x141', 2).c_str(), "AA");  // the low byte of a wide character
    EXPECT_STREQ(QDString('x', -4).c_str(), "");

    // A NUL byte with a count reserves room for the count without adding text.
    const QDString room('\0', 100);
    EXPECT_EQ(room.getLength(), 0u);
    EXPECT_GT(room.getNumBytesAllocated(), 100u);

    const QDString hello("hello");
    EXPECT_STREQ(QDString(hello, 3).c_str(), "hel");
    EXPECT_STREQ(QDString(hello, 99).c_str(), "hello");
    RecordingAllocator allocator;
    // A copy given an allocator takes its buffer from it with one allocation.
    const QDString counted(hello, QDString::npos, &allocator);
    EXPECT_STREQ(counted.c_str(), "hello");
    EXPECT_EQ(allocator.allocations, 1u);
}

TEST(QDString, CopiesCarryTheSecureFlag) {
    QDString secret("hunter2");
    secret.setSecure(true);
    EXPECT_TRUE(QDString(secret).isSecure());
    EXPECT_TRUE(QDString(secret, 3).isSecure());
    QDString assigned;
    assigned = secret;
    EXPECT_TRUE(assigned.isSecure());
    // toStdString of a secure string gives "(secure)" instead of the text.
    EXPECT_EQ(assigned.toStdString(), "(secure)");
    EXPECT_EQ(QDString("plain").toStdString(), "plain");

    QDString counted;
    // The counted assign copies 4 bytes and the secure flag too.
    ASSERT_EQ(counted.assign(secret, 4).getCode(), QDError::eNoError);
    EXPECT_TRUE(counted.isSecure());
    EXPECT_STREQ(counted.c_str(), "hunt");
}

TEST(QDString, LosingTheSecureFlagWipesTheOldSecret) {
    QDString s("a long secret password");
    s.setSecure(true);
    // Assigning a plain string clears the flag, and everything after "short" and its terminator (6
    // bytes) is zeroed.
    s = QDString("short");
    EXPECT_FALSE(s.isSecure());
    EXPECT_STREQ(s.c_str(), "short");
    EXPECT_TRUE(allZero(s, 6));

    QDString t("another long secret");
    t.setSecure(true);
    ASSERT_EQ(t.assign(QDString("x"), QDString::npos).getCode(), QDError::eNoError);
    EXPECT_FALSE(t.isSecure());
    // Here "x" and its terminator fill 2 bytes; everything after them is zeroed.
    EXPECT_TRUE(allZero(t, 2));
}

TEST(QDString, AssignmentOperators) {
    QDString s("abc");
    // The operator turns a null text into "(null)", while assign below reports eNullPointer.
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.c_str(), "(null)");
    // A std::string is taken only up to its first NUL.
    s = std::string("x\0y", 3);
    EXPECT_STREQ(s.c_str(), "x");
    const QDString& same = s;
    s = same;
    EXPECT_STREQ(s.c_str(), "x");
    EXPECT_EQ(s.assign(static_cast<const char*>(nullptr), 3).getCode(), QDError::eNullPointer);
    EXPECT_EQ(s.assign(static_cast<const char*>(nullptr)).getCode(), QDError::eNullPointer);
    ASSERT_EQ(s.assign("abcdef", 2).getCode(), QDError::eNoError);
    EXPECT_STREQ(s.c_str(), "ab");
}

TEST(QDString, NumbersAsText) {
    struct Case {
        QDString text;
        const char* expected;
    };
    const Case cases[] = {
        {QDString(int32_t{-1}, 16u), "ffffffff"},
        {QDString(int32_t{-1}, 10u), "-1"},
        {QDString(INT32_MIN, 10u), "-2147483648"},
        {QDString(int64_t{-1}, 16u), "ffffffffffffffff"},
        {QDString(INT64_MIN, 10u), "-9223372036854775808"},
        {QDString(-5LL, 10u), "-5"},
        {QDString(uint32_t{255}, 2u), "11111111"},
        {QDString(uint32_t{0}, 36u), "0"},
        {QDString(uint32_t{35}, 36u), "z"},
        {QDString(UINT64_MAX, 10u), "18446744073709551615"},
        {QDString(12345UL, 8u), "30071"},
        {QDString(255ULL, 16u), "ff"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.text.c_str(), c.expected);
    }
    // Radix 1 and 37 fall outside 2 to 36 and throw.
    EXPECT_THROW(QDString(uint32_t{1}, 1u), QDRequireException);
    EXPECT_THROW(QDString(int64_t{1}, 37u), QDRequireException);
}

TEST(QDString, RealNumbersAsText) {
    // The precision counts significant digits: 17 shows the binary error of 0.1, and 3 switches to
    // exponent form. Precision 18 is rejected.
    EXPECT_STREQ(QDString(0.1, uint8_t{17}).c_str(), "0.10000000000000001");
    EXPECT_STREQ(QDString(1234567.0, uint8_t{3}).c_str(), "1.23e+06");
    EXPECT_THROW(QDString(0.1, uint8_t{18}), QDRequireException);

    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes over the facet created with new, and its decimal point replaces '.' in both
    // fixed and exponent forms.
    const std::locale comma(std::locale::classic(), new CommaPoint);
    EXPECT_STREQ(QDString(0.5, uint8_t{6}, comma).c_str(), "0,5");
    EXPECT_STREQ(QDString(1234567.0, uint8_t{3}, comma).c_str(), "1,23e+06");
    EXPECT_THROW(QDString(0.5, uint8_t{18}, comma), QDRequireException);
}

TEST(QDString, WritableBuffer) {
    QDString s("ab");
    // The buffer grows to at least 100 bytes and keeps "ab"; every byte from the length through
    // index 100 is zero.
    char* buffer = s.getWritableBuffer(100);
    ASSERT_GE(s.getNumBytesAllocated(), 100u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(s.getLength(), 2u);
    for (size_t i = 2; i <= 100; ++i) {
        ASSERT_EQ(buffer[i], 0) << i;
    }
    // Copying the NUL along with the text lets release with npos measure the new length as 3.
    std::memcpy(buffer, "abc\0", 4);
    s.releaseWritableBuffer(QDString::npos);
    EXPECT_EQ(s.getLength(), 3u);

    // Every byte, the terminator included, is overwritten, so release with npos finds no NUL; it
    // writes one in the last byte, and the length becomes the capacity less 1.
    std::memset(s.getWritableBuffer(0), 'z', s.getNumBytesAllocated());
    s.releaseWritableBuffer(QDString::npos);  // the last byte becomes the terminator
    EXPECT_EQ(s.getLength(), s.getNumBytesAllocated() - 1);

    s.getWritableBuffer(0)[5] = 0;
    s.releaseWritableBuffer(5);
    EXPECT_EQ(s.getLength(), 5u);
    // An explicit length must be below the capacity and must have a NUL at that index, or the
    // requirement throws.
    EXPECT_THROW(s.releaseWritableBuffer(s.getNumBytesAllocated()), QDRequireException);
    EXPECT_THROW(s.releaseWritableBuffer(2), QDRequireException);  // not a NUL there
}

TEST(QDString, ToWideSpellsOutSurrogatePairs) {
    size_t length = 0;
    // Without a buffer the answer is eNoMemory, with the units needed including the terminator:
    // "ab" needs 3; U+1F600 needs a surrogate pair plus the terminator, also 3.
    EXPECT_EQ(QDString("ab").toWide(nullptr, 0, &length).getCode(), QDError::eNoMemory);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(QDString("\xF0\x9F\x98\x80").toWide(nullptr, 0, &length).getCode(), QDError::eNoMemory);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(QDString("ab").toWide(nullptr, 0, nullptr).getCode(), QDError::eBadParameter);

    wchar_t out[4] = {1, 1, 1, 1};
    ASSERT_EQ(QDString("\xF0\x9F\x98\x80").toWide(out, 4, &length).getCode(), QDError::eNoError);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], 0);
    // 'a', the pair and the terminator would take 4 units but only 3 fit, so the whole pair is
    // dropped and 2 units are written.
    ASSERT_EQ(QDString("a\xF0\x9F\x98\x80").toWide(out, 3, &length).getCode(), QDError::eNoError);
    EXPECT_EQ(length, 2u);  // the pair does not fit beside the terminator
    EXPECT_EQ(out[0], L'a');
    EXPECT_EQ(out[1], 0);
}

TEST(QDString, ToAsciiMarksWhatOneByteCannotHold) {
    char out[8];
    size_t length = 0;
    // U+00FC fits in one byte as FC, but the euro sign does not and becomes '?'; the length of 3
    // counts the terminator.
    ASSERT_EQ(QDString("\xC3\xBC\xE2\x82\xAC").toAscii(out, sizeof out, &length, true).getCode(),
              QDError::eNoError);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(out, "\xFC?");
    ASSERT_EQ(QDString("\xF0\x9F\x98\x80z").toAscii(out, sizeof out, &length, true).getCode(),
              QDError::eNoError);
    // The 4-byte emoji gives two '?' marks.
    EXPECT_STREQ(out, "??z");
    // With the terminator flag set, 3 bytes hold "ab" plus the NUL; without it they hold "abc" and
    // no terminator.
    ASSERT_EQ(QDString("abcdef").toAscii(out, 3, &length, true).getCode(), QDError::eNoError);
    EXPECT_STREQ(out, "ab");
    ASSERT_EQ(QDString("abcdef").toAscii(out, 3, &length, false).getCode(), QDError::eNoError);
    EXPECT_EQ(std::string(out, length), "abc");

    // Without a buffer the answer is eNoMemory, with the bytes needed: FC plus the terminator is
    // 2.
    EXPECT_EQ(QDString("\xC3\xBC").toAscii(nullptr, 0, &length, true).getCode(), QDError::eNoMemory);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(QDString("\xC3\xBC").toAscii(nullptr, 0, nullptr, true).getCode(), QDError::eBadParameter);
}

TEST(QDString, CopyToNeverSplitsACharacter) {
    uint8_t out[8];
    std::memset(out, 0x55, sizeof out);
    size_t copied = 0;
    const QDString text(
        "a\xC3\xA9"
        "b");
    // "a", é (2 bytes) and a terminator would need 4 bytes, more than 3, so é is left out. copied
    // counts 'a' and the NUL, and out[2] keeps its fill.
    ASSERT_EQ(text.copyTo(out, 3, &copied, true).getCode(), QDError::eNoError);
    EXPECT_EQ(copied, 2u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0x55);

    // Five bytes hold all four text bytes plus the terminator.
    ASSERT_EQ(text.copyTo(out, 5, &copied, true).getCode(), QDError::eNoError);
    EXPECT_EQ(copied, 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out),
                 "a\xC3\xA9"
                 "b");
    std::memset(out, 0x55, sizeof out);
    ASSERT_EQ(text.copyTo(out, 4, &copied, false).getCode(), QDError::eNoError);
    EXPECT_EQ(copied, 4u);
    EXPECT_EQ(out[4], 0x55);  // nothing written past the text

    // Without a buffer, copied receives the 5 bytes the text and terminator need.
    EXPECT_EQ(text.copyTo(nullptr, 0, &copied, true).getCode(), QDError::eNoMemory);
    EXPECT_EQ(copied, 5u);
    EXPECT_EQ(text.copyTo(nullptr, 0, nullptr, true).getCode(), QDError::eBadParameter);
}

TEST(QDString, AssignsWideText) {
    struct Case {
        std::vector<wchar_t> units;
        const char* utf8;
    };
    const Case cases[] = {
        {{0x61, 0xE9}, "a\xC3\xA9"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0x1F600}, "\xF0\x9F\x98\x80"},
        {{0xDC00, 0x41},
         "\xEF\xBF\xBD"
         "A"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::vector<wchar_t> text = c.units;
        // assign reads the wide text up to a 0, so one is appended.
        text.push_back(0);
        QDString s("previous text");
        ASSERT_EQ(s.assign(text.data()).getCode(), QDError::eNoError);
        EXPECT_STREQ(s.c_str(), c.utf8);
        EXPECT_EQ(s.getLength(), std::strlen(c.utf8));
    }
    QDString s;
    EXPECT_EQ(s.assign(static_cast<const wchar_t*>(nullptr)).getCode(), QDError::eNullPointer);
    EXPECT_EQ(s.assignFromAscii(nullptr).getCode(), QDError::eNullPointer);
    ASSERT_EQ(s.assignFromAscii("\xA9 2024").getCode(), QDError::eNoError);
    // Byte A9 becomes the two UTF-8 bytes C2 A9; the ASCII bytes pass through unchanged.
    EXPECT_STREQ(s.c_str(), "\xC2\xA9 2024");
}

// Constructors and operators cannot return a result: they log their failures.
class QDStringLog : public testing::Test {
protected:
    // An ASSERT in SetUp stops the test when the capture cannot attach, so no expectation runs
    // without a log to read.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    // The single record logged since the last call, as "<level> <message>".
    std::string single() {
        // Clearing after each read means every call sees only what was logged since the last one.
        // Any count but 1 yields a line listing the messages, which the failing expectation then
        // prints.
        const std::vector<QDLogCapture::Record> records = log.records();
        log.clear();
        if (records.size() != 1) {
            std::string all = std::to_string(records.size()) + " records:";
            for (const QDLogCapture::Record& record : records) {
                all += " [" + record.message + "]";
            }
            return all;
        }
        // The level comes first: 3 for the failure records here, 6 for failed requirements.
        return std::to_string(records[0].level) + " " + records[0].message;
    }

    QDLogCapture log;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST_F(QDStringLog, FailuresOfConstructorsAndOperatorsAreLogged) {
    RecordingAllocator allocator;
    allocator.refuse = true;
    const QDString source("text");

    { const QDString copy(source, QDString::npos, &allocator); }
    const std::string copyFailure = single();
    EXPECT_TRUE(startsWith(copyFailure, "3 Error at , qdstring.cpp:")) << copyFailure;

    QDString target(&allocator);
    target = source;
    // Operator failures are logged as their name, then the code and its name ("(2004)" for
    // eNoMemory), then the location text.
    EXPECT_TRUE(startsWith(single(),
                           "3 Failure in QDString = operator\n\t(2004) \"QDError::eNoMemory\"\n\t"
                           "Error returned at , qdstring.cpp:"));
    target = "text";
    EXPECT_TRUE(startsWith(single(), "3 Failure in QDString = operator\n\t(2004)"));
    target += nullptr;
    EXPECT_TRUE(
        startsWith(single(), "3 Failure in QDString += operator\n\t(2002) \"QDError::eNullPointer\""));
    // A refused growth returns the current buffer, here the 1-byte one inside the object, so the
    // capacity stays 1.
    EXPECT_EQ(target.getWritableBuffer(10), target.c_str());
    EXPECT_TRUE(startsWith(single(), "3 Failure in QDString::getWritableBuffer\n\t(2004)"));
    EXPECT_EQ(target.getNumBytesAllocated(), 1u);
}

TEST_F(QDStringLog, QuietConstructors) {
    const QDString null(static_cast<const char*>(nullptr));
    const QDString bytes(static_cast<const uint8_t*>(nullptr));
    const QDString ascii(QDAsciiText(nullptr));
    // These constructors turn a null source into the empty string without logging anything.
    EXPECT_EQ(log.records().size(), 0u);
}

TEST_F(QDStringLog, FailedRequirementsAreLoggedBeforeTheThrow) {
    EXPECT_THROW(QDString(uint32_t{7}, 37u), QDRequireException);
    // A failed requirement is logged at level 6 with the source file before the exception is
    // thrown.
    EXPECT_TRUE(startsWith(single(), "6 Assertion failure at , qdcrtstrings.cpp:"));
    char buffer[8];
    EXPECT_THROW(qdUtoa(7, buffer, sizeof buffer, 1), QDRequireException);
    EXPECT_TRUE(startsWith(single(), "6 Assertion failure at , qdcrtstrings.cpp:"));
    EXPECT_THROW(QDString(1.0, uint8_t{18}), QDRequireException);
    EXPECT_TRUE(startsWith(single(), "6 Assertion failure at , qdstringnumbers.cpp:"));
    QDString s("abc");
    EXPECT_THROW(s.releaseWritableBuffer(s.getNumBytesAllocated()), QDRequireException);
    EXPECT_TRUE(startsWith(single(), "6 Assertion failure at , qdstring.cpp:"));
    // A valid negative decimal logs nothing, so the record count stays 0.
    EXPECT_NO_THROW(QDString(int32_t{-7}, 10u));
    EXPECT_EQ(log.records().size(), 0u);
}

}  // namespace
