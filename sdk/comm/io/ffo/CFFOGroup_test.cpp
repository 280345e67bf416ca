/*
 * These tests drive one CFFOGroup through FfoGroupRig, which builds a group for a label list
 * (optionally with a starting ping number) and registers servers with their addresses. The rig's
 * connect, data, fail and tick stand in for the connector's results, socket readiness and the
 * scheduler's passes. The rig's channel runs a lambda on one label's AddrStat, to read or set its
 * fields, and dueFromNow gives the delays of the tasks now scheduled. Each test checks what the
 * group leaves behind: channel fields, bytes written to the loopback sockets, scheduled delays and
 * what the listeners and owners heard.
 */
#include "comm/io/ffo/CFFOGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "comm/io/ffo/FFOCriticalValues.h"
#include "comm/io/ffo/testing/FfoGroupRig.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"

namespace comm::io::ffo {
namespace {

using ::testing::ElementsAre;
using testing::FfoGroupRig;
using ::testing::IsEmpty;
using testing::kAB;
using testing::kSecondUs;
using testing::LoopbackSocketPair;
using testing::RecordingAllDownListener;
using testing::RecordingServerOwner;
using testing::unit;

// Three labels, for tests that need a channel to fall behind while others keep answering.
const TStringList kABC = {QDString("a"), QDString("b"), QDString("c")};
const TStringList kFirstIps = {QDString("10.0.0.1"), QDString("10.0.0.2"), QDString("10.0.0.3")};
// The second server's addresses; a channel that moves to this server shows its first address, as
// the refusal test checks for "a".
const TStringList kSecondIps = {QDString("10.0.1.1"), QDString("10.0.1.2"), QDString("10.0.1.3")};

// Listens to a group's measuring.
class RecordingPingerListener : public IFFOPingerListener, public testing::HeardLines {
public:
    // Each callback is noted as a line that take() returns; "stopped 1" means a server was still
    // active when measuring stopped.
    QDResult onMeasuringStarted() override { return note("started"); }
    QDResult onMeasuringStopped(bool hasActiveServer) override {
        return note(hasActiveServer ? "stopped 1" : "stopped 0");
    }
};

// What a channel's incoming bytes leave behind: the last complete unit's number, the bytes of a cut
// unit, and whether the channel survived (a dropped one reconnects 2 s later).
TEST(CFFOGroupTest, IncomingBytesKeepOnlyTheLastCompleteUnit) {
    // Each case feeds one channel some reads and then checks its fields; 5 is the lastEcho the
    // channel shows before any complete unit arrives in this rig.
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // each delivered by one read
        // The expected number of the last complete unit; for example, the first case's second read
        // completes the unit the first read cut, so this becomes 10.
        uint16_t lastEcho;
        // The expected count of cut-unit bytes kept for the next read; this is only checked while
        // the channel is kept.
        uint32_t partialCount;
        // False when the bytes end in a bad unit: the socket is dropped and one reconnect is due 2
        // s later.
        bool kept;
    };
    const Case cases[] = {
        {"a cut unit completed", {unit(9) + "AB", std::string("\x0a\x00", 2)}, 10, 0, true},
        {"several units, a bad one before", {unit(9) + "XY.." + unit(11)}, 11, 0, true},
        {"a cut unit waits", {unit(9) + "A"}, 9, 1, true},
        {"a bad last unit", {unit(9) + "XY.."}, 5, 0, false},
        {"nothing yet", {}, 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FfoGroupRig rig(kAB);
        const auto server = rig.addServer(kFirstIps);
        LoopbackSocketPair pair;
        rig.connect("a", "10.0.0.1", pair);
        for (const std::string& bytes : c.reads) {
            pair.send(bytes);
            rig.data("a", "10.0.0.1", pair);
        }
        // With no reads, a readiness event still reaches the group, so "nothing yet" checks that
        // an empty read leaves the channel as it was.
        if (c.reads.empty()) {
            rig.data("a", "10.0.0.1", pair);
        }
        EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.lastEcho; }), c.lastEcho);
        EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.socket != nullptr; }), c.kept);
        if (c.kept) {
            EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.partialCount; }),
                      c.partialCount);
            // A kept channel has no reconnect scheduled.
            EXPECT_THAT(rig.dueFromNow(), IsEmpty());
        } else {
            EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.reconnectDelay; }), 2u);
            EXPECT_THAT(rig.dueFromNow(), ElementsAre(2 * kSecondUs));
        }
    }
}

