/*
 * Drives QDNtlmClient over the library's DES, MD4, MD5 and HMAC-MD5 with a fixed random source.
 * The tests cover the exact NEGOTIATE bytes and the AUTHENTICATE sizes for NTLMv2, NTLMv1 and the
 * NTLM2 session response. They also check how refusals and failures set the result code and
 * *hasOutput.
 */
#include "qdrt/crypto/QDNtlmClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"
#include "qdrt/crypto/QDEncryptorFactory.h"
#include "qdrt/crypto/QDHmacMd5Local.h"
#include "qdrt/crypto/QDMd4Local.h"
#include "qdrt/crypto/QDMd5Local.h"
#include "qdrt/crypto/QDSignerFactory.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {
namespace {

using testing::AuthenticateMessage;
using testing::ChallengeMessage;
using testing::FixedRng;
using testing::hexOf;
using testing::isCheckFailure;

// The expected NEGOTIATE in hex, compared whole with the client's output, so any change to the
// message layer's NEGOTIATE bytes must be mirrored here.
const char* const kNegotiate =
    "4e544c4d53535000"
    "01000000"
    "05868800"
    "0000000020000000"
    "0000000020000000";

class QDNtlmClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QDMd4Local::create(md4).getCode(), 2000u);
        ASSERT_EQ(QDMd5Local::create(md5).getCode(), 2000u);
    }

    QDResult initialize(QDNtlmClient& target) {
        return target.initialize("User", "Password", "Domain", encryptorFactory, md4, md5, signerFactory,
                                 rng);
    }

    std::shared_ptr<IEncryptorFactory> encryptorFactory =
        std::make_shared<QDEncryptorFactory<QDDes56EcbLocalEncryptor>>();
    std::shared_ptr<ISignerFactory> signerFactory =
        std::make_shared<openssl::QDSignerFactory<QDHmacMd5Local>>();
    std::shared_ptr<IHash> md4;
    std::shared_ptr<IHash> md5;
    // Every draw yields eight 0xaa bytes, so the client challenge, and with it the NTLM2 session
    // LM response, is predictable.
    std::shared_ptr<FixedRng> rng = std::make_shared<FixedRng>(std::vector<uint8_t>(8, 0xaa));
    QDNtlmClient client;
};

TEST_F(QDNtlmClientTest, EmptyInputGivesTheNegotiateMessageEveryTime) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        // Prefilled with 100 bytes, so the exact hex match shows that the 32-byte NEGOTIATE
        // replaces the old content and the block shrinks to it.
        QDMemBlock output = testing::repeatedBytes(0x5a, 100);
        bool hasOutput = false;
        QDResult answer = client.nextMessage(QDMemBlock(), output, &hasOutput);
        EXPECT_EQ(answer.getCode(), 1005u);
        EXPECT_TRUE(answer.isTextEmpty());
        EXPECT_TRUE(hasOutput);
        EXPECT_EQ(hexOf(output), kNegotiate);
    }
}

TEST_F(QDNtlmClientTest, ChallengeGivesTheAuthenticateMessage) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    QDMemBlock output;
    bool hasOutput = false;
    ASSERT_EQ(client.nextMessage(QDMemBlock(), output, &hasOutput).getCode(), 1005u);
    hasOutput = false;
    // The default challenge carries no target info. The NTLMv2 NT response is therefore the
    // 16-byte proof plus the 32-byte fixed blob, 48 bytes, and LMv2 is a 16-byte MAC plus the
    // 8-byte client challenge.
    QDResult answer = client.nextMessage(ChallengeMessage{}.block(), output, &hasOutput);
    EXPECT_EQ(answer.getCode(), 2000u);
    EXPECT_TRUE(answer.isTextEmpty());
    EXPECT_TRUE(hasOutput);
    AuthenticateMessage message = AuthenticateMessage::read(output);
    EXPECT_EQ(message.messageType, 3u);
    EXPECT_EQ(message.lmResponse.size(), 24u);
    EXPECT_EQ(message.ntResponse.size(), 48u);
}

