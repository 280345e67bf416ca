/*
 * Tests the server through the module's makers, starting a fresh module for each test. The tests
 * cover states as servers are enabled, disabled and released, a group's lifetime following its
 * servers, refused creations, cookie adoption read through captured debug logs, and revocation.
 * RecordingServerOwner records the owner callbacks, and take() returns them as text such as
 * "active" or "revoked 1".
 */
#include "comm/io/ffo/CFFOServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/FFOModule.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"

namespace comm::io::ffo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::RecordingServerOwner;

const TStringList kIsps = {QDString("isp1"), QDString("isp2")};
const TStringList kServerIps = {QDString("10.0.0.1"), QDString("10.0.1.1")};

class CFFOServerTest : public ::testing::Test {
protected:
    // The module must start with 2000, and TearDown stops it, so each test begins with no groups.
    void SetUp() override { ASSERT_EQ(initialize().getCode(), 2000u); }
    void TearDown() override { shutdown(); }

    // No host names and port 443. The two default IPs match the two ISPs, so the parameter check
    // passes.
    IFFOServerPtr make(bool enabled, const std::shared_ptr<RecordingServerOwner>& owner,
                       const TStringList& ips = kServerIps) {
        IFFOServerPtr server;
        EXPECT_EQ(createServer(kIsps, ips, {}, {443}, enabled, owner, server).getCode(), 2000u);
        return server;
    }
};

// The group activates one enabled server at a time, in registration order, and moves on when the
// active one is disabled or goes.
TEST_F(CFFOServerTest, StatesFollowEnablingAndActivation) {
    IFFOPingerPtr pinger;
    // Answers 2008 while no server has made a group for these ISPs.
    EXPECT_EQ(findPinger(kIsps, pinger).getCode(), 2008u);
    const auto firstOwner = std::make_shared<RecordingServerOwner>();
    const auto secondOwner = std::make_shared<RecordingServerOwner>();
    const IFFOServerPtr first = make(false, firstOwner);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(findPinger(kIsps, pinger).getCode(), 2000u);  // the server made its group
    EXPECT_EQ(first->getState(), IFFOServer::kDisabled);
    // The pinger's state moves from 1 to 2 once a server of the group becomes active.
    EXPECT_EQ(pinger->getState(), 1u);

    ASSERT_EQ(first->setEnabled(true).getCode(), 2000u);
    EXPECT_EQ(first->getState(), IFFOServer::kActive);
    EXPECT_EQ(pinger->getState(), 2u);
    const IFFOServerPtr second = make(true, secondOwner);
    // Second is enabled, but first already holds activation, so second waits in standby.
    EXPECT_EQ(second->getState(), IFFOServer::kStandby);

    ASSERT_EQ(first->setEnabled(false).getCode(), 2000u);
    EXPECT_EQ(first->getState(), IFFOServer::kDisabled);
    EXPECT_EQ(second->getState(), IFFOServer::kActive);
    // Disabling the active server tells its owner "inactive" and activates the enabled server next
    // in line.
    EXPECT_THAT(firstOwner->take(), ElementsAre("active", "inactive"));
    EXPECT_THAT(secondOwner->take(), ElementsAre("active"));

    // The enabled server left standing takes over when the active one goes.
    ASSERT_EQ(first->setEnabled(true).getCode(), 2000u);
    // Re-enabling does not take activation back from second, although first was registered
    // earlier.
    EXPECT_EQ(first->getState(), IFFOServer::kStandby);
    IFFOServerPtr leaving = second;
    // releaseObject empties the caller's pointer, and the server's destructor removes it from the
    // group.
    ASSERT_EQ(releaseObject(leaving).getCode(), 2000u);
    EXPECT_EQ(leaving, nullptr);
}

TEST_F(CFFOServerTest, TheActiveServerGoingActivatesTheNext) {
    const auto firstOwner = std::make_shared<RecordingServerOwner>();
    const auto secondOwner = std::make_shared<RecordingServerOwner>();
    IFFOServerPtr first = make(true, firstOwner);
    const IFFOServerPtr second = make(true, secondOwner);
    // Dropping the last reference runs the destructor, which takes first out of the group, so
    // second is activated.
    first.reset();
    EXPECT_THAT(firstOwner->take(), ElementsAre("active", "inactive"));
    EXPECT_THAT(secondOwner->take(), ElementsAre("active"));
    EXPECT_EQ(second->getState(), IFFOServer::kActive);
}

