/*
 * Checks the persisted-state helpers against byte strings built field by field with the ProtoBytes
 * helpers, so each test pins the exact wire layout as well as the round trip. The fixtures pair
 * the four password fields and the six code-grant fields with constant texts. readPassword and
 * readCodeGrant discard the outputs a test does not look at. The tests cover how redirect modes
 * and schemes are stored, access info that is left out so the state stays readable, tolerant
 * parsing of the response JSON, refusal of damaged or truncated bytes without touching the
 * outputs, the type probes, and the bearer token message.
 */
#include "comm/oauth/state/SerializationProtocolHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "comm/oauth/testing/ProtoBytes.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonSerializer.h"

namespace comm::http::auth {
namespace {

using testing::Bytes;
using testing::bytesField;
using testing::concat;
using ::testing::StartsWith;
using testing::varintField;

constexpr const char* kSerializedTokenUri = "https://auth.example/token";
constexpr const char* kSerializedGrantUri = "https://auth.example/authorize";
constexpr const char* kRedirectUri = "myapp://cb";
constexpr const char* kSerializedScope = "read write";
constexpr const char* kRefreshToken = "refresh-9d1e";

// Copies the block's bytes so they can be compared with values built by ProtoBytes.
Bytes serializedBytesOf(const QDMemBlock& block) {
    return Bytes(block.getData(), block.getData() + block.getSize());
}

// A text that fails to parse is reported as a test failure naming the text, and the empty value is
// returned.
QDJsonValue json(const char* text) {
    QDJsonValue value;
    EXPECT_FALSE(QDJsonParser::parse(text, value)._isQDResultError()) << text;
    return value;
}

// Returns (none) when serialization fails; no expected text equals it.
std::string jsonText(const QDJsonValue& value) {
    QDString text;
    if (QDJsonSerializer::serialize(value, text)._isQDResultError()) {
        return "(none)";
    }
    return text.c_str();
}

// The fields every password state begins with, as the schema numbers them.
Bytes passwordFields(const std::string& refreshToken = kRefreshToken) {
    // Field 1 is the auth type, 1 for password. Fields 3, 5 and 6 carry the token URI, scope and
    // refresh token, in the order the serializer writes them.
    return concat({varintField(1, 1), bytesField(3, std::string(kSerializedTokenUri)),
                   bytesField(5, std::string(kSerializedScope)), bytesField(6, refreshToken)});
}

Bytes codeGrantFields() {
    // Auth type 2 marks a code-grant state. The redirect mode, field 8, is left for each test to
    // append.
    return concat({varintField(1, 2), bytesField(2, std::string(kSerializedGrantUri)),
                   bytesField(3, std::string(kSerializedTokenUri)), bytesField(4, std::string(kRedirectUri)),
                   bytesField(5, std::string(kSerializedScope)), bytesField(6, std::string(kRefreshToken))});
}

// The token URI and scope are read and thrown away.
QDResult readPassword(const Bytes& bytes, QDString& refreshToken, AuthAccessInfo& accessInfo) {
    QDString tokenUri;
    QDString scope;
    return parsePasswordState(bytes.data(), bytes.size(), tokenUri, scope, refreshToken, accessInfo);
}

QDResult readCodeGrant(const Bytes& bytes, uint32_t& redirectMode, AuthAccessInfo& accessInfo) {
    QDString grantUri;
    QDString tokenUri;
    QDString redirectUri;
    QDString scope;
    QDString refreshToken;
    return parseCodeGrantState(bytes.data(), bytes.size(), grantUri, tokenUri, redirectUri, redirectMode,
                               scope, refreshToken, accessInfo);
}

TEST(SerializationProtocolHelpers, PasswordStateWithoutAccessInfoIsExactlyItsFourFields) {
    QDMemBlock out;
    ASSERT_EQ(
        serializePasswordState(kSerializedTokenUri, kSerializedScope, kRefreshToken, AuthAccessInfo(), out)
            .getCode(),
        QDError::eNoError);
    // An invalid AuthAccessInfo adds nothing, so the bytes are exactly the four fields.
    EXPECT_EQ(serializedBytesOf(out), passwordFields());
    EXPECT_TRUE(out.isSecure());

    QDString tokenUri;
    QDString scope;
    QDString refreshToken;
    // Starts valid, so the test can see the parse clear it when the state holds no access info.
    AuthAccessInfo accessInfo(1, 5, reinterpret_cast<const uint8_t*>("x"), 1, QDJsonValue());
    ASSERT_EQ(
        parsePasswordState(out.getData(), out.getSize(), tokenUri, scope, refreshToken, accessInfo).getCode(),
        QDError::eNoError);
    EXPECT_STREQ(tokenUri.c_str(), kSerializedTokenUri);
    EXPECT_STREQ(scope.c_str(), kSerializedScope);
    EXPECT_STREQ(refreshToken.c_str(), kRefreshToken);
    EXPECT_TRUE(refreshToken.isSecure());
    EXPECT_FALSE(accessInfo.isValid());
    EXPECT_EQ(accessInfo.getTokenInfo().getSize(), 0u);
}

TEST(SerializationProtocolHelpers, EmptyTextsAreWrittenAndReadBack) {
    QDMemBlock out;
    ASSERT_EQ(serializePasswordState("", "", "", AuthAccessInfo(), out).getCode(), QDError::eNoError);
    // Empty texts still appear as zero-length fields, because setText marks each field as present.
    EXPECT_EQ(serializedBytesOf(out),
              concat({varintField(1, 1), bytesField(3, ""), bytesField(5, ""), bytesField(6, "")}));
    // Starting from old shows that the empty refresh token really is written over the output.
    QDString refreshToken = "old";
    AuthAccessInfo accessInfo;
    ASSERT_EQ(readPassword(serializedBytesOf(out), refreshToken, accessInfo).getCode(), QDError::eNoError);
    EXPECT_STREQ(refreshToken.c_str(), "");
}

TEST(SerializationProtocolHelpers, RedirectModesArePersistedPlusOne) {
    // Each row gives the public mode, the stored value and the mode read back. 7 is out of range:
    // it is stored as normal (1) and read back as 0.
    const struct {
        uint32_t publicMode;
        uint64_t persisted;
        uint32_t readBack;
    } cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {7, 1, 0}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.publicMode);
        QDMemBlock out;
        ASSERT_EQ(serializeCodeGrantState(kSerializedGrantUri, kSerializedTokenUri, kRedirectUri,
                                          testCase.publicMode, kSerializedScope, kRefreshToken,
                                          AuthAccessInfo(), out)
                      .getCode(),
                  QDError::eNoError);
        // The mode field follows the six shared fields.
        EXPECT_EQ(serializedBytesOf(out), concat({codeGrantFields(), varintField(8, testCase.persisted)}));