TEST_F(QDNtlmClientTest, NtlmV2OffLetsTheChallengeFlagsChoose) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    ASSERT_EQ(client.setUseNtlmV2(false).getCode(), 2000u);
    struct Case {
        const char* name;
        uint32_t challengeFlags;
        uint32_t flags;
        const char* lmResponse;
    };
    // The client's flags are 0x00008601 plus only the challenge's 0x00080000 bit, so 0x00080201
    // gives 0x00088601. With that bit, the LM response is the fixed client challenge followed by
    // 16 zeros; without it, there is no LM response. Both NT responses are 24-byte DESL results.
    const std::vector<Case> cases = {
        {"NTLMv1", 0x00000201, 0x00008601, ""},
        {"NTLM2 session response", 0x00080201, 0x00088601,
         "aaaaaaaaaaaaaaaa00000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeMessage challenge;
        challenge.flags = c.challengeFlags;
        QDMemBlock output;
        bool hasOutput = false;
        ASSERT_EQ(client.nextMessage(challenge.block(), output, &hasOutput).getCode(), 2000u);
        AuthenticateMessage message = AuthenticateMessage::read(output);
        EXPECT_EQ(message.flags, c.flags);
        EXPECT_EQ(hexOf(message.lmResponse), c.lmResponse);
        EXPECT_EQ(message.ntResponse.size(), 24u);
    }
}

TEST_F(QDNtlmClientTest, UninitialisedClientRefusesEverything) {
    QDMemBlock output;
    // Starts true to show that a state refusal leaves it untouched.
    bool hasOutput = true;
    EXPECT_TRUE(isCheckFailure(client.nextMessage(QDMemBlock(), output, &hasOutput), 2035,
                               "_initialized == true", "qdntlmclient.cpp"));
    EXPECT_TRUE(hasOutput);
    EXPECT_TRUE(isCheckFailure(client.setUseNtlmV2(true), 2035, "_initialized == true", "qdntlmclient.cpp"));
    EXPECT_TRUE(
        isCheckFailure(client.setKeepDomainCase(true), 2035, "_initialized == true", "qdntlmclient.cpp"));
}

TEST_F(QDNtlmClientTest, InitializeTwiceIsRefused) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    EXPECT_TRUE(isCheckFailure(initialize(client), 2035, "_initialized == false", "qdntlmclient.cpp"));
}

TEST_F(QDNtlmClientTest, RefusedChallengeLeavesHasOutputAndTheClientUsable) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    std::vector<uint8_t> shortMessage = ChallengeMessage{}.bytes();
    // Cut to 47 bytes, below the challenge header, so parseChallenge refuses it at its size check.
    shortMessage.resize(47);
    QDMemBlock output;
    bool hasOutput = true;
    QDResult answer =
        client.nextMessage(QDMemBlock(shortMessage.data(), shortMessage.size()), output, &hasOutput);
    EXPECT_TRUE(isCheckFailure(answer, 2005, "challengeMessage.getSize() >= sizeof(ChallengeHeader)",
                               "qdntlmproto.cpp"));
    EXPECT_TRUE(hasOutput);
    // The refusal left the client able to accept a full challenge on the next call.
    EXPECT_EQ(client.nextMessage(ChallengeMessage{}.block(), output, &hasOutput).getCode(), 2000u);
}

TEST_F(QDNtlmClientTest, FailureAfterTheChallengeClearsHasOutput) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    // The random source now fails, so makeAuthenticate stops at its first step, after the
    // challenge has already been accepted.
    rng->failWith(QDError::eUnexpected);
    QDMemBlock output;
    bool hasOutput = true;
    QDResult answer = client.nextMessage(ChallengeMessage{}.block(), output, &hasOutput);
    EXPECT_EQ(answer.getCode(), 2020u);
    const std::vector<std::string> lines = testing::resultLines(answer);
    ASSERT_EQ(lines.size(), 2u);
    // The second line is the one the client adds through QD_ERROR_RETURNED when it hands up the
    // message layer's failure.
    EXPECT_EQ(lines[1].rfind("Error returned at , qdntlmclient.cpp:", 0), 0u);
    EXPECT_FALSE(hasOutput);
}

// Refused after the state check but before the input is looked at, so no message is built.
TEST_F(QDNtlmClientTest, NullHasOutputIsRefused) {
    ASSERT_EQ(initialize(client).getCode(), 2000u);
    QDMemBlock output;
    EXPECT_TRUE(isCheckFailure(client.nextMessage(QDMemBlock(), output, nullptr), 2005,
                               "hasOutput != nullptr", "qdntlmclient.cpp"));
}

}  // namespace
}  // namespace kelcrypto
