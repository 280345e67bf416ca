/*
 * Tests QDQueryString only through its public operations. Each test attaches a log capture in
 * SetUp and detaches it in TearDown, so the debug lines for dropped pairs can be counted and read.
 * The tests cover parsing with and without decoding, logging of dropped pairs (secure ones
 * included), merging by update, encoding order, skipping and secure flags, lookup and removal, and
 * independent copies.
 */
#include "qdrt/url/QDQueryString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every pair of the map, read through the public operations: the encoded text without coding lists them.
Pairs pairsOf(const QDQueryString& query, const std::vector<std::string>& keys) {
    // Only keys named in keys can be found, and the pairs come back in the order of that list.
    Pairs pairs;
    for (const std::string& key : keys) {
        QDString value;
        // Absent keys answer eNotFound and are simply left out of the result.
        if (query.getValue(key.c_str(), value).getCode() == QDError::eNoError) {
            pairs.emplace_back(key, value.c_str());
        }
    }
    return pairs;
}

class QDQueryStringTest : public ::testing::Test {
protected:
    // A failed attach fails the test before its body runs.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }
    void TearDown() override { log_.detach(); }

    QDLogCapture log_;
};

TEST_F(QDQueryStringTest, ParsesPairsLastKeyWins) {
    struct Case {
        const char* query;
        bool decode;
        Pairs expected;
        size_t droppedLines;
    };
    // droppedLines counts the slices without "=": "a=1&&b" drops the empty slice and "b", while
    // "&a=1&" drops only its leading empty slice.
    const Case cases[] = {
        {"a=1&b=2&a=3", true, {{"a", "3"}, {"b", "2"}}, 0},
        {"a=1&&b", true, {{"a", "1"}}, 2},
        {"&a=1&", false, {{"a", "1"}}, 1},
        {"x=1=2", false, {{"x", "1=2"}}, 0},
        {"k=a%20b+c", true, {{"k", "a b c"}}, 0},
        {"k=a%20b+c", false, {{"k", "a%20b+c"}}, 0},
        {"a%3Db=c%26d", true, {{"a=b", "c&d"}}, 0},
        {"=v&e=", false, {{"", "v"}, {"e", ""}}, 0},
        {"", true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Each case starts from an empty log, so the counts do not add up across cases.
        log_.clear();
        const QDQueryString query(c.query, c.decode);
        // This key list covers every key that any case produces, in the order the expected pairs
        // are written.
        EXPECT_EQ(pairsOf(query, {"", "a", "a=b", "b", "e", "k", "x"}), c.expected);
        EXPECT_EQ(log_.messages().size(), c.droppedLines);
    }
}

TEST_F(QDQueryStringTest, DroppedPairsAreLoggedAtDebugLevel) {
    QDQueryString query("a=1&&b", true);
    const std::vector<QDLogCapture::Record> records = log_.records();
    ASSERT_EQ(records.size(), 2u);
    // Level 0 is what addPair passes to QDLogger::log.
    EXPECT_EQ(records[0].level, 0);
    // The empty slice shows as empty parentheses.
    EXPECT_EQ(records[0].message,
              "void QDQueryString::update(const QDString &, bool) - Search for = in query key-value pair "
              "failed ()");
    EXPECT_EQ(records[1].message,
              "void QDQueryString::update(const QDString &, bool) - Search for = in query key-value pair "
              "failed (b)");
}

TEST_F(QDQueryStringTest, SecretPairsStayOutOfTheLog) {
    QDString secret("password&user=me");
    secret.setSecure(true);
    // "password" has no "=" and is logged only as "(secure)", while "user=me" is kept and takes
    // the query's secure flag.
    QDQueryString query(secret, false);
    ASSERT_EQ(log_.messages().size(), 1u);
    EXPECT_EQ(
        log_.messages()[0],
        "void QDQueryString::update(const QDString &, bool) - Search for = in query key-value pair failed "
        "((secure))");
    QDString user;
    ASSERT_EQ(query.getValue("user", user).getCode(), QDError::eNoError);
    EXPECT_TRUE(user.isSecure());
}

TEST_F(QDQueryStringTest, UpdateAddsToWhatIsThere) {
    QDQueryString query("a=1&b=2", false);
    // "b" takes the new value, "a" is kept and "c" is added, since update does not empty the map
    // first.
    query.update("b=3&c=4", false);
    EXPECT_EQ(pairsOf(query, {"a", "b", "c"}), (Pairs{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
}

TEST_F(QDQueryStringTest, EncodesInByteOrderLeavingEmptyValuesOut) {
    QDQueryString query;
    query["c"] = "3";
    query["a"] = "1";
    query["b"] = "";
    EXPECT_STREQ(query.encode(false).c_str(), "a=1&c=3");

    QDQueryString lastEmpty;
    lastEmpty["a"] = "1";
    lastEmpty["z"] = "";
    EXPECT_STREQ(lastEmpty.encode(true).c_str(), "a=1");

    QDQueryString cased;
    cased["a"] = "x";
    cased["B"] = "y";
    // Byte order puts "B" (66) before "a" (97).
    EXPECT_STREQ(cased.encode(false).c_str(), "B=y&a=x");

    QDQueryString coded;
    coded["redirect uri"] = "https://h/p?x=1&y=2";
    // Every escaped byte uses lower-case hexadecimal digits, and "&" and "=" inside a value are
    // escaped too.
    EXPECT_STREQ(coded.encode(true).c_str(), "redirect%20uri=https%3a%2f%2fh%2fp%3fx%3d1%26y%3d2");
    EXPECT_STREQ(coded.encode(false).c_str(), "redirect uri=https://h/p?x=1&y=2");

    EXPECT_STREQ(QDQueryString().encode(true).c_str(), "");
}

TEST_F(QDQueryStringTest, EncodedTextIsSecureWhenAPairIs) {
    QDQueryString query;
    query["user"] = "me";
    EXPECT_FALSE(query.encode(true).isSecure());
    QDString password("p w");
    password.setSecure(true);
    query["password"] = password;
    const QDString text = query.encode(true);
    EXPECT_TRUE(text.isSecure());
    // "password" sorts before "user", and its blank is written as "%20".
    EXPECT_STREQ(text.c_str(), "password=p%20w&user=me");
}

TEST_F(QDQueryStringTest, ValuesKeysAndRemoval) {
    QDQueryString query("a=1", false);
    QDString value("kept");
    EXPECT_EQ(query.getValue(QDString("missing"), value).getCode(), QDError::eNotFound);
    // The cast selects the const char* overload, which answers eNotFound for null.
    EXPECT_EQ(query.getValue(static_cast<const char*>(nullptr), value).getCode(), QDError::eNotFound);
    // Neither failed lookup touched value.
    EXPECT_STREQ(value.c_str(), "kept");
    EXPECT_EQ(query.hasKey("a"), QDStatus::eYes);
    // Keys are case-sensitive.
    EXPECT_EQ(query.hasKey("A"), QDStatus::eNo);
    EXPECT_EQ(query.hasKey(nullptr), QDStatus::eNo);

    // operator[] inserts the missing key with an empty value, as hasKey then shows.
    EXPECT_STREQ(query["new"].c_str(), "");
    EXPECT_EQ(query.hasKey("new"), QDStatus::eYes);

    EXPECT_EQ(query.remove("a").getCode(), QDError::eNoError);
    EXPECT_EQ(query.remove("a").getCode(), QDError::eNotFound);
    // "new" is still in the map, so it is not empty.
    EXPECT_EQ(query.isEmpty(), QDStatus::eNo);
    query.clear();
    EXPECT_EQ(query.isEmpty(), QDStatus::eYes);
}

TEST_F(QDQueryStringTest, CopiesAreIndependent) {
    QDQueryString original("a=1&b=2", false);
    QDQueryString copy(original);
    QDQueryString assigned;
    assigned = original;
    QDQueryString target("z=9", false);
    // copyTo replaces the target's "z=9" entirely instead of merging.
    original.copyTo(target);
    // Changing the original after all three copies shows that none of them shares its map.
    original["a"] = "changed";
    for (const QDQueryString* other : {&copy, &assigned, &target}) {
        EXPECT_STREQ(other->encode(false).c_str(), "a=1&b=2");
    }
    QDQueryString& self = assigned;
    // Assigning through a reference to itself takes the self-assignment branch, which leaves the
    // map as it was.
    assigned = self;
    EXPECT_STREQ(assigned.encode(false).c_str(), "a=1&b=2");
}

}  // namespace
