/*
 * Tests the NTLM message layer through its public calls and through a test peer that reaches the
 * private hash and blob helpers. Each test gets a fresh proto built on real MD4, MD5, DES-ECB and
 * HMAC-MD5 services and a fixed random source that yields the client challenge. The blob time
 * stamp is pinned to zero, so whole messages can be compared byte for byte. The usual path is
 * parseChallenge on a ChallengeMessage built by the test support, then makeAuthenticate, then
 * AuthenticateMessage::read to split the result into its fields. Cases cover the reference
 * responses, message layout, refusal of malformed challenges, tolerance of out-of-range optional
 * fields, state kept across challenges, and error codes handed up.
 */
#include "qdrt/crypto/QDNtlmProto.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/IEncryptorFactory.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/ISignerFactory.h"
#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"
#include "qdrt/crypto/QDEncryptorFactory.h"
#include "qdrt/crypto/QDHmacMd5Local.h"
#include "qdrt/crypto/QDMd4Local.h"
#include "qdrt/crypto/QDMd5Local.h"
#include "qdrt/crypto/QDSignerFactory.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "qdrt/crypto/testing/QDNtlmProtoTestPeer.h"

namespace kelcrypto {
namespace {

using testing::AuthenticateMessage;
using testing::ChallengeMessage;
using testing::FixedRng;
using testing::hexOf;
using testing::isCheckFailure;
using testing::utf16Le;

// The NegotiateFlags bit that, with NTLMv2 off, makes the proto pick the NTLM2 session response
// over NTLMv1. Tests OR it into the default ChallengeMessage flags, and it then shows up in the
// AUTHENTICATE flags (0x8601 becomes 0x88601).
constexpr uint32_t kExtendedSessionSecurity = 0x00080000;

// The published NTLM examples (MS-NLMP section 4.2): user "User", domain "Domain", password
// "Password", server challenge 0123456789abcdef, client challenge aa x 8, time stamp 0.
const std::vector<uint8_t> kClientChallenge(8, 0xaa);
// MsvAvNbDomainName "Domain", MsvAvNbComputerName "Server", MsvAvEOL.
const char* const kExampleTargetInfo =
    "02000c0044006f006d00610069006e0001000c005300650072007600650072000000"
    "0000";

// Hex text to a byte vector, so decoded test data can be assigned to ChallengeMessage fields.
std::vector<uint8_t> bytesFromHex(const std::string& hex) {
    QDMemBlock block = testing::blockFromHex(hex);
    return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
}

class QDNtlmProtoTest : public ::testing::Test {
protected:
    // Every test starts from these credentials. A test that needs others calls makeProto again,
    // which replaces both proto and rng.
    void SetUp() override { makeProto("User", "Password", "Domain"); }

    // A failed ASSERT here returns from this helper only. The calling test then goes on with
    // whatever proto held, and its own checks fail instead.
    void makeProto(const QDString& user, const QDString& password, const QDString& domain) {
        std::shared_ptr<IHash> md4;
        std::shared_ptr<IHash> md5;
        ASSERT_EQ(QDMd4Local::create(md4).getCode(), 2000u);
        ASSERT_EQ(QDMd5Local::create(md5).getCode(), 2000u);
        // A new FixedRng for each proto, so draws() counts only the draws of the proto just made.
        rng = std::make_shared<FixedRng>(kClientChallenge);
        QDResult created = QDNtlmProto::create(
            user, password, domain, std::make_shared<QDEncryptorFactory<QDDes56EcbLocalEncryptor>>(), md4,
            md5, std::make_shared<openssl::QDSignerFactory<QDHmacMd5Local>>(), rng, proto);
        ASSERT_EQ(created.getCode(), 2000u) << created.getText();
        // Time stamp zero makes the blob's time-stamp field eight zero bytes, as the expected blob
        // in the NTLMv2 test shows.
        QDNtlmProtoTestPeer::setFileTime(*proto, 0);
    }

    // The AUTHENTICATE message answering challenge; fails the test when either step fails.
    AuthenticateMessage authenticate(const ChallengeMessage& challenge) {
        // EXPECT rather than ASSERT, because this helper returns a value. A failed step still
        // yields a message to read, and the test is marked failed.
        QDResult parsed = proto->parseChallenge(challenge.block());
        EXPECT_EQ(parsed.getCode(), 2000u) << parsed.getText();
        QDMemBlock message;
        QDResult made = proto->makeAuthenticate(message);
        EXPECT_EQ(made.getCode(), 2000u) << made.getText();
        // Kept because AuthenticateMessage exposes the fields but not the total size that some
        // tests check.
        lastMessageSize = message.getSize();
        return AuthenticateMessage::read(message);
    }