        // Starting at 99 shows that the parse really writes the mode.
        uint32_t mode = 99;
        AuthAccessInfo accessInfo;
        ASSERT_EQ(readCodeGrant(serializedBytesOf(out), mode, accessInfo).getCode(), QDError::eNoError);
        EXPECT_EQ(mode, testCase.readBack);
    }
}

TEST(SerializationProtocolHelpers, StoredRedirectModesReadAsTheirPublicValue) {
    // The absent row has no field 8 and still reads as mode 0.
    const struct {
        const char* name;
        Bytes bytes;
        uint32_t mode;
    } cases[] = {
        {"absent", codeGrantFields(), 0},
        {"normal", concat({codeGrantFields(), varintField(8, 1)}), 0},
        {"out of band", concat({codeGrantFields(), varintField(8, 2)}), 1},
        {"out of band, automatic", concat({codeGrantFields(), varintField(8, 3)}), 2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        uint32_t mode = 99;
        AuthAccessInfo accessInfo;
        ASSERT_EQ(readCodeGrant(testCase.bytes, mode, accessInfo).getCode(), QDError::eNoError);
        EXPECT_EQ(mode, testCase.mode);
    }
}

TEST(SerializationProtocolHelpers, AccessInfoRoundTripsWithItsSchemeMapped) {
    // Schemes are stored the same way, one above the public value. 7 falls back to bearer, is
    // stored as 1 and reads back as 0.
    const struct {
        uint32_t scheme;
        uint64_t persisted;
        uint32_t readBack;
    } cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {7, 1, 0}};
    const Bytes token = {0x0a, 0x03, 'a', 'b', 'c'};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.scheme);
        // The expiration time goes out and comes back unchanged as a 64-bit value.
        const AuthAccessInfo written(testCase.scheme, 1700000000123ULL, token.data(), token.size(),
                                     json(R"({"scope":"read"})"));
        QDMemBlock out;
        ASSERT_EQ(serializePasswordState(kSerializedTokenUri, kSerializedScope, kRefreshToken, written, out)
                      .getCode(),
                  QDError::eNoError);
        // Access info is nested as field 7, with the scheme, expiration, token bytes and response
        // JSON as its fields 1 to 4.
        const Bytes accessInfoField =
            bytesField(7, concat({varintField(1, testCase.persisted), varintField(2, 1700000000123ULL),
                                  bytesField(3, token), bytesField(4, std::string(R"({"scope":"read"})"))}));
        EXPECT_EQ(serializedBytesOf(out), concat({passwordFields(), accessInfoField}));

        QDString refreshToken;
        AuthAccessInfo read;
        ASSERT_EQ(readPassword(serializedBytesOf(out), refreshToken, read).getCode(), QDError::eNoError);
        EXPECT_TRUE(read.isValid());
        EXPECT_EQ(read.getScheme(), testCase.readBack);
        EXPECT_EQ(read.getExpirationTime(), 1700000000123ULL);
        EXPECT_EQ(serializedBytesOf(read.getTokenInfo()), token);
        // The token bytes come back in a secure block.
        EXPECT_TRUE(read.getTokenInfo().isSecure());
        EXPECT_EQ(jsonText(read.getAuthResponse()), R"({"scope":"read"})");
    }
}

