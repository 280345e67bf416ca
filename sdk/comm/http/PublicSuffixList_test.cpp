/*
 * Checks each list source against its own table of cases, plus a shared table of malformed names
 * and addresses that every source must answer alike. It also checks that the process-wide queries
 * reach the installed list.
 */
#include "comm/http/PublicSuffixList.h"

#include <gtest/gtest.h>

namespace comm::http {
namespace {

// One name with its expected public answer and registrable domain; an empty registrable string
// means none.
struct SuffixCase {
    const char* name;
    bool isPublic;
    const char* registrable;
};

// SCOPED_TRACE names the failing case, printing "(null)" for the null name.
void expectAnswers(const PublicSuffixList& list, const SuffixCase& c) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(c.isPublic, list.isSuffix(c.name));
    EXPECT_STREQ(c.registrable, list.registrable(c.name).c_str());
}

// Names no list can answer for.
const SuffixCase kMalformedAndAddresses[] = {
    {nullptr, true, ""},          {"", true, ""},
    {".com", true, ""},           {".example.com", true, ""},
    {"a..example.com", true, ""}, {"example.com.", true, ""},
    {"192.168.0.1", false, ""},   {"::1", false, ""},
    {"[2001:db8::1]", false, ""},
};

// Stops with a message when the installed list did not load, since every case below needs its real
// rules.
TEST(PublicSuffixList, InstalledListAnswersEveryRuleKind) {
    PublicSuffixList list(PublicSuffixList::Source::kInstalled);
    ASSERT_FALSE(list.isFallback()) << "the publicsuffix package is not installed";
    const SuffixCase cases[] = {
        // Plain rules, one and two labels deep.
        {"com", true, ""},
        {"example.com", false, "example.com"},
        {"www.Example.COM", false, "example.com"},
        {"co.uk", true, ""},
        {"a.shop.co.uk", false, "shop.co.uk"},
        // A wildcard rule ("*.ck") and its exception ("!www.ck").
        {"ck", true, ""},
        {"any.ck", true, ""},
        {"a.any.ck", false, "a.any.ck"},
        {"www.ck", false, "www.ck"},
        // Private rules count.
        {"github.io", true, ""},
        {"me.github.io", false, "me.github.io"},
        {"x.me.github.io", false, "me.github.io"},
        // An internationalised rule, in Unicode and in punycode.
        {"公司.cn", true, ""},
        {"b.a.公司.cn", false, "a.公司.cn"},
        {"xn--55qx5d.cn", true, ""},
        {"b.a.xn--55qx5d.cn", false, "a.xn--55qx5d.cn"},
        // Unicode upper case.
        {"www.ÄBC.COM", false, "äbc.com"},
        // The implicit "*" rule: unlisted top-level names.
        {"localhost", true, ""},
        {"test", true, ""},
        {"app.site.test", false, "site.test"},
    };
    for (const auto& c : cases) {
        expectAnswers(list, c);
    }
    for (const auto& c : kMalformedAndAddresses) {
        expectAnswers(list, c);
    }
}

// With only the built-in entries, unlisted names fall back to their last label, so "github.io" is
// registrable and "x.y.test" gives "y.test".
TEST(PublicSuffixList, BuiltInEntriesStandInWithTheImplicitRule) {
    PublicSuffixList list(PublicSuffixList::Source::kFallback);
    ASSERT_TRUE(list.isFallback());
    const SuffixCase cases[] = {
        {"com", true, ""},
        {"example.com", false, "example.com"},
        {"co.uk", true, ""},
        {"a.b.Co.UK", false, "b.co.uk"},
        {"cn.com", true, ""},
        {"x.cn.com", false, "x.cn.com"},
        // Not among the entries: only the top-level label is public.
        {"github.io", false, "github.io"},
        {"test", true, ""},
        {"x.y.test", false, "y.test"},
    };
    for (const auto& c : cases) {
        expectAnswers(list, c);
    }
    for (const auto& c : kMalformedAndAddresses) {
        expectAnswers(list, c);
    }
}

// Passes only when the installed list loads, since "github.io" is public only through its private
// rules.
TEST(PublicSuffixList, ProcessListIsTheInstalledOne) {
    EXPECT_TRUE(PublicSuffixList::isPublicSuffix("github.io"));
    EXPECT_STREQ("example.co.uk", PublicSuffixList::registrableDomain("shop.example.co.uk").c_str());
}

}  // namespace
}  // namespace comm::http
