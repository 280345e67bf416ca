/*
 * Exercises the public header list through its interface: insertion order and repeated names,
 * refused arguments and emptied out-parameters, the sorted one-entry-per-name view of
 * getAllHeaders, the plain form of secure texts, and copying of a shared list at its first change.
 * Two helpers flatten getAllHeaders and getAllNamedHeaders into standard strings, so each
 * expectation is a single comparison.
 */
#include "endpoint/http/HttpHeaders.h"

#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace endpoint::http {
namespace {

using vantor::types::RefPtr;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs entriesOf(vantor::http::IHttpHeaders& headers) {
    RefPtr<vantor::types::ICollection<vantor::types::IEntry>> entries;
    EXPECT_EQ(headers.getAllHeaders(entries.ref()), 2000u);
    Pairs pairs;
    // The null check lets a failed getAllHeaders yield no pairs, with the EXPECT above recording
    // the failure, instead of reading through a null collection.
    for (size_t i = 0; entries.get() != nullptr && i < entries->count(); ++i) {
        RefPtr<vantor::types::IEntry> entry;
        RefPtr<vantor::types::IString> name;
        RefPtr<vantor::types::IString> value;
        EXPECT_EQ(entries->getItem(i, entry.ref()), 2000u);
        EXPECT_EQ(entry->getName(name.ref()), 2000u);
        EXPECT_EQ(entry->getValue(value.ref()), 2000u);
        pairs.emplace_back(name->c_str(), value->c_str());
    }
    return pairs;
}

std::vector<std::string> valuesOf(vantor::http::IHttpHeaders& headers, const char* name) {
    RefPtr<vantor::types::ICollection<vantor::types::IString>> values;
    std::vector<std::string> texts;
    // Any answer but 2000, including 2008 for a name not present, gives an empty vector.
    if (headers.getAllNamedHeaders(name, values.ref()) != 2000u) {
        return texts;
    }
    for (size_t i = 0; i < values->count(); ++i) {
        RefPtr<vantor::types::IString> value;
        EXPECT_EQ(values->getItem(i, value.ref()), 2000u);
        texts.emplace_back(value->c_str());
    }
    return texts;
}

TEST(HttpHeaders, KeepsPairsInOrderAndHandsOutOneEntryPerNameSorted) {
    RefPtr<HttpHeaders> headers;
    headers.ref() = sdk::api::types::makeRetained<HttpHeaders>();
    EXPECT_EQ(headers->addHeader("b", "first"), 2000u);
    EXPECT_EQ(headers->addHeader("a", ""), 2000u);
    EXPECT_EQ(headers->addHeader("b", "second"), 2000u);
    // Named lookup keeps both values of b in the order they were added, while the entries hold one
    // pair per name, sorted, with b's last value.
    EXPECT_EQ(valuesOf(*headers.get(), "b"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(entriesOf(*headers.get()), (Pairs{{"a", ""}, {"b", "second"}}));

    RefPtr<vantor::types::IString> first;
    EXPECT_EQ(headers->getFirstNamedHeader("b", first.ref()), 2000u);
    EXPECT_STREQ(first->c_str(), "first");
    EXPECT_EQ(headers->removeNamedHeaders("b"), 2000u);
    // The first removal took every b, so the second finds none and answers 2008.
    EXPECT_EQ(headers->removeNamedHeaders("b"), 2008u);
    EXPECT_EQ(entriesOf(*headers.get()), (Pairs{{"a", ""}}));
}

TEST(HttpHeaders, RefusesMissingNamesAndMatchesNamesByTheirBytes) {
    RefPtr<HttpHeaders> headers;
    headers.ref() = sdk::api::types::makeRetained<HttpHeaders>();
    ASSERT_EQ(headers->addHeader("Content-Type", "text/plain"), 2000u);
    // Only the name must be non-empty; an empty value was accepted in the previous test.
    EXPECT_EQ(headers->addHeader("", "value"), 2005u);
    EXPECT_EQ(headers->addHeader(nullptr, "value"), 2005u);
    EXPECT_EQ(headers->addHeader("name", nullptr), 2005u);
    EXPECT_EQ(headers->removeNamedHeaders(nullptr), 2005u);

    // Out-parameters are emptied before anything is looked at.
    auto* const stale = reinterpret_cast<vantor::types::IString*>(0x10);
    vantor::types::IString* value = stale;
    // Names are matched byte for byte, so the lower-case spelling of Content-Type is not found.
    EXPECT_EQ(headers->getFirstNamedHeader("content-type", value), 2008u);
    EXPECT_EQ(value, nullptr);
    value = stale;
    EXPECT_EQ(headers->getFirstNamedHeader(nullptr, value), 2005u);
    EXPECT_EQ(value, nullptr);
    auto* values = reinterpret_cast<vantor::types::ICollection<vantor::types::IString>*>(0x10);
    EXPECT_EQ(headers->getAllNamedHeaders("content-type", values), 2008u);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(entriesOf(*headers.get()), (Pairs{{"Content-Type", "text/plain"}}));
}

comm::http::HttpHeaderList listOf(const Pairs& pairs) {
    comm::http::HttpHeaderList list;
    for (const auto& [name, value] : pairs) {
        // Built straight into the session-layer list, bypassing addHeader, so a case can hold any
        // bytes and repeats in any order.
        list.push_back({QDString(name), QDString(value)});
    }
    return list;
}

TEST(HttpHeaders, HandsOutEntriesInUnsignedByteOrderOfTheNamesWithTheLastValueOfEach) {
    struct Case {
        const char* what;
        Pairs list;
        Pairs entries;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"a prefix first, capitals before small letters",
         {{"ab", "1"}, {"a", "2"}, {"B", "3"}},
         {{"B", "3"}, {"a", "2"}, {"ab", "1"}}},
        {"bytes above 0x7F after ASCII",
         {{"\xC3\xA9t\xC3\xA9", "1"}, {"z", "2"}, {"~", "3"}},
         {{"z", "2"}, {"~", "3"}, {"\xC3\xA9t\xC3\xA9", "1"}}},
        {"repeats scattered: the last one wins",
         {{"x", "1"}, {"y", "2"}, {"x", "3"}, {"y", "4"}, {"x", "5"}},
         {{"x", "5"}, {"y", "4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<HttpHeaders> headers;
        headers.ref() = sdk::api::types::makeRetained<HttpHeaders>(listOf(c.list));
        EXPECT_EQ(entriesOf(*headers.get()), c.entries);
    }
}

TEST(HttpHeaders, ASecureTextReadsAsItsPlainForm) {
    comm::http::HttpHeaderList list = listOf({{"Authorization", "Bearer abc"}, {"Accept", "*/*"}});
    // Only the value is flagged, so the name Authorization still reads plainly and sorts after
    // Accept, since c is below u.
    list.front().value.setSecure(true);
    RefPtr<HttpHeaders> headers;
    headers.ref() = sdk::api::types::makeRetained<HttpHeaders>(std::move(list));
    EXPECT_EQ(entriesOf(*headers.get()), (Pairs{{"Accept", "*/*"}, {"Authorization", "(secure)"}}));
    RefPtr<vantor::types::IString> value;
    ASSERT_EQ(headers->getFirstNamedHeader("Authorization", value.ref()), 2000u);
    EXPECT_STREQ(value->c_str(), "(secure)");
}

TEST(HttpHeaders, ASharedListIsCopiedAtTheFirstChangeAndTheOthersKeepIt) {
    const auto shared = std::make_shared<const comm::http::HttpHeaderList>(listOf({{"a", "1"}, {"b", "2"}}));
    RefPtr<vantor::http::IHttpHeaders> added;
    RefPtr<vantor::http::IHttpHeaders> removed;
    RefPtr<vantor::http::IHttpHeaders> kept;
    // Three objects share the one list; each is then changed differently or not at all.
    ASSERT_EQ(HttpHeaders::shareOf(shared, added.ref()), 2000u);
    ASSERT_EQ(HttpHeaders::shareOf(shared, removed.ref()), 2000u);
    ASSERT_EQ(HttpHeaders::shareOf(shared, kept.ref()), 2000u);

    EXPECT_EQ(added->addHeader("c", "3"), 2000u);
    EXPECT_EQ(removed->removeNamedHeaders("a"), 2000u);
    EXPECT_EQ(entriesOf(*added.get()), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(entriesOf(*removed.get()), (Pairs{{"b", "2"}}));
    EXPECT_EQ(entriesOf(*kept.get()), (Pairs{{"a", "1"}, {"b", "2"}}));
    // Neither change reached the shared list: it still holds two pairs, with a first.
    ASSERT_EQ(shared->size(), 2u);
    EXPECT_STREQ(shared->front().name.c_str(), "a");
}

}  // namespace
}  // namespace endpoint::http
