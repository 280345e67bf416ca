/*
 * Checks that factory-made clients draw a new client challenge for each AUTHENTICATE and stamp the
 * NTLMv2 blob with the current time. Also checks that a stopped library manager is refused with
 * out left null.
 */
#include "qdrt/crypto/QDNtlmClientFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qdrt/crypto/QDNtlmClient.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/time/QDTime.h"

namespace kelcrypto {
namespace openssl {
namespace {

using kelcrypto::testing::AuthenticateMessage;
using kelcrypto::testing::ChallengeMessage;

// The test turns seconds since 1970 into the blob's time unit by multiplying by 10,000,000 and
// adding this value.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;

// The blob's time stamp and client challenge, from an NTLMv2 response.
struct BlobFacts {
    uint64_t fileTime = 0;
    std::vector<uint8_t> clientChallenge;
};

// The NT response is a 16-byte proof followed by the blob, so it has at least 48 bytes. The blob's
// time stamp sits at blob bytes 8-15 and its client challenge at 16-23; the time stamp is read
// here little-endian, byte by byte.
BlobFacts blobFacts(const AuthenticateMessage& message) {
    BlobFacts facts;
    if (message.ntResponse.size() < 48) {
        ADD_FAILURE() << "NT response of " << message.ntResponse.size() << " bytes";
        return facts;
    }
    const uint8_t* blob = message.ntResponse.data() + 16;
    for (size_t i = 0; i < 8; ++i) {
        facts.fileTime |= static_cast<uint64_t>(blob[8 + i]) << (8 * i);
    }
    facts.clientChallenge.assign(blob + 16, blob + 24);
    return facts;
}

TEST(QDNtlmClientFactory, MakesAClientThatAnswersWithFreshChallengesAndTheCurrentTime) {
    std::shared_ptr<QDNtlmClient> client;
    ASSERT_EQ(QDNtlmClientFactory::create("User", "Password", "Domain", client).getCode(), 2000u);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->setUseNtlmV2(true).getCode(), 2000u);

    QDMemBlock output;
    bool hasOutput = false;
    ASSERT_EQ(client->nextMessage(QDMemBlock(), output, &hasOutput).getCode(), 1005u);
    ChallengeMessage challenge;
    // Four bytes of target info lengthen the blob, and so the NT response, to 48 + 4 = 52 bytes.
    challenge.targetInfo = std::vector<uint8_t>(4, 0);

    const uint64_t before = QDTime::getTimeSeconds();
    std::vector<BlobFacts> facts;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(client->nextMessage(challenge.block(), output, &hasOutput).getCode(), 2000u);
        AuthenticateMessage message = AuthenticateMessage::read(output);
        EXPECT_EQ(message.ntResponse.size(), 48u + 4);
        // LMv2 ends with the same client challenge as the blob carries.
        ASSERT_EQ(message.lmResponse.size(), 24u);
        facts.push_back(blobFacts(message));
        EXPECT_EQ(std::vector<uint8_t>(message.lmResponse.begin() + 16, message.lmResponse.end()),
                  facts.back().clientChallenge);
    }
    const uint64_t after = QDTime::getTimeSeconds();

    // Two rounds against the same challenge must still give different client challenges, since
    // makeAuthenticate draws a new one each time.
    EXPECT_NE(facts[0].clientChallenge, facts[1].clientChallenge);
    for (const BlobFacts& fact : facts) {
        // Each time stamp must fall between the whole seconds read before and after both rounds,
        // converted to the blob's unit.
        EXPECT_GE(fact.fileTime, before * 10000000 + kFileTimeOf1970);
        EXPECT_LE(fact.fileTime, after * 10000000 + kFileTimeOf1970);
    }
}

TEST(QDNtlmClientFactory, RefusesWithoutAStartedLibraryManager) {
    LibraryMgrTestPeer::ScopedStoppedManager stopped;
    std::shared_ptr<QDNtlmClient> client;
    QDResult created = QDNtlmClientFactory::create("User", "Password", "Domain", client);
    EXPECT_EQ(created.getCode(), 2021u);
    // The text starts with the factory's QD_ERROR_RETURNED line, with the file name in lower case.
    EXPECT_EQ(std::string(created.getText()).rfind("Error returned at , qdntlmclientfactory.cpp:", 0), 0u);
    EXPECT_EQ(client, nullptr);
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
