/*
 * Checks the collector's sort with a ranker that reads priorities from a port table and counts how
 * often each port is asked. The tests cover stable ordering with unranked entries last, caching of
 * ranked answers, sorts of zero or one entry, and ranking again after clear.
 */
#include "sockets/jinet/detect/JSpecCollector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "sockets/jinet/protocol/ISpecRanker.h"

namespace sockets::jinet {
namespace {

// Ranks a connection spec by its port through a table; a port not in the table is unranked. Counts the
// questions.
class TableRanker : public ISpecRanker {
public:
    uint32_t getProtocolId() const override { return 0; }
    const char* getProtocolName() const override { return "HTTP"; }
    uint32_t rankSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& /*extra*/) const override {
        ++asked[spec->port];
        const auto found = priorities.find(spec->port);
        // A port missing from the table returns all ones, which the entry turns into -1.
        return found != priorities.end() ? found->second : 0xFFFFFFFF;
    }

    std::map<uint16_t, uint32_t> priorities;
    mutable std::map<uint16_t, int> asked;
};

JConnectionSpecPtr specOnPort(uint16_t port) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->port = port;
    return spec;
}

std::vector<uint16_t> ports(const JSpecCollector& collector) {
    std::vector<uint16_t> result;
    for (const JSpecCollector::Entry& entry : collector.getEntries()) {
        result.push_back(entry.getSpec()->port);
    }
    return result;
}

TEST(JSpecCollectorTest, SortsStablyByPriorityWithUnrankedEntriesLast) {
    TableRanker ranker;
    // The ports are added as 4, 1, 2, 6, 3, 5. Port 2 has priority 9, ports 1 and 3 have 5, port 5
    // has 0, and ports 4 and 6 are unranked. The sort gives 2, then 1 before 3 and 4 before 6 by
    // arrival order.
    ranker.priorities = {{1, 5}, {2, 9}, {3, 5}, {5, 0}};
    JSpecCollector collector;
    for (uint16_t port : {4, 1, 2, 6, 3, 5}) {
        collector.addSpec(specOnPort(port), std::make_shared<JSpecExtra>());
    }
    collector.sort(&ranker);
    EXPECT_EQ(ports(collector), (std::vector<uint16_t>{2, 1, 3, 5, 4, 6}));
    // A ranked entry is asked once; an unranked one again at every comparison.
    EXPECT_EQ(ranker.asked[1], 1);
    EXPECT_EQ(ranker.asked[2], 1);
    EXPECT_GT(ranker.asked[4], 1);
    EXPECT_EQ(collector.getEntries()[0].getPriority(&ranker), 9);
    // Position 4 holds port 4, which is unranked, so it still answers -1.
    EXPECT_EQ(collector.getEntries()[4].getPriority(&ranker), -1);
}

TEST(JSpecCollectorTest, SortingNoneOrOneEntryAsksNothing) {
    TableRanker ranker;
    JSpecCollector collector;
    collector.sort(&ranker);
    collector.addSpec(specOnPort(1), std::make_shared<JSpecExtra>());
    collector.sort(&ranker);
    // The tests show that neither sort compared anything, so the ranker was never asked.
    EXPECT_TRUE(ranker.asked.empty());
}

TEST(JSpecCollectorTest, ClearStartsANewListThatIsRankedAgain) {
    TableRanker ranker;
    ranker.priorities = {{1, 1}, {2, 2}};
    JSpecCollector collector;
    collector.addSpec(specOnPort(1), std::make_shared<JSpecExtra>());
    collector.addSpec(specOnPort(2), std::make_shared<JSpecExtra>());
    collector.sort(&ranker);
    collector.clear();
    EXPECT_TRUE(collector.getEntries().empty());
    // The cleared entries are gone, so the new entries have fresh caches. Port 1 now ranks 7 and
    // goes ahead of port 2 even though it was added later.
    ranker.priorities = {{1, 7}, {2, 3}};
    collector.addSpec(specOnPort(2), std::make_shared<JSpecExtra>());
    collector.addSpec(specOnPort(1), std::make_shared<JSpecExtra>());
    collector.sort(&ranker);
    EXPECT_EQ(ports(collector), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(collector.getEntries()[0].getPriority(&ranker), 7);
}

}  // namespace
}  // namespace sockets::jinet
