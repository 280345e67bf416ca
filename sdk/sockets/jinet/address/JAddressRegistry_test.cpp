/*
 * Drives the registry through walks kept in a table. Each walk uses a fresh registry and a list of
 * steps; run turns the registry's answer to each step into a string that is compared with the
 * step's expectation. Lists are named by letter in kLists and rebuilt as new address objects on
 * every step, so every match rests on keys rather than on pointer identity. A second test computes
 * a SHA-1 digest directly with OpenSSL and checks a group's server identifier against it.
 */
#include "sockets/jinet/address/JAddressRegistry.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"

namespace sockets::jinet {
namespace {

JAddressPtr named(const std::string& host) {
    // Each call makes a new address object, so two equal names are distinct objects that the
    // registry can only relate by key.
    return std::make_shared<JAddress>(nullptr, QDString(host.c_str()), 0, jscheduler::IPV6{});
}

JAddressList listOf(const std::vector<std::string>& hosts) {
    JAddressList list;
    for (const std::string& host : hosts) {
        list.push_back(named(host));
    }
    return list;
}

std::vector<uint8_t> bytesOf(const QDMemBlock& block) {
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
}

// One operation on the registry and what it must answer: the host name taken ("-" for none), the
// flag returned, or the address count.
struct Step {
    enum Op { eAdd, eRemove, eTake, eAdvance, eAdvanceOrReset, eSeek, eCount } op;
    std::string argument;  // a list's name (A, B, C, E, H, h), a host name to seek
    std::string expected;
};

// The lists the steps register: A (a1, a2), B (b1), C (c1), the empty list E, and one host name
// in two spellings.
const std::map<std::string, std::vector<std::string>> kLists = {
    {"A", {"a1.test", "a2.test"}}, {"B", {"b1.test"}},   {"C", {"c1.test"}}, {"E", {}},
    {"H", {"Host.Test"}},          {"h", {"host.TEST"}},
};

// Add and Remove answer an empty string, and a take answers the host name or "-". A take that
// yields no identifier answers "no identifier", so a null identifier fails the step.
std::string run(JAddressRegistry& registry, const Step& step) {
    switch (step.op) {
        case Step::eAdd:
            registry.addAddresses(listOf(kLists.at(step.argument)));
            return "";
        case Step::eRemove:
            registry.removeAddresses(listOf(kLists.at(step.argument)));
            return "";
        case Step::eTake: {
            JAddressPtr address;
            std::shared_ptr<QDMemBlock> serverId;
            if (!registry.takeCurrent(address, serverId)) {
                return "-";
            }
            return serverId != nullptr ? address->getHostName().c_str() : "no identifier";
        }
        case Step::eAdvance:
            return registry.advance(false) ? "true" : "false";
        case Step::eAdvanceOrReset:
            return registry.advance(true) ? "true" : "false";
        case Step::eSeek:
            return registry.seekToAddress(named(step.argument)) ? "true" : "false";
        case Step::eCount:
            // " empty" is appended only when isEmpty agrees, so "0 empty" checks both calls at
            // once.
            return std::to_string(registry.getAddressCount()) + (registry.isEmpty() ? " empty" : "");
    }
    return "unknown step";
}

TEST(JAddressRegistry, WalkTable) {
    using S = Step;
    const std::vector<S> twoGroups = {{S::eAdd, "A", ""}, {S::eAdd, "B", ""}, {S::eCount, "", "3"}};
    // From (A, a1): the groups take turns, and the search in A starts after the index it left.
    std::vector<S> walkedRound = twoGroups;
    // Trace from (A, 0): a1 is taken, then advance moves to B and b1 is taken. The next advance
    // reaches A, searching after index 0, so a2 is taken, and all three entries are then tried.
    walkedRound.insert(walkedRound.end(), {{S::eTake, "", "a1.test"},
                                           {S::eAdvance, "", "true"},
                                           {S::eTake, "", "b1.test"},
                                           {S::eAdvance, "", "true"},
                                           {S::eTake, "", "a2.test"}});
    // steps is a prefix shared between walks and more is the walk's own part; the loop below joins
    // them.
    const struct {
        const char* name;
        std::vector<S> steps;
        // In the walk without reset, the failed search passes B, whose single entry resets the
        // entry index to 0, and ends in A. The cursor is therefore at (A, 0), and the take answers
        // a1.
        std::vector<S> more;
    } walks[] = {
        {"all tried, with reset: every mark cleared, back to the first",
         walkedRound,
         {{S::eAdvanceOrReset, "", "true"},
          {S::eTake, "", "a1.test"},
          {S::eAdvance, "", "true"},
          {S::eTake, "", "b1.test"}}},
        {"all tried, without reset: false, the cursor back in A",
         walkedRound,
         {{S::eAdvance, "", "false"}, {S::eAdvance, "", "false"}, {S::eTake, "", "a1.test"}}},
        {"an untried entry under the cursor keeps it there",
         twoGroups,
         {{S::eAdvance, "", "true"}, {S::eTake, "", "a1.test"}}},
        {"the cursor's group removed while last: to the first group and on to an untried entry",
         twoGroups,
         {{S::eTake, "", "a1.test"},
          {S::eAdvance, "", "true"},
          {S::eRemove, "B", ""},
          {S::eCount, "", "2"},
          {S::eTake, "", "a2.test"},
          {S::eAdvance, "", "false"}}},
        {"the cursor's group removed while not last: on to the next one",
         {{S::eAdd, "A", ""}, {S::eAdd, "B", ""}, {S::eAdd, "C", ""}},
         {{S::eTake, "", "a1.test"},
          {S::eAdvance, "", "true"},
          {S::eRemove, "B", ""},
          {S::eTake, "", "c1.test"}}},
        {"a group before the cursor removed: the cursor keeps its entry",
         {{S::eAdd, "A", ""}, {S::eAdd, "B", ""}, {S::eAdd, "C", ""}},
         {{S::eTake, "", "a1.test"},
          {S::eAdvance, "", "true"},
          {S::eRemove, "A", ""},
          {S::eTake, "", "b1.test"},
          {S::eAdvance, "", "true"},
          {S::eTake, "", "c1.test"}}},
        {"seeking an unknown address changes nothing; a known one clears the marks",
         twoGroups,
         {{S::eTake, "", "a1.test"},
          {S::eSeek, "x.test", "false"},
          {S::eAdvance, "", "true"},
          {S::eTake, "", "b1.test"},
          {S::eSeek, "A2.Test", "true"},
          {S::eTake, "", "a2.test"},
          {S::eAdvance, "", "true"},
          {S::eTake, "", "b1.test"},
          {S::eAdvance, "", "true"},
          {S::eTake, "", "a1.test"}}},
        {"registered twice, removed once: the group stays until the second removal",
         {{S::eAdd, "A", ""}, {S::eAdd, "A", ""}},
         {{S::eCount, "", "2"},
          {S::eRemove, "A", ""},
          {S::eCount, "", "2"},
          {S::eTake, "", "a1.test"},
          {S::eRemove, "A", ""},
          {S::eCount, "", "0 empty"},
          {S::eTake, "", "-"},
          {S::eAdvance, "", "false"},
          {S::eRemove, "A", ""},
          {S::eCount, "", "0 empty"}}},
        {"host names differing in case are one group",
         {{S::eAdd, "H", ""}, {S::eAdd, "h", ""}},
         {{S::eCount, "", "1"},
          {S::eRemove, "H", ""},
          {S::eTake, "", "Host.Test"},
          {S::eRemove, "h", ""},
          {S::eCount, "", "0 empty"}}},
        {"an empty list is ignored",
         {{S::eAdd, "E", ""}},
         {{S::eCount, "", "0 empty"}, {S::eTake, "", "-"}, {S::eAdd, "B", ""}, {S::eTake, "", "b1.test"}}},
    };
    // SCOPED_TRACE puts the walk's name and the step index into any failure message.
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        JAddressRegistry registry;
        std::vector<S> steps = walk.steps;
        steps.insert(steps.end(), walk.more.begin(), walk.more.end());
        for (size_t index = 0; index < steps.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index));
            // EXPECT rather than ASSERT lets a walk continue after a wrong answer, so later steps
            // are still reported.
            EXPECT_EQ(run(registry, steps[index]), steps[index].expected);
        }
    }
}