// Access information that cannot be written whole is left out, so the refresh token stays readable.
TEST(SerializationProtocolHelpers, AccessInfoIsLeftOutWhenInvalidOrWithoutTokenBytes) {
    const Bytes token = {0x0a, 0x01, 't'};
    // An expiration time of 0 makes the info not valid. The second case has an expiration time but
    // no token bytes, which would leave the nested required field unset.
    const struct {
        const char* name;
        AuthAccessInfo accessInfo;
    } cases[] = {
        {"no expiration time", AuthAccessInfo(0, 0, token.data(), token.size(), json("{}"))},
        {"no token bytes", AuthAccessInfo(0, 1700000000000ULL, nullptr, 0, json("{}"))},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QDMemBlock out;
        ASSERT_EQ(serializePasswordState(kSerializedTokenUri, kSerializedScope, kRefreshToken,
                                         testCase.accessInfo, out)
                      .getCode(),
                  QDError::eNoError);
        EXPECT_EQ(serializedBytesOf(out), passwordFields());
    }
}

TEST(SerializationProtocolHelpers, ANullResponseIsWrittenAsJsonAndTextThatIsNotJsonReadsAsNull) {
    const Bytes token = {0x0a, 0x01, 't'};
    QDMemBlock out;
    // A default QDJsonValue is null and is written as the text null.
    ASSERT_EQ(serializePasswordState(kSerializedTokenUri, kSerializedScope, kRefreshToken,
                                     AuthAccessInfo(0, 42, token.data(), token.size(), QDJsonValue()), out)
                  .getCode(),
              QDError::eNoError);
    EXPECT_EQ(serializedBytesOf(out),
              concat({passwordFields(),
                      bytesField(7, concat({varintField(1, 1), varintField(2, 42), bytesField(3, token),
                                            bytesField(4, std::string("null"))}))}));

    // Hand-built bytes whose response field is not JSON.
    const Bytes notJson = concat(
        {passwordFields(), bytesField(7, concat({varintField(1, 1), varintField(2, 42), bytesField(3, token),
                                                 bytesField(4, std::string("{not json"))}))});
    QDString refreshToken;
    AuthAccessInfo read;
    ASSERT_EQ(readPassword(notJson, refreshToken, read).getCode(), QDError::eNoError);
    // The state still reads and the access info stays valid; only the response becomes null.
    EXPECT_TRUE(read.isValid());
    EXPECT_TRUE(read.getAuthResponse().isNull());
}