    std::shared_ptr<FixedRng> rng;
    std::shared_ptr<QDNtlmProto> proto;
    size_t lastMessageSize = 0;
};

// Besides the reference values, every derived hash and the stored password must be secure blocks.
TEST_F(QDNtlmProtoTest, PasswordHashesMatchThePublishedExamplesAndStaySecure) {
    QDMemBlock ntHash;
    ASSERT_EQ(QDNtlmProtoTestPeer::computeNtHash(*proto, ntHash).getCode(), 2000u);
    EXPECT_EQ(hexOf(ntHash), "a4f49c406510bdcab6824ee7c30fd852");
    EXPECT_TRUE(ntHash.isSecure());

    QDMemBlock ntlmV2Hash;
    ASSERT_EQ(QDNtlmProtoTestPeer::computeNtowfV2(*proto, ntlmV2Hash).getCode(), 2000u);
    EXPECT_EQ(hexOf(ntlmV2Hash), "0c868a403bfd7a93a3001ef22ef02e3f");
    EXPECT_TRUE(ntlmV2Hash.isSecure());

    EXPECT_TRUE(QDNtlmProtoTestPeer::password(*proto).isSecure());
}

// NTLMv2 off and the session-security bit clear gives NTLMv1. The LM response is empty, the NT
// response is 24 bytes, and the random source is never drawn, because no client challenge is used.
TEST_F(QDNtlmProtoTest, NtlmV1ResponseMatchesThePublishedExample) {
    ASSERT_EQ(proto->setUseNtlmV2(false).getCode(), 2000u);
    AuthenticateMessage message = authenticate(ChallengeMessage{});
    EXPECT_EQ(message.flags, 0x00008601u);
    EXPECT_TRUE(message.lmResponse.empty());
    EXPECT_EQ(hexOf(message.ntResponse), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
    EXPECT_EQ(rng->draws(), 0u);
}

// With the bit set, exactly one draw is made. The LM response is that client challenge followed by
// 16 zero bytes.
TEST_F(QDNtlmProtoTest, Ntlm2SessionResponseMatchesThePublishedExample) {
    ASSERT_EQ(proto->setUseNtlmV2(false).getCode(), 2000u);
    ChallengeMessage challenge;
    challenge.flags |= kExtendedSessionSecurity;
    AuthenticateMessage message = authenticate(challenge);
    EXPECT_EQ(message.flags, 0x00088601u);
    EXPECT_EQ(hexOf(message.lmResponse), "aaaaaaaaaaaaaaaa00000000000000000000000000000000");
    EXPECT_EQ(hexOf(message.ntResponse), "7537f803ae367128ca458204bde7caf81e97ed2683267232");
    EXPECT_EQ(rng->draws(), 1u);
}

// The NT response is a 16-byte proof followed by the blob. Its size is 16 + 28 fixed blob bytes +
// 4 trailing zero bytes = 48, plus the target info.
TEST_F(QDNtlmProtoTest, NtlmV2ResponsesMatchThePublishedExample) {
    ChallengeMessage challenge;
    challenge.targetName = utf16Le(u"Server");
    challenge.targetInfo = bytesFromHex(kExampleTargetInfo);
    AuthenticateMessage message = authenticate(challenge);
    EXPECT_EQ(message.flags, 0x00008601u);
    EXPECT_EQ(hexOf(message.lmResponse), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    // ASSERT so that the iterator arithmetic below never runs on a response shorter than 16 bytes.
    ASSERT_EQ(message.ntResponse.size(), 48u + challenge.targetInfo.size());
    const std::vector<uint8_t> ntProofStr(message.ntResponse.begin(), message.ntResponse.begin() + 16);
    const std::vector<uint8_t> blob(message.ntResponse.begin() + 16, message.ntResponse.end());
    EXPECT_EQ(hexOf(ntProofStr), "68cd0ab851e51c96aabc927bebef6a1c");
    // Blob order: the 0101 header with six zero bytes, the zero time stamp, the client challenge,
    // four zero bytes, the target info, and a closing four zero bytes.
    EXPECT_EQ(hexOf(blob), std::string("0101000000000000") + "0000000000000000" + "aaaaaaaaaaaaaaaa" +
                               "00000000" + kExampleTargetInfo + "00000000");
}

TEST_F(QDNtlmProtoTest, AuthenticateMessageLaysOutItsFields) {
    ChallengeMessage challenge;
    challenge.flags |= kExtendedSessionSecurity;
    AuthenticateMessage message = authenticate(challenge);
    EXPECT_EQ(message.messageType, 3u);
    EXPECT_EQ(message.flags, 0x00088601u);
    EXPECT_EQ(message.lmResponse.size(), 24u);
    EXPECT_EQ(message.ntResponse.size(), 48u);
    EXPECT_EQ(message.domain, utf16Le(u"Domain"));
    EXPECT_EQ(message.user, utf16Le(u"User"));
    EXPECT_EQ(message.workstationLengths, 0u);
    EXPECT_EQ(message.workstationOffset, 64u);
    EXPECT_EQ(message.sessionKeyLengths, 0u);
    EXPECT_EQ(message.sessionKeyOffset, 64u);
    // Header 64, LM 24, NT 48 (no target info), "Domain" 12 bytes and "User" 8 bytes in UTF-16LE,
    // for 156 in all. The empty workstation and session-key fields point at 64.
    EXPECT_EQ(lastMessageSize, 64u + 24 + 48 + 12 + 8);

    // The fields follow each other in this order, right after the header.
    QDMemBlock raw;
    // Made again to read the raw offset words, which sit in the security buffers at 12, 20, 28 and
    // 36 with their offsets 4 bytes in.
    ASSERT_EQ(proto->makeAuthenticate(raw).getCode(), 2000u);
    const uint8_t* bytes = raw.getData();
    EXPECT_EQ(testing::getLe32(bytes + 16), 64u);
    EXPECT_EQ(testing::getLe32(bytes + 24), 64u + 24);
    EXPECT_EQ(testing::getLe32(bytes + 32), 64u + 24 + 48);
    EXPECT_EQ(testing::getLe32(bytes + 40), 64u + 24 + 48 + 12);
}

// Output starts with 500 bytes of other content and must end up exactly 156 bytes long, so none of
// the old tail is left behind.
TEST_F(QDNtlmProtoTest, AuthenticateReplacesWhatTheOutputHeld) {
    ASSERT_EQ(proto->parseChallenge(ChallengeMessage{}.block()).getCode(), 2000u);
    std::vector<uint8_t> old(500, 0x5a);
    QDMemBlock output(old.data(), old.size());
    ASSERT_EQ(proto->makeAuthenticate(output).getCode(), 2000u);
    EXPECT_EQ(output.getSize(), 64u + 24 + 48 + 12 + 8);
}

TEST_F(QDNtlmProtoTest, UserNameKeepsItsCaseAndNonAsciiTextTravelsAsUtf16) {
    // UTF-8 input with a two-byte and a four-byte sequence. The user name must arrive as UTF-16LE
    // with a surrogate pair and its original case, and the NT hash is taken over the UTF-16LE of
    // the password.
    makeProto("J\xc3\xbcrgen\xf0\x9d\x84\x9e", "P\xc3\xa4ssw\xc3\xb6rd\xf0\x9d\x84\x9e", "Domain");
    AuthenticateMessage message = authenticate(ChallengeMessage{});
    EXPECT_EQ(message.user, utf16Le(u"J\u00fcrgen\U0001D11E"));

    QDMemBlock ntHash;
    ASSERT_EQ(QDNtlmProtoTestPeer::computeNtHash(*proto, ntHash).getCode(), 2000u);
    EXPECT_EQ(hexOf(ntHash), "cf1bd644526ab43d2a3a12c1821bc569");
}

// With an empty domain the message's domain field stays empty, yet the NTLMv2 hash equals the one
// keyed on "Domain": the target name stood in for it.
TEST_F(QDNtlmProtoTest, NtlmV2HashTakesTheTargetNameForAnEmptyDomain) {
    makeProto("User", "Password", "");
    ChallengeMessage challenge;
    challenge.targetName = utf16Le(u"Domain");
    AuthenticateMessage message = authenticate(challenge);
    EXPECT_TRUE(message.domain.empty());

    QDMemBlock hash;
    ASSERT_EQ(QDNtlmProtoTestPeer::computeNtowfV2(*proto, hash).getCode(), 2000u);
    EXPECT_EQ(hexOf(hash), "0c868a403bfd7a93a3001ef22ef02e3f");
}

TEST_F(QDNtlmProtoTest, DomainCaseChoosesBetweenDomainAndTargetName) {
    makeProto("User", "Password", "DOMAIN");
    ChallengeMessage challenge;
    challenge.targetName = utf16Le(u"Domain");
    authenticate(challenge);

    QDMemBlock kept;
    ASSERT_EQ(QDNtlmProtoTestPeer::computeNtowfV2(*proto, kept).getCode(), 2000u);
    EXPECT_EQ(hexOf(kept), "f38efea48ada6afaa95ae44669e5634b");  // "USER" with "DOMAIN"

    // The setting takes effect on the next hash; no new CHALLENGE is needed.
    ASSERT_EQ(proto->setKeepDomainCase(false).getCode(), 2000u);
    QDMemBlock fromTarget;
    ASSERT_EQ(QDNtlmProtoTestPeer::computeNtowfV2(*proto, fromTarget).getCode(), 2000u);
    EXPECT_EQ(hexOf(fromTarget), "0c868a403bfd7a93a3001ef22ef02e3f");  // "USER" with "Domain"
}

// Each case must fail with 2005. isCheckFailure matches the text of the failing check and the
// source file that reports it; the odd-length check comes from the utilities file.
TEST_F(QDNtlmProtoTest, RefusesMalformedChallenges) {
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
        const char* check;
        const char* file;
    };
    ChallengeMessage withName;
    withName.targetName = utf16Le(u"Server");
    ChallengeMessage withInfo;
    withInfo.targetInfo = bytesFromHex(kExampleTargetInfo);
    const std::vector<uint8_t> valid = withName.bytes();
    const std::vector<uint8_t> validInfo = withInfo.bytes();
    // Takes the message by value and returns a patched copy, so valid and validInfo stay intact
    // for the next case.
    auto patched = [](std::vector<uint8_t> message, size_t offset, uint32_t value, size_t width) {
        if (width == 2) {
            testing::putLe16(message, offset, static_cast<uint16_t>(value));
        } else {
            testing::putLe32(message, offset, value);
        }
        return message;
    };
    const char* const kInfoBounds =
        "fieldWithinMessage(pHeader->targetInfoOffset, targetInfoLength, challengeMessage.getSize())";
    // "type 3" is cut to the bare 48-byte header before patching. "Info one byte past the end"
    // raises the target-info length (at 40) by one, so the field starts inside the message but
    // ends one byte beyond it. "Odd name length" gives 11 for the 12-byte "Server".
    const std::vector<Case> cases = {
        {"47 bytes", std::vector<uint8_t>(valid.begin(), valid.begin() + 47),
         "challengeMessage.getSize() >= sizeof(ChallengeHeader)", "qdntlmproto.cpp"},
        {"signature", patched(valid, 0, 0x4d4c544f, 4),
         "::memcmp(kNtlmSignature, pHeader->signature, 8) == 0", "qdntlmproto.cpp"},
        {"type 3", patched(std::vector<uint8_t>(valid.begin(), valid.begin() + 48), 8, 3, 4),
         "pHeader->messageType == 0x00000002", "qdntlmproto.cpp"},
        {"info one byte past the end",
         patched(validInfo, 40, static_cast<uint32_t>(withInfo.targetInfo.size() + 1), 2), kInfoBounds,
         "qdntlmproto.cpp"},
        {"odd name length", patched(valid, 12, 11, 2), "cbInput % 2 == 0", "qdntlmutils.cpp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDMemBlock message(c.message.data(), c.message.size());
        EXPECT_TRUE(isCheckFailure(proto->parseChallenge(message), 2005, c.check, c.file));
    }
}

// Each pass first accepts named, then builds the expected message from reference, which has no
// target name and so keeps "Domain" from named. The patched message must then give the same bytes.
// This works because the random source and time stamp never change.
TEST_F(QDNtlmProtoTest, TargetNameOutsideTheMessageCountsAsOmitted) {
    // An earlier name must survive too: with an empty domain the NTLMv2 hash is keyed on it.
    makeProto("User", "Password", "");
    ChallengeMessage named;
    named.targetName = utf16Le(u"Domain");
    named.targetInfo = bytesFromHex(kExampleTargetInfo);
    ChallengeMessage unnamed;
    unnamed.targetInfo = named.targetInfo;
    const std::vector<uint8_t> reference = unnamed.bytes();
    const size_t end = named.bytes().size();
    const struct {
        const char* name;
        uint32_t offset;
        uint16_t length;
    } cases[] = {
        {"one byte past the end", static_cast<uint32_t>(end - 11), 12},
        {"offset wraps", 0xFFFFFFFE, 12},
        {"length past the end", 56, 0xFFFF},
        {"stock proxy helper", 0xaaaaaaae, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(proto->parseChallenge(named.block()).getCode(), 2000u);
        QDMemBlock expected;
        QDMemBlock referenceBlock(reference.data(), reference.size());
        ASSERT_EQ(proto->parseChallenge(referenceBlock).getCode(), 2000u);
        ASSERT_EQ(proto->makeAuthenticate(expected).getCode(), 2000u);

        std::vector<uint8_t> message = named.bytes();
        // Length and maximum length are both written, and the offset at 16, so only the bounds
        // decide.
        testing::putLe16(message, 12, c.length);
        testing::putLe16(message, 14, c.length);
        testing::putLe32(message, 16, c.offset);
        QDMemBlock block(message.data(), message.size());
        QDResult parsed = proto->parseChallenge(block);
        ASSERT_EQ(parsed.getCode(), 2000u) << parsed.getText();
        QDMemBlock made;
        ASSERT_EQ(proto->makeAuthenticate(made).getCode(), 2000u);
        EXPECT_EQ(hexOf(made), hexOf(expected));
    }
}

TEST_F(QDNtlmProtoTest, TheShortChallengeOfTheStockProxyHelperIsAnswered) {
    // squid's ntlm_fake_auth answering this library's NEGOTIATE: a 49-byte CHALLENGE in the short
    // form (40-byte header, no target-info fields) with the flags asked for echoed, target name
    // "WORKGROUP" (9 bytes) pointing at 0xaaaaaaae; where the target-info fields would be lies its
    // payload, read as fields pointing far beyond the message.
    const QDMemBlock challenge = testing::blockFromHex(
        "4e544c4d535350000200000009000900aeaaaaaa05868800f24e7b9a97e737a50000000000003a00574f524b47524f5550");
    const QDResult parsed = proto->parseChallenge(challenge);
    ASSERT_EQ(parsed.getCode(), 2000u) << parsed.getText();
    QDMemBlock made;
    // A 48-byte NT response means the target info was taken as empty rather than read from the
    // payload bytes.
    ASSERT_EQ(proto->makeAuthenticate(made).getCode(), 2000u);
    // NTLMv2 over empty target info: the 16-byte proof and the 28-byte blob with its 4-byte end.
    EXPECT_EQ(AuthenticateMessage::read(made).ntResponse.size(), 48u);

    // Target info starting beyond the end counts as none; an earlier challenge's is kept.
    ChallengeMessage withInfo;
    withInfo.targetInfo = bytesFromHex(kExampleTargetInfo);
    ASSERT_EQ(proto->parseChallenge(withInfo.block()).getCode(), 2000u);
    std::vector<uint8_t> beyond = withInfo.bytes();
    // The target-info offset at 44 is moved far beyond the end, while the rest of withInfo stays
    // valid.
    testing::putLe32(beyond, 44, 0xFFFFFFF0);
    QDMemBlock beyondBlock(beyond.data(), beyond.size());
    ASSERT_EQ(proto->parseChallenge(beyondBlock).getCode(), 2000u);
    ASSERT_EQ(proto->makeAuthenticate(made).getCode(), 2000u);
    EXPECT_EQ(AuthenticateMessage::read(made).ntResponse.size(), 48u + withInfo.targetInfo.size());
}

// The default challenge has zero-length name and target info. Huge offsets with length zero must
// neither be read nor refused.
TEST_F(QDNtlmProtoTest, AbsentFieldsAreNotReadWhateverTheirOffsets) {
    std::vector<uint8_t> message = ChallengeMessage{}.bytes();
    testing::putLe32(message, 16, 0xFFFFFFFF);
    testing::putLe32(message, 44, 0xFFFFFFFF);
    QDMemBlock block(message.data(), message.size());
    EXPECT_EQ(proto->parseChallenge(block).getCode(), 2000u);
}

// The whole AUTHENTICATE message is compared, so flags, server challenge, target name and target
// info must all survive the refusal.
TEST_F(QDNtlmProtoTest, RefusedChallengeLeavesTheAcceptedOneWhole) {
    ChallengeMessage first;
    first.targetName = utf16Le(u"Server");
    first.targetInfo = bytesFromHex(kExampleTargetInfo);
    ASSERT_EQ(proto->parseChallenge(first.block()).getCode(), 2000u);
    QDMemBlock before;
    ASSERT_EQ(proto->makeAuthenticate(before).getCode(), 2000u);

    // Flags, server challenge and target info would all change, but the odd name length refuses it.
    ChallengeMessage second;
    second.flags |= kExtendedSessionSecurity;
    second.serverChallenge = std::vector<uint8_t>(8, 0x11);
    second.targetName = utf16Le(u"Other");
    second.targetInfo = std::vector<uint8_t>(8, 0x22);
    std::vector<uint8_t> refused = second.bytes();
    // Length 9 is odd and fails the name check, after header fields the refused message would
    // otherwise have changed.
    testing::putLe16(refused, 12, 9);
    QDMemBlock refusedBlock(refused.data(), refused.size());
    ASSERT_EQ(proto->parseChallenge(refusedBlock).getCode(), 2005u);

    QDMemBlock after;
    ASSERT_EQ(proto->makeAuthenticate(after).getCode(), 2000u);
    EXPECT_EQ(hexOf(after), hexOf(before));
}

// The second challenge carries only a new server challenge. The NT response size shows that the
// first challenge's target info is still used.
TEST_F(QDNtlmProtoTest, LaterChallengeKeepsTargetInfoItOmits) {
    ChallengeMessage first;
    first.targetInfo = bytesFromHex(kExampleTargetInfo);
    authenticate(first);
    ChallengeMessage second;
    second.serverChallenge = std::vector<uint8_t>(8, 0x11);
    AuthenticateMessage message = authenticate(second);
    EXPECT_EQ(message.ntResponse.size(), 48u + first.targetInfo.size());
}

// Both makeAuthenticate and the blob builder check for an accepted CHALLENGE and answer 2035, each
// with its own check text.
TEST_F(QDNtlmProtoTest, ResponsesNeedAnAcceptedChallenge) {
    QDMemBlock output;
    EXPECT_TRUE(isCheckFailure(proto->makeAuthenticate(output), 2035, "_challengeMessageProcessed == true",
                               "qdntlmproto.cpp"));
    QDMemBlock blob;
    EXPECT_TRUE(isCheckFailure(QDNtlmProtoTestPeer::makeBlob(*proto, blob), 2035,
                               "_challengeMessageProcessed", "qdntlmproto.cpp"));
}

// 32768 'u' characters become 65536 UTF-16LE bytes, one over the 16-bit length. 65500 bytes of
// target info make an NT response of 48 + 65500 = 65548. Both inputs pass parseChallenge and fail
// only makeAuthenticate with 2022.
TEST_F(QDNtlmProtoTest, FieldsThatOutgrowTheirLengthFailTheMessage) {
    struct Case {
        const char* name;
        std::string user;
        size_t targetInfoSize;
    };
    const std::vector<Case> cases = {
        {"user name of 65,536 bytes", std::string(32768, 'u'), 0},
        {"NT response of 65,548 bytes", "User", 65500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeProto(c.user.c_str(), "Password", "Domain");
        ChallengeMessage challenge;
        challenge.targetInfo = std::vector<uint8_t>(c.targetInfoSize, 0);
        ASSERT_EQ(proto->parseChallenge(challenge.block()).getCode(), 2000u);
        QDMemBlock output;
        EXPECT_EQ(proto->makeAuthenticate(output).getCode(), 2022u);
    }
}

// The failure is injected after the challenge is accepted, so only the client-challenge draw
// inside makeAuthenticate can fail. The caller sees code 2020 with a single trace line from the
// proto's source.
TEST_F(QDNtlmProtoTest, RandomSourceFailureIsHandedUp) {
    ASSERT_EQ(proto->parseChallenge(ChallengeMessage{}.block()).getCode(), 2000u);
    rng->failWith(QDError::eUnexpected);
    QDMemBlock output;
    QDResult made = proto->makeAuthenticate(output);
    EXPECT_EQ(made.getCode(), 2020u);
    const std::vector<std::string> lines = testing::resultLines(made);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error returned at , qdntlmproto.cpp:", 0), 0u);
}

// With every service null, the check reported is the encryptor-factory one, and out stays null.
TEST_F(QDNtlmProtoTest, CreateRefusesMissingServices) {
    std::shared_ptr<QDNtlmProto> out;
    QDResult created =
        QDNtlmProto::create("User", "Password", "Domain", nullptr, nullptr, nullptr, nullptr, nullptr, out);
    EXPECT_TRUE(isCheckFailure(created, 2005, "encryptorFactory != nullptr", "qdntlmproto.cpp"));
    EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace kelcrypto