// The digest of the record 00 00 00 0C, the eleven letters and a zero byte, made in the test.
TEST(JAddressRegistry, AGroupsServerIdentifierIsTheSha1OfItsKeyRecords) {
    ASSERT_TRUE(kelcrypto::openssl::LibraryMgr::getInstance()->isStarted());
    // The record is written out byte by byte in the lower-case spelling, while the list registers
    // ServiceHost, so the test expects keys to ignore case.
    const std::string record = std::string("\x00\x00\x00\x0C", 4) + "servicehost" + std::string(1, '\0');
    std::vector<uint8_t> expected(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    // EVP_Digest returns 1 on success and stores the digest length in size; the vector is trimmed
    // to that length.
    ASSERT_EQ(EVP_Digest(record.data(), record.size(), expected.data(), &size, EVP_sha1(), nullptr), 1);
    expected.resize(size);

    JAddressRegistry registry;
    // The one-key group is registered first, so the cursor at (0, 0) is on it and takeCurrent
    // hands out its identifier.
    registry.addAddresses(listOf({"ServiceHost"}));
    // This second group also holds servicehost, which checks below that a look-up answers with the
    // first group holding the key.
    registry.addAddresses(listOf({"a1.test", "servicehost"}));
    JAddressPtr taken;
    std::shared_ptr<QDMemBlock> takenId;
    std::shared_ptr<QDMemBlock> foundId;
    std::shared_ptr<QDMemBlock> otherId;
    ASSERT_TRUE(registry.takeCurrent(taken, takenId));
    ASSERT_TRUE(registry.findGroupData(named("SERVICEHOST"), foundId));
    ASSERT_TRUE(registry.findGroupData(named("a1.test"), otherId));

    EXPECT_EQ(bytesOf(*takenId), expected);
    // This compares pointers: findGroupData hands out the same shared block that takeCurrent did.
    EXPECT_EQ(foundId, takenId);
    // A size of 20 shows the two-key group was hashed too; its digest differs because its records
    // differ.
    EXPECT_EQ(otherId->getSize(), 20u);
    EXPECT_NE(bytesOf(*otherId), expected);
    // A look-up that fails leaves foundId as it was, which the next line checks.
    EXPECT_FALSE(registry.findGroupData(named("x.test"), foundId));
    EXPECT_EQ(foundId, takenId);
}

}  // namespace
}  // namespace sockets::jinet