// The last server going takes its group with it.
TEST_F(CFFOServerTest, TheGroupEndsWithItsLastServer) {
    IFFOServerPtr server = make(true, std::make_shared<RecordingServerOwner>());
    IFFOPingerPtr pinger;
    ASSERT_EQ(findPinger(kIsps, pinger).getCode(), 2000u);
    server.reset();
    // The group ended with its server, so it can no longer be found.
    EXPECT_EQ(findPinger(kIsps, pinger).getCode(), 2008u);
    // The pinger still held from before answers 2020 once its group has ended.
    EXPECT_EQ(pinger->restart().getCode(), 2020u);
}

TEST_F(CFFOServerTest, CreationRefusesWhatTheGroupCouldNotUse) {
    IFFOServerPtr server;
    // A null callback is refused with 2002 before the list sizes are looked at.
    EXPECT_EQ(createServer(kIsps, kServerIps, {}, {443}, true, nullptr, server).getCode(), 2002u);
    // One IP for two ISPs fails the parameter check with 2005, and the check's text names the
    // failed condition.
    const QDResult shortList = createServer(kIsps, {QDString("10.0.0.1")}, {}, {443}, true,
                                            std::make_shared<RecordingServerOwner>(), server);
    EXPECT_EQ(shortList.getCode(), 2005u);
    EXPECT_THAT(shortList.getText(), HasSubstr("Parameter check \"ips.size() >= isps.size()\" failed"));
    EXPECT_EQ(server, nullptr);
    IFFOPingerPtr pinger;
    // The refused creations left no group behind, because the check runs before getGroup.
    EXPECT_EQ(findPinger(kIsps, pinger).getCode(), 2008u);
}

TEST_F(CFFOServerTest, TheFirstCookieIsAdoptedForGood) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // Built directly and never registered. checkCookie needs no group here.
    CFFOServer server(true, std::make_shared<RecordingServerOwner>());
    server.setIsps(kIsps);
    server.setAddresses(kServerIps, {});
    // The first cookie is adopted and logged once. Repeating it logs nothing.
    EXPECT_TRUE(server.checkCookie(7));
    EXPECT_TRUE(server.checkCookie(7));
    // Each mismatch is refused and logged again, which is why the log expects the differing
    // message twice.
    EXPECT_FALSE(server.checkCookie(9));
    EXPECT_FALSE(server.checkCookie(9));
    // The refused 9 did not replace the adopted 7.
    EXPECT_TRUE(server.checkCookie(7));
    EXPECT_THAT(
        log.messagesAt(QDLogLevel::eDebug),
        ElementsAre("Setting cookie for active server: cookie=7, ips=10.0.0.1,10.0.1.1, isps=isp1,isp2",
                    "Cookie for active server differs: old=7, new=9, ips=10.0.0.1,10.0.1.1, isps=isp1,isp2",
                    "Cookie for active server differs: old=7, new=9, ips=10.0.0.1,10.0.1.1, isps=isp1,isp2"));
    log.detach();
}

// A revoked server is out of its group for good: enabling it reaches nobody.
TEST_F(CFFOServerTest, ARevokedServerStaysUnregistered) {
    const auto firstOwner = std::make_shared<RecordingServerOwner>();
    const auto secondOwner = std::make_shared<RecordingServerOwner>();
    const IFFOServerPtr first = make(false, firstOwner);
    const IFFOServerPtr second = make(true, secondOwner);
    // As the group gives a server up: out of its list first, then told.
    IFFOPingerPtr pinger;
    ASSERT_EQ(findPinger(kIsps, pinger).getCode(), 2000u);
    // The casts reach the internal removeServer and revoked, which the public interfaces do not
    // offer.
    const auto server = std::static_pointer_cast<CFFOServer>(first);
    ASSERT_EQ(std::static_pointer_cast<CFFOGroup>(pinger)->removeServer(server.get()).getCode(), 2000u);
    server->revoked(true);
    // revoked(true) reaches the owner as "revoked 1".
    EXPECT_THAT(firstOwner->take(), ElementsAre("revoked 1"));
    EXPECT_EQ(first->getState(), IFFOServer::kUnregistered);
    // Second is disabled first, so a registered first would become active when enabled. Staying
    // unregistered with no owner events shows it is not.
    ASSERT_EQ(second->setEnabled(false).getCode(), 2000u);
    ASSERT_EQ(first->setEnabled(true).getCode(), 2000u);
    EXPECT_EQ(first->getState(), IFFOServer::kUnregistered);
    EXPECT_THAT(firstOwner->take(), IsEmpty());
}

}  // namespace
}  // namespace comm::io::ffo