// A close or a failed read drops only its channel; the other stays open.
TEST(CFFOGroupTest, AClosedChannelIsDroppedAlone) {
    // The loop runs once for an orderly close and once for a reset; both must drop only channel
    // "a".
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        FfoGroupRig rig(kAB);
        const auto server = rig.addServer(kFirstIps);
        LoopbackSocketPair a;
        LoopbackSocketPair b;
        rig.connectBoth(a, b);
        a.hangUp(reset);
        rig.data("a", "10.0.0.1", a);
        EXPECT_FALSE(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.socket != nullptr; }));
        EXPECT_TRUE(rig.channel("b", [](CFFOGroup::AddrStat& s) { return s.socket != nullptr; }));
        // Only the dropped channel schedules its 2 s reconnect; "b" adds no task.
        EXPECT_THAT(rig.dueFromNow(), ElementsAre(2 * kSecondUs));
    }
}

// A ping round writes the next number to every channel still answering; one more than 4 pings behind
// is dropped without a write, counting across the wrap of the 16-bit numbers.
TEST(CFFOGroupTest, PingsGoOnlyToChannelsThatKeepAnswering) {
    // The group sends before + 1; a channel whose lastEcho is more than 4 behind that number is
    // dropped.
    struct Case {
        uint16_t before;  // the sequence before the round
        uint16_t lastEchoes[3];
        bool written[3];
    };
    // First case: the sequence is 7, "a" is 7 - 2 = 5 behind and is dropped, "b" is 4 behind and
    // is written. Second case: the sequence is 2, and the distances wrap modulo 65536: 65534 is 4
    // behind, 65533 is 5 behind, 1 is 1 behind.
    const Case cases[] = {
        {6, {2, 3, 6}, {false, true, true}},
        {1, {65534, 65533, 1}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        FfoGroupRig rig(kABC, c.before);
        const auto server = rig.addServer(kFirstIps);
        LoopbackSocketPair pairs[3];
        const char* labels[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            rig.connect(labels[i], kFirstIps[i].c_str(), pairs[i]);
            const uint16_t echo = c.lastEchoes[i];
            // The lambda assigns lastEcho so that each channel starts the round already behind by
            // the case's distance.
            rig.channel(labels[i], [echo](CFFOGroup::AddrStat& s) { return s.lastEcho = echo; });
        }
        rig.tick();
        // The cast mirrors the 16-bit wrap, so a before of 65535 would expect 0.
        const uint16_t sequence = static_cast<uint16_t>(c.before + 1);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(labels[i]);
            // A dropped channel must receive nothing at all, not even the ping that triggered its
            // drop.
            EXPECT_EQ(pairs[i].received(), c.written[i] ? unit(sequence) : "");
            EXPECT_EQ(rig.channel(labels[i], [](CFFOGroup::AddrStat& s) { return s.socket != nullptr; }),
                      c.written[i]);
        }
    }
}