TEST(SerializationProtocolHelpers, UnreadableStatesFailAndLeaveTheOutputsAlone) {
    const Bytes token = {0x0a, 0x01, 't'};
    const Bytes full = passwordFields();
    // Every case must fail with eBadFormat and the given text. The empty input and the cut inside
    // the refresh token lack required fields. Access info without token bytes leaves the nested
    // message incomplete, and that fails the whole state. Auth type 3 is not a known type and
    // fails as unreadable, not as the wrong type.
    const struct {
        const char* name;
        Bytes bytes;
        const char* text;
    } cases[] = {
        {"nothing", {}, "Failed to parse serialized authorizer"},
        {"not a message", {0xff, 0xff, 0xff, 0xff}, "Failed to parse serialized authorizer"},
        {"cut inside the refresh token", Bytes(full.begin(), full.end() - 3),
         "Failed to parse serialized authorizer"},
        {"no refresh token", concat({varintField(1, 1), bytesField(3, ""), bytesField(5, "")}),
         "Failed to parse serialized authorizer"},
        {"access info without token bytes",
         concat({full, bytesField(7, concat({varintField(1, 1), varintField(2, 42)}))}),
         "Failed to parse serialized authorizer"},
        {"a code-grant state", concat({codeGrantFields(), varintField(8, 1)}), "Incorrect authorizer type"},
        {"an unknown authorizer type",
         concat({varintField(1, 3), bytesField(3, ""), bytesField(5, ""), bytesField(6, "")}),
         "Failed to parse serialized authorizer"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The outputs start with marker values that a failed parse must leave alone: kept, and an
        // expiration time of 42.
        QDString refreshToken = "kept";
        AuthAccessInfo accessInfo(0, 42, token.data(), token.size(), QDJsonValue());
        const QDResult result = readPassword(testCase.bytes, refreshToken, accessInfo);
        EXPECT_EQ(result.getCode(), QDError::eBadFormat);
        EXPECT_THAT(result.getText(), StartsWith(testCase.text));
        EXPECT_STREQ(refreshToken.c_str(), "kept");
        EXPECT_EQ(accessInfo.getExpirationTime(), 42u);
    }
}

TEST(SerializationProtocolHelpers, CutsOfAStateAreRefusedUnlessEveryRequiredFieldIsWhole) {
    const Bytes token = {0x0a, 0x01, 't'};
    QDMemBlock out;
    // With access info present, the state has fields 7 and 8 after the six shared ones.
    ASSERT_EQ(serializeCodeGrantState(kSerializedGrantUri, kSerializedTokenUri, kRedirectUri, 1,
                                      kSerializedScope, kRefreshToken,
                                      AuthAccessInfo(1, 42, token.data(), token.size(), json("{}")), out)
                  .getCode(),
              QDError::eNoError);
    const Bytes whole = serializedBytesOf(out);
    // Cuts that end on a field boundary after every required field still form a complete state.
    size_t accepted = 0;
    // Every strict prefix is tried; the whole message itself is never counted.
    for (size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        uint32_t mode = 0;
        AuthAccessInfo accessInfo;
        const QDResult result = readCodeGrant(cut, mode, accessInfo);
        if (!result._isQDResultError()) {
            ++accepted;
            continue;
        }
        // Every refused cut must report eBadFormat and no other code.
        EXPECT_EQ(result.getCode(), QDError::eBadFormat) << size;
    }
    // Only the cut before field 7 (access information) and the one before field 8 stay complete.
    EXPECT_EQ(accepted, 2u);
}

TEST(SerializationProtocolHelpers, ATypeProbeTellsTheTwoKindsApart) {
    const Bytes password = passwordFields();
    const Bytes codeGrant = codeGrantFields();
    // A single byte that does not form a state.
    const Bytes damaged = {0x08};
    EXPECT_TRUE(isPasswordState(password.data(), password.size()));
    EXPECT_FALSE(isCodeGrantState(password.data(), password.size()));
    EXPECT_TRUE(isCodeGrantState(codeGrant.data(), codeGrant.size()));
    EXPECT_FALSE(isPasswordState(codeGrant.data(), codeGrant.size()));
    EXPECT_FALSE(isPasswordState(damaged.data(), damaged.size()));
    // An empty input is refused because it holds none of the required fields.
    EXPECT_FALSE(isCodeGrantState(nullptr, 0));
    // A size beyond what the runtime reads is refused before any byte is looked at.
    EXPECT_FALSE(isPasswordState(password.data(), size_t{INT_MAX} + 1));
}

TEST(SerializationProtocolHelpers, BearerTokenInfoRoundTripsAndRefusesOtherBytes) {
    QDMemBlock out;
    // The bearer message holds the access token as field 1 and nothing else.
    ASSERT_EQ(serializeBearerTokenInfo("access-5f2a", out).getCode(), QDError::eNoError);
    EXPECT_EQ(serializedBytesOf(out), bytesField(1, std::string("access-5f2a")));
    EXPECT_TRUE(out.isSecure());

    QDString accessToken;
    ASSERT_EQ(parseBearerTokenInfo(out, accessToken).getCode(), QDError::eNoError);
    EXPECT_STREQ(accessToken.c_str(), "access-5f2a");
    EXPECT_TRUE(accessToken.isSecure());

    // Three byte strings, the first one empty, that do not form a token message. Each must be
    // refused and leave kept in place.
    const Bytes cases[] = {{}, {0x0a, 0x05, 'a'}, {0xff}};
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        QDString kept = "kept";
        const QDResult result = parseBearerTokenInfo(QDMemBlock(bytes.data(), bytes.size()), kept);
        EXPECT_EQ(result.getCode(), QDError::eBadFormat);
        EXPECT_THAT(result.getText(), StartsWith("Failed to parse serialized token"));
        EXPECT_STREQ(kept.c_str(), "kept");
    }
}

}  // namespace
}  // namespace comm::http::auth
