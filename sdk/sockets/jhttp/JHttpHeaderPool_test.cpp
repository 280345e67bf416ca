/*
 * Tests the per-thread pool of spare header fields, running each test body on a new thread so that
 * no spares carry over from another test. The tests check that heads parsed one after another show
 * only their own texts, that secure or large fields stay with the caller, and that spares come
 * back empty. They also check that kMaxSpareFields holds both when a list moves whole and when it
 * moves field by field.
 */
#include "sockets/jhttp/JHttpHeaderPool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JHttpResponseParser.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each test body runs on a thread of its own, whose spare fields start out empty.
void onFreshThread(const std::function<void()>& body) {
    // Joining waits for the body; the thread's spares are freed when it ends.
    std::thread thread(body);
    thread.join();
}

// Builds fields named prefix plus index, each with a short, non-secure value, so every one of them
// may be kept.
JHttpHeaderList fieldsNamed(const char* prefix, size_t count) {
    JHttpHeaderList list;
    for (size_t index = 0; index < count; ++index) {
        list.push_back(JHttpHeader{QDString((prefix + std::to_string(index)).c_str()), QDString("value")});
    }
    return list;
}

// A head read after other heads went shows exactly its own fields, whatever the spare fields held
// before: longer and shorter texts, fewer and more fields, an empty value.
TEST(JHttpHeaderPool, HeadsReadOneAfterAnotherKeepNoTextOfTheEarlierOnes) {
    onFreshThread([] {
        // The heads differ in text lengths and field counts, so a reused field whose buffer held a
        // longer earlier text must show only the new one. This relies on append emptying both name
        // and value.
        const std::vector<std::vector<std::string>> heads = {
            {"Server: a rather long server name/1.0", "Content-Length: 384", "X-First: 1"},
            {"Server: s", "ETag: \"abc\"", "Empty: ", "Content-Type: text/plain", "X-Last: last value"},
            {"A: b"},
            {"Content-Length: 12345678901234567890", "Date: Mon, 14 Dec 2026 18:44:50 GMT"},
        };
        for (const std::vector<std::string>& head : heads) {
            SCOPED_TRACE(head.front());
            JHttpResponse response;
            JHttpResponseParser parser(&response);
            for (const std::string& line : head) {
                ASSERT_EQ(QDError::eNoError, parser.parseHeaderLine(line.c_str(), line.size()).getCode());
            }
            EXPECT_THAT(headerTexts(response.getHeaders()), ElementsAreArray(head));
        }
    });
}

TEST(JHttpHeaderPool, KeepsNoSecureOrLargeFieldsAndHandsOutEmptyOnes) {
    onFreshThread([] {
        JHttpHeaderList list = headerList({"Plain: value", "Secret: token", "Large: x", "Other: text"});
        // The second field's value is made secure, and the third gets kMaxSpareTextBytes + 1
        // bytes, so only Plain and Other may be kept.
        auto field = std::next(list.begin());
        field->value.setSecure(true);
        ++field;
        const std::string large(JHttpHeaderPool::kMaxSpareTextBytes + 1, 'x');
        ASSERT_EQ(QDError::eNoError, field->value.assign(large.c_str()).getCode());

        // Not every field may be kept, so recycle walks the list field by field: Plain and Other
        // move, and the others stay in their order.
        JHttpHeaderPool::recycle(list);
        EXPECT_THAT(headerTexts(list), ElementsAre("Secret: token", "Large: " + large));

        JHttpHeaderList taken;
        // Only two spares exist, so the third append makes a new field; all three come back empty
        // and not secure.
        for (int index = 0; index < 3; ++index) {
            const JHttpHeader& spare = JHttpHeaderPool::append(taken);
            EXPECT_STREQ("", spare.name.c_str());
            EXPECT_STREQ("", spare.value.c_str());
            EXPECT_FALSE(spare.value.isSecure());
        }
        EXPECT_EQ(3u, taken.size());
    });
}

TEST(JHttpHeaderPool, KeepsAtMostItsLimit) {
    onFreshThread([] {
        // 69 fields would overfill the pool, so they move one at a time until 64 are kept, and the
        // five left start at First64.
        JHttpHeaderList first = fieldsNamed("First", JHttpHeaderPool::kMaxSpareFields + 5);
        JHttpHeaderPool::recycle(first);
        EXPECT_EQ(5u, first.size());
        const std::string firstLeft = "First" + std::to_string(JHttpHeaderPool::kMaxSpareFields);
        EXPECT_STREQ(firstLeft.c_str(), first.front().name.c_str());

        // The spares are already at the limit, so none of these three moves.
        JHttpHeaderList second = fieldsNamed("Second", 3);
        JHttpHeaderPool::recycle(second);
        EXPECT_EQ(3u, second.size());
    });
}

// A list that fits whole moves at once; one that would overfill the spares leaves the rest behind.
TEST(JHttpHeaderPool, TakesWholeListsUpToItsLimit) {
    onFreshThread([] {
        // 63 fields fit whole and move in one splice, leaving the list empty.
        JHttpHeaderList first = fieldsNamed("First", JHttpHeaderPool::kMaxSpareFields - 1);
        JHttpHeaderPool::recycle(first);
        EXPECT_TRUE(first.empty());

        // 63 + 2 exceeds 64, so the fields move one by one: Second0 fills the last place, the loop
        // stops, and Second1 stays.
        JHttpHeaderList second = fieldsNamed("Second", 2);
        JHttpHeaderPool::recycle(second);
        EXPECT_THAT(headerTexts(second), ElementsAre("Second1: value"));
    });
}

}  // namespace
}  // namespace sockets::jhttp