// Failures retry the same address: after the server's wait when it gave one, else after a delay
// that doubles from 2 s up to 60 s.
TEST(CFFOGroupTest, FailedConnectsBackOff) {
    FfoGroupRig rig(kAB);
    const auto server = rig.addServer(kFirstIps);
    // A busy answer with a 30 s wait schedules the retry at exactly 30 s and leaves the doubling
    // delay untouched at 0.
    rig.fail("a", "10.0.0.1", QDError::eBusy, 30);
    EXPECT_THAT(rig.dueFromNow(), ElementsAre(30 * kSecondUs));
    EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.reconnectDelay; }), 0u);
    std::vector<int64_t> delays;
    // Eight plain failures double the delay from 2 s: 2, 4, 8, 16, 32, and then 64 is capped to
    // 60, three times over.
    for (int i = 0; i < 8; ++i) {
        rig.fail("a", "10.0.0.1", QDError::eIOError);
        delays.push_back(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.reconnectDelay; }));
    }
    EXPECT_THAT(delays, ElementsAre(2, 4, 8, 16, 32, 60, 60, 60));
    // A server's wait replaces the delay for that one retry without resetting the doubled value.
    rig.fail("a", "10.0.0.1", QDError::eBusy, 5);
    EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.reconnectDelay; }), 60u);
    // Results for another address or label are dropped.
    rig.fail("a", "10.9.9.9", QDError::eIOError);
    rig.fail("z", "10.0.0.1", QDError::eIOError);
    // 1 busy retry + 8 failures + 1 busy retry = 10 tasks; the two foreign results add none.
    EXPECT_EQ(rig.dueFromNow().size(), 10u);
}

// A refusal gives the server up (onRevoked(false)) and the next enabled one takes over; another
// server instance behind a channel (cookie) gives it up with onRevoked(true).
TEST(CFFOGroupTest, RefusalsAndForeignCookiesGiveTheServerUp) {
    // Both refusal codes are expected to give the server up in the same way.
    for (const QDResultCode refusal : {QDError::eEnd, QDError::eBadProtocol}) {
        SCOPED_TRACE(refusal);
        FfoGroupRig rig(kAB);
        const auto firstOwner = std::make_shared<RecordingServerOwner>();
        const auto secondOwner = std::make_shared<RecordingServerOwner>();
        const auto first = rig.addServer(kFirstIps, firstOwner);
        const auto second = rig.addServer(kSecondIps, secondOwner);
        // A refusal on any one channel gives up the whole server and moves every channel, "a"
        // included, to the next server's addresses.
        rig.fail("b", "10.0.0.2", refusal);
        EXPECT_THAT(firstOwner->take(), ElementsAre("active", "inactive", "revoked 0"));
        EXPECT_EQ(first->getState(), IFFOServer::kUnregistered);
        EXPECT_EQ(second->getState(), IFFOServer::kActive);
        EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return std::string(s.address.c_str()); }),
                  "10.0.1.1");

        LoopbackSocketPair a;
        LoopbackSocketPair b;
        // The last argument carries each channel's cookie; 5 and 6 differ, so the channels reach
        // different instances behind the second server.
        rig.connect("a", "10.0.1.1", a, 5);
        rig.connect("b", "10.0.1.2", b, 6);
        EXPECT_THAT(secondOwner->take(), ElementsAre("active", "inactive", "revoked 1"));
        // Once no server is left, the group leaves the main object's list.
        EXPECT_EQ(rig.main->hasGroup(rig.group.get()), QDStatus::eNo);
    }
}

// Only the first occurrence of a repeated label gets a channel, bound to its address;
// getChannelCount still reports one per label given, here 2.
TEST(CFFOGroupTest, ALabelGivenTwiceMakesOneChannelForItsFirstAddress) {
    FfoGroupRig rig({QDString("a"), QDString("a")});
    const auto server = rig.addServer(kFirstIps);
    EXPECT_EQ(CFFOGroupTestPeer::channelCount(*rig.group), 1u);
    EXPECT_EQ(rig.channel("a", [](CFFOGroup::AddrStat& s) { return std::string(s.address.c_str()); }),
              "10.0.0.1");
    EXPECT_EQ(rig.group->getChannelCount(), 2u);
}

