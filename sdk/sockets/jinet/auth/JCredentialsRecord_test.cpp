/*
 * Checks both directions of the stored record: compose writes only the remembered entries, in key
 * order, into a secure text with no line breaks, and gives the empty text when none is remembered.
 * parse reads records until an empty key scheme or a damaged record, keeps entries already in the
 * cache, and holds every password it reads in a secure string.
 */
#include "sockets/jinet/auth/JCredentialsRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jinet/auth/testing/JCredentialsTesting.h"

namespace sockets::jinet {
namespace {

using testing::describeCache;
using testing::makeEntry;
using testing::recordBase64;
using testing::recordBytes;
using testing::recordOf;

// The empty domain still takes its own zero-ended string, so each record keeps six strings.
const std::vector<std::string> kCorp = {"Basic", "corp", "alice", "s3cret", "", "quiet"};
// Sorts after kCorp in key order ("NTLM" after "Basic"), which is why the composed text puts
// kCorp's record first.
const std::vector<std::string> kProxy = {"NTLM", "proxy.example : 8080", "bob", "pw", "EXAMPLE", "quiet"};

TEST(JCredentialsRecord, WritesTheRememberedEntriesInKeyOrderAsSixStringsEach) {
    JCredentialsCache cache;
    // Inserted before the corp entry, so the expected order comes from the key order and not from
    // the order of insertion.
    cache[JCredentialsKey("NTLM", "proxy.example : 8080")] = makeEntry("bob", "pw", "EXAMPLE", true);
    cache[JCredentialsKey("Basic", "corp")] = makeEntry("alice", "s3cret", "", true);
    // Not remembered, so compose leaves it out of the text.
    cache[JCredentialsKey("Basic", "other")] = makeEntry("carol", "x", "", false);

    QDString data;
    ASSERT_EQ(JCredentialsRecord::compose(cache, data).getCode(), 2000u);
    EXPECT_TRUE(data.isSecure());
    std::vector<std::string> both = kCorp;
    both.insert(both.end(), kProxy.begin(), kProxy.end());
    EXPECT_EQ(recordOf(data), recordBytes(both));
    // Base64 without line breaks, as the header requires.
    EXPECT_EQ(data.find("\r\n"), QDString::npos);

    JCredentialsCache forgotten;
    forgotten[JCredentialsKey("Basic", "corp")] = makeEntry("alice", "s3cret", "", false);
    // Reuses data, so this also shows that compose replaces the earlier text rather than appending
    // to it.
    ASSERT_EQ(JCredentialsRecord::compose(forgotten, data).getCode(), 2000u);
    EXPECT_STREQ(data.c_str(), "");
}

TEST(JCredentialsRecord, ReadsTheRecordsBeforeTheFirstDamage) {
    const std::string two = recordBytes(kCorp) + recordBytes(kProxy);
    // The empty domain leaves a trailing slash in describeCache's form.
    const std::string corpRead = "Basic|corp=alice/s3cret/";
    const std::string proxyRead = "NTLM|proxy.example : 8080=bob/pw/EXAMPLE";
    // Worked cases: cutting at kCorp's length plus 7 keeps "NTLM" and its zero byte (5 bytes) plus
    // 2 bytes of the qualifier, so the cut falls inside a string. A leading empty scheme ends the
    // reading with 2000 and nothing added. A repeated key keeps the first record.
    const struct {
        const char* name;
        QDString data;
        uint32_t code;
        std::vector<std::string> read;
    } cases[] = {
        {"two records", recordBase64(two), 2000, {corpRead, proxyRead}},
        {"no text", QDString(""), 2000, {}},
        {"last string without its zero byte",
         recordBase64(two.substr(0, two.size() - 1)),
         2000,
         {corpRead, proxyRead}},
        {"last record cut after its password",
         recordBase64(recordBytes(kCorp) + recordBytes({"NTLM", "p : 1", "bob", "pw"})),
         2017,
         {corpRead}},
        {"cut inside a string", recordBase64(two.substr(0, recordBytes(kCorp).size() + 7)), 2017, {corpRead}},
        {"empty key scheme ends the records",
         recordBase64(recordBytes({"", "x", "u", "p", "d", "quiet"}) + two),
         2000,
         {}},
        {"a key twice: the first record wins",
         recordBase64(recordBytes(kCorp) + recordBytes({"Basic", "corp", "mallory", "m", "", "quiet"})),
         2000,
         {corpRead}},
        {"the trailer is not checked",
         recordBase64(recordBytes({"Basic", "corp", "alice", "s3cret", "", "loud"})),
         2000,
         {corpRead}},
        {"not Base64: one character left over", QDString("QmFzaWMAY29yc"), 2005, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JCredentialsCache cache;
        // Each case starts from an empty cache, so the entries read come only from that case's
        // text.
        const QDResult parsed = JCredentialsRecord::parse(c.data, cache);
        EXPECT_EQ(parsed.getCode(), c.code);
        EXPECT_EQ(describeCache(cache), c.read);
        for (const auto& [key, value] : cache) {
            // Passwords read from the text must sit in wiped buffers.
            EXPECT_TRUE(value.credentials.getPassword().isSecure());
        }
    }
}

TEST(JCredentialsRecord, KeepsTheEntriesAlreadyCached) {
    JCredentialsCache cache;
    cache[JCredentialsKey("Basic", "corp")] = makeEntry("earlier", "e", "", false);
    // The stored corp record is skipped whole: the earlier user, password and not-remembered state
    // all stay.
    ASSERT_EQ(
        JCredentialsRecord::parse(recordBase64(recordBytes(kCorp) + recordBytes(kProxy)), cache).getCode(),
        2000u);
    EXPECT_EQ(describeCache(cache), (std::vector<std::string>{"Basic|corp=earlier/e/ (not remembered)",
                                                              "NTLM|proxy.example : 8080=bob/pw/EXAMPLE"}));
}

}  // namespace
}  // namespace sockets::jinet
