/*
 * Exercises QDString's comparison, search, containment and substring calls on short fixed texts,
 * checking both the normal answers and the edge cases: null arguments, empty patterns, start
 * positions at or past the end, and npos lengths. Some calls answer with a QDResult or QDStatus
 * code and others with a plain int or position, where npos means not found. The tests are
 * independent and share only the small helper that matches the start of a result's text.
 */
#include <gtest/gtest.h>

#include <string>

#include "qdrt/strings/QDString.h"

namespace {

// rfind with a start of 0 can only match at position 0, so this is a prefix test; callers pass the
// location text only up to the line number.
bool searchTextStartsWith(const QDResult& result, const std::string& prefix) {
    return std::string(result.getText()).rfind(prefix, 0) == 0;
}

TEST(QDStringSearch, Comparisons) {
    const QDString abc("abc");
    EXPECT_EQ(abc.compare(QDString("abd"), QDString::npos).getCode(), QDStatus::eLessThan);
    EXPECT_EQ(abc.compare(QDString("abc"), QDString::npos).getCode(), QDStatus::eEqualTo);
    EXPECT_EQ(abc.compare(QDString("ab"), QDString::npos).getCode(), QDStatus::eGreaterThan);
    // With a length of 2 only "ab" is compared against "ab", so the differing third byte is never
    // reached.
    EXPECT_EQ(abc.compare(QDString("abd"), 2).getCode(), QDStatus::eEqualTo);
    EXPECT_EQ(QDString("ABC").compareNoCase(QDString("abc"), QDString::npos).getCode(), QDStatus::eEqualTo);
    EXPECT_EQ(QDString("ABC").compareNoCase("abd", QDString::npos).getCode(), QDStatus::eLessThan);

    // The QDResult form reports a null argument as an error whose text names the source file.
    const QDResult null = abc.compare(nullptr, QDString::npos);
    EXPECT_EQ(null.getCode(), QDError::eNullPointer);
    EXPECT_TRUE(searchTextStartsWith(null, "NULL pointer in , qdstringsearch.cpp:"));
    EXPECT_EQ(abc.compareNoCase(nullptr, QDString::npos).getCode(), QDError::eNullPointer);

    // The int-returning overloads rank a null text below any text, so "abc" against null gives a
    // positive answer instead of an error.
    EXPECT_LT(abc.compare("abd"), 0);
    EXPECT_GT(abc.compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(abc.ncompare("abx", 2), 0);
    EXPECT_EQ(QDString("HeLLo").icompare("hello"), 0);
    EXPECT_LT(QDString("a").icompare("B"), 0);
    // A length of 3 compares "HeL" with "hel", which fold to the same letters.
    EXPECT_EQ(QDString("HeLLo").nicompare("helium", 3), 0);
    // Only ASCII letters fold: the bytes of a UTF-8 character compare as they are.
    EXPECT_NE(QDString("\xC3\x89").icompare("\xC3\xA9"), 0);

    EXPECT_EQ(abc.equals(QDString("abc")), QDStatus::eYes);
    EXPECT_EQ(abc.equals("ab"), QDStatus::eNo);
    // equals answers a null text with eNo rather than an error code.
    EXPECT_EQ(abc.equals(static_cast<const char*>(nullptr)), QDStatus::eNo);
}

// A null C string is equal to the empty string and to nothing else.
TEST(QDStringSearch, EqualityOperatorsTakeNullAsEmpty) {
    const QDString empty;
    const QDString abc("abc");
    EXPECT_TRUE(empty == static_cast<const char*>(nullptr));
    EXPECT_FALSE(abc == static_cast<const char*>(nullptr));
    EXPECT_TRUE(abc != static_cast<const char*>(nullptr));
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE("abd" != abc);
    EXPECT_TRUE(abc == QDString("abc"));
    EXPECT_TRUE(abc != QDString("abcd"));
}

// The answer is -1, 0 or 1 for the numeric order, and -2 when either side is empty, not a number
// or null.
TEST(QDStringSearch, CompareAsNumber) {
    struct Case {
        const char* mine;
        const char* other;
        int32_t expected;
    };
    const Case cases[] = {
        {"1.5", "2", -1}, {"10", "9.99", 1}, {" 3", "3.0", 0},   {"", "1", -2},
        {"x", "1", -2},   {"1", "x", -2},    {"1", nullptr, -2}, {"nan", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mine);
        EXPECT_EQ(QDString(c.mine).compareAsNumber(c.other), c.expected);
    }
}

TEST(QDStringSearch, FindForwardAndBackward) {
    const QDString abc("abc");
    // An empty pattern is found at the start position when it is inside the text, but not at the
    // end position 3 and never in an empty string.
    EXPECT_EQ(abc.find("", 0), 0u);
    EXPECT_EQ(abc.find("", 3), QDString::npos);
    EXPECT_EQ(QDString().find("", 0), QDString::npos);
    EXPECT_EQ(abc.find("bc", 0), 1u);
    EXPECT_EQ(abc.find("bc", 2), QDString::npos);
    EXPECT_EQ(abc.find(static_cast<const char*>(nullptr), 0), QDString::npos);
    EXPECT_EQ(abc.find(QDString("c"), 1), 2u);

    const QDString abab("abab");
    // The second argument drops that many bytes from the end before searching: "abab" less 1 byte
    // is "aba", whose last "ab" starts at 0; less 3 bytes leaves "a", so nothing is found.
    EXPECT_EQ(abab.findLast("ab", 0), 2u);
    EXPECT_EQ(abab.findLast("ab", 1), 0u);
    EXPECT_EQ(abab.findLast("ab", 3), QDString::npos);
    EXPECT_EQ(abab.findLast("ababa", 0), QDString::npos);
    EXPECT_EQ(abab.findLast(QDString("ba"), 0), 1u);
}

TEST(QDStringSearch, FindCharacterSets) {
    const QDString abc("abc");
    EXPECT_EQ(abc.findLastOf("b", 0), 1u);
    // As with findLast, 2 drops "bc" from the end, leaving only "a" to search.
    EXPECT_EQ(abc.findLastOf("b", 2), QDString::npos);
    EXPECT_EQ(abc.findLastOf("xa", 0), 0u);
    EXPECT_EQ(abc.findLastNotOf("c", 0), 1u);
    EXPECT_EQ(abc.findLastNotOf("abc", 0), QDString::npos);
    EXPECT_EQ(QDString("   ").findFirstNotOf(" ", 0), QDString::npos);
    EXPECT_EQ(QDString("  x ").findFirstNotOf(" ", 0), 2u);
    EXPECT_EQ(abc.findFirstOf("cb", 0), 1u);
    // An empty set matches nothing, and a start at the end (3) finds nothing.
    EXPECT_EQ(abc.findFirstOf("", 0), QDString::npos);
    EXPECT_EQ(abc.findFirstOf("a", 1), QDString::npos);
    EXPECT_EQ(abc.findFirstOf("a", 3), QDString::npos);
    EXPECT_EQ(abc.findFirstOf(QDString("c"), 0), 2u);
    EXPECT_EQ(abc.findFirstNotOf(QDString("ab"), 0), 2u);
    EXPECT_EQ(abc.findLastOf(QDString("a"), 0), 0u);
    EXPECT_EQ(abc.findLastNotOf(QDString("bc"), 0), 0u);
    EXPECT_EQ(abc.findFirstOf(static_cast<const char*>(nullptr), 0), QDString::npos);
    EXPECT_EQ(abc.findLastOf(static_cast<const char*>(nullptr), 0), QDString::npos);
}

TEST(QDStringSearch, ContainsStartsWithEndsWith) {
    const QDString abc("abc");
    // An empty pattern is contained in any text, even the empty one, and a null pattern gives eNo.
    EXPECT_EQ(abc.contains(""), QDStatus::eYes);
    EXPECT_EQ(QDString().contains(QDString()), QDStatus::eYes);
    EXPECT_EQ(abc.contains(static_cast<const char*>(nullptr)), QDStatus::eNo);
    EXPECT_EQ(abc.contains(QDString("bc")), QDStatus::eYes);
    EXPECT_EQ(abc.contains("cb"), QDStatus::eNo);

    EXPECT_EQ(abc.startsWith(""), QDStatus::eYes);
    EXPECT_EQ(abc.startsWith(QDString("ab")), QDStatus::eYes);
    EXPECT_EQ(abc.startsWith("abcd"), QDStatus::eNo);
    // startsWith and endsWith report a null pattern as eNullPointer, unlike contains.
    EXPECT_EQ(abc.startsWith(static_cast<const char*>(nullptr)), QDError::eNullPointer);
    EXPECT_EQ(abc.endsWith("xabc"), QDStatus::eNo);
    EXPECT_EQ(abc.endsWith(QDString("bc")), QDStatus::eYes);
    EXPECT_EQ(abc.endsWith(""), QDStatus::eYes);
    EXPECT_EQ(abc.endsWith(static_cast<const char*>(nullptr)), QDError::eNullPointer);
}

TEST(QDStringSearch, Pieces) {
    const QDString hello("hello");
    struct Case {
        QDString piece;
        const char* expected;
    };
    // substr clamps its length to the text, and a start at or past the end gives "". left and
    // right with npos give "", not the whole text.
    const Case cases[] = {
        {hello.substr(1, QDString::npos), "ello"},
        {hello.substr(5, 3), ""},
        {hello.substr(1, 100), "ello"},
        {hello.substr(QDString::npos, 2), ""},
        {hello.substr(6, 1), ""},
        {hello.substr(1, 0), ""},
        {hello.left(QDString::npos), ""},
        {hello.left(2), "he"},
        {hello.right(2), "lo"},
        {QDString("abc").right(10), "abc"},
        {hello.right(QDString::npos), ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.piece.c_str(), c.expected);
    }
    EXPECT_EQ(hello.charAt(1), 'e');
    // Position 5 is the terminator and 99 is past it; both give 0 rather than failing.
    EXPECT_EQ(hello.charAt(5), 0);
    EXPECT_EQ(hello[99], 0);
}

TEST(QDStringSearch, PiecesCarryTheSecureFlag) {
    QDString secret("password");
    secret.setSecure(true);
    // Every piece keeps the secure flag, even the empty one from a start past the end; only the
    // npos forms of left and right come back not secure.
    EXPECT_TRUE(secret.substr(2, 3).isSecure());
    EXPECT_TRUE(secret.substr(20, 3).isSecure());
    EXPECT_TRUE(secret.left(4).isSecure());
    EXPECT_TRUE(secret.right(4).isSecure());
    EXPECT_TRUE(secret.right(40).isSecure());
    EXPECT_FALSE(secret.left(QDString::npos).isSecure());
    EXPECT_FALSE(secret.right(QDString::npos).isSecure());
}

}  // namespace