// When every channel has failed, the channels start afresh, measuring stops and the main object's
// listeners hear it once.
TEST(CFFOGroupTest, AllChannelsDownStartsOverAndTellsOnce) {
    FfoGroupRig rig(kAB);
    const auto server = rig.addServer(kFirstIps);
    const auto allDown = std::make_shared<RecordingAllDownListener>();
    // 2000 is success; the second addListener below must fail because the same listener object is
    // registered already.
    ASSERT_EQ(rig.main->addAllDownListener(allDown).getCode(), 2000u);
    const auto measuring = std::make_shared<RecordingPingerListener>();
    ASSERT_EQ(rig.group->addListener(measuring).getCode(), 2000u);
    EXPECT_EQ(rig.group->addListener(measuring).getCode(), 2005u);
    LoopbackSocketPair a;
    LoopbackSocketPair b;
    rig.connectBoth(a, b);
    // One tick with both channels connected starts measuring.
    rig.tick();
    EXPECT_THAT(measuring->take(), ElementsAre("started"));
    EXPECT_EQ(rig.group->getState(), 3u);
    a.hangUp();
    rig.data("a", "10.0.0.1", a);
    // With "b" still open, nothing is all down yet.
    EXPECT_THAT(allDown->take(), IsEmpty());
    b.hangUp();
    rig.data("b", "10.0.0.2", b);
    // The last channel down makes the listeners hear it, and only once.
    EXPECT_THAT(allDown->take(), ElementsAre("all down"));
    EXPECT_TRUE(rig.channel("a", [](CFFOGroup::AddrStat& s) { return s.fresh; }));
    // The clock advances in milliseconds; after 1 s the next tick finds nothing to measure and
    // stops, with a server still active.
    rig.clock->advance(1000);
    rig.tick();
    EXPECT_THAT(measuring->take(), ElementsAre("stopped 1"));
    EXPECT_EQ(rig.group->getState(), 2u);
}

// The faded sample count settles at 1 / (1 - 2^(-i/30)) for a ping every i seconds; the critical value
// follows it.
TEST(CFFOGroupTest, TheSampleCountSettlesByThePingInterval) {
    struct Case {
        uint32_t interval;
        double settled;
    };
    // For 1 s: 2^(-1/30) ≈ 0.97716, so 1 / 0.02284 ≈ 43.78. For 30 s: 1 / (1 - 1/2) = 2.0.
    for (const Case& c : {Case{1, 43.78}, Case{30, 2.0}}) {
        SCOPED_TRACE(c.interval);
        FfoGroupRig rig(kAB);
        const auto server = rig.addServer(kFirstIps);
        ASSERT_EQ(rig.group->setPingInterval(c.interval).getCode(), 2000u);
        LoopbackSocketPair a;
        LoopbackSocketPair b;
        rig.connectBoth(a, b);
        // Each simulated second ticks, echoes back whatever the ping wrote 10 ms later, then lets
        // the rest of the second pass. This runs 600 intervals, long enough for the count to
        // settle.
        for (uint32_t second = 0; second < 600 * c.interval; ++second) {
            rig.tick();
            rig.clock->advance(10);
            a.send(a.received());
            b.send(b.received());
            rig.data("a", "10.0.0.1", a);
            rig.data("b", "10.0.0.2", b);
            rig.clock->advance(990);
        }
        // sampleCount and threshold are read under the group's lock.
        QDMutexLock guard(rig.group->lock());
        EXPECT_NEAR(rig.group->sampleCount(), c.settled, 0.01);
        // The critical value is taken at floor(count - 0.5), capped at 60: 43.78 gives 43, 2.0
        // gives 1.
        const size_t degrees = static_cast<size_t>(std::floor(rig.group->sampleCount() - 0.5));
        EXPECT_EQ(rig.group->threshold(), FFOCriticalValues::at(std::min<size_t>(degrees, 60)));
    }
}

// Out-of-range values behave differently: 0 is rejected and the interval stays 1, while 45 is
// accepted and clamped to 30.
TEST(CFFOGroupTest, ThePingIntervalIsOneToThirtySeconds) {
    FfoGroupRig rig(kAB);
    EXPECT_EQ(rig.group->setPingInterval(0).getCode(), 2005u);
    EXPECT_EQ(rig.group->getPingInterval(), 1u);
    EXPECT_EQ(rig.group->setPingInterval(45).getCode(), 2000u);
    EXPECT_EQ(rig.group->getPingInterval(), 30u);
    EXPECT_EQ(rig.group->notImplemented().getCode(), 2018u);
}

}  // namespace
}  // namespace comm::io::ffo
