/*
 * Tests the state serializers and deserializers of both authorizer kinds through their interfaces,
 * and the two validation functions directly. A table of kinds pairs a serializer factory with a
 * deserializer factory, each taking a token address and a scope, so every test runs once per kind.
 * The code-grant reader is configured unlike its writer. The tests cover which scopes are
 * accepted, that a refusal carries no text and leaves the outputs untouched, and that each kind
 * rejects the other's state as the wrong authorizer type.
 */
#include "comm/oauth/state/ParseValidationHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "comm/oauth/state/CodeGrantStateDeserializer.h"
#include "comm/oauth/state/CodeGrantStateSerializer.h"
#include "comm/oauth/state/PasswordStateDeserializer.h"
#include "comm/oauth/state/PasswordStateSerializer.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using ::testing::StartsWith;

constexpr const char* kParsedTokenUri = "https://auth.example/token";
constexpr const char* kGrantUri = "https://auth.example/authorize";
constexpr const char* kScope = "read write";

// The factories take only what both kinds share, the token address and the scope; the code-grant
// lambdas supply the rest themselves.
struct SerializerKind {
    const char* name;
    std::function<IAuthStateSerializerPtr(const QDString& tokenUri, const QDString& scope)> serializer;
    std::function<IAuthStateDeserializerPtr(const QDString& tokenUri, const QDString& scope)> deserializer;
};

const SerializerKind kKinds[] = {
    {"password",
     [](const QDString& tokenUri, const QDString& scope) {
         return std::make_shared<PasswordStateSerializer>(tokenUri, scope);
     },
     [](const QDString& tokenUri, const QDString& scope) {
         return std::make_shared<PasswordStateDeserializer>(tokenUri, scope);
     }},
    {"code grant",
     [](const QDString& tokenUri, const QDString& scope) {
         // The writer's own grant address, redirect address and mode 2; the reader below uses
         // different ones for all three.
         return std::make_shared<CodeGrantStateSerializer>(kGrantUri, tokenUri, "myapp://cb", 2, scope);
     },
     [](const QDString& tokenUri, const QDString& scope) {
         // Other addresses and another mode than the writer's: only the scope is compared.
         return std::make_shared<CodeGrantStateDeserializer>("https://other.example/authorize", tokenUri,
                                                             "urn:ietf:wg:oauth:2.0:oob", 0, scope);
     }},
};

// Each kind of authorizer reads its own state back under its own scope, whatever its addresses.
TEST(StateSerializers, AStateIsReadBackOnlyUnderTheSameScope) {
    // The token bytes are carried through as they are; after reading, only the expiration time 77
    // is checked.
    const uint8_t token[] = {0x0a, 0x01, 't'};
    const struct {
        const char* name;
        const char* readerTokenUri;
        const char* readerScope;
        // The code each reader must give for a state written with kParsedTokenUri and kScope.
        QDResultCode code;
    } cases[] = {
        {"same configuration", kParsedTokenUri, kScope, QDError::eNoError},
        {"another token address", "https://other.example/token", kScope, QDError::eNoError},
        {"a trailing blank", kParsedTokenUri, "read write ", QDError::eNotFound},
        {"another order", kParsedTokenUri, "write read", QDError::eNotFound},
        {"no scope", kParsedTokenUri, "", QDError::eNotFound},
    };
    for (const SerializerKind& kind : kKinds) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + testCase.name);
            // Every case writes its state afresh with the writer's fixed configuration, so only
            // the reader's settings vary.
            QDMemBlock state;
            ASSERT_EQ(kind.serializer(kParsedTokenUri, kScope)
                          ->serialize("refresh-1", AuthAccessInfo(0, 77, token, sizeof(token), QDJsonValue()),
                                      state)
                          .getCode(),
                      QDError::eNoError);

            // Preset so that a refusal can be shown to leave this output unchanged.
            QDString refreshToken = "kept";
            AuthAccessInfo accessInfo;
            const QDResult result =
                kind.deserializer(testCase.readerTokenUri, testCase.readerScope)
                    ->deserialize(state.getData(), state.getSize(), refreshToken, accessInfo);
            EXPECT_EQ(result.getCode(), testCase.code);
            if (testCase.code == QDError::eNoError) {
                EXPECT_STREQ(refreshToken.c_str(), "refresh-1");
                EXPECT_EQ(accessInfo.getExpirationTime(), 77u);
            } else {
                EXPECT_STREQ(refreshToken.c_str(), "kept");
                // The output starts as a default AuthAccessInfo, so an invalid value here shows
                // that nothing was copied in.
                EXPECT_FALSE(accessInfo.isValid());
            }
        }
    }
}

// Calls the free functions directly with scope "read", a prefix of the written "read write". The
// lengths differ, so each call must be refused with eNotFound and empty text.
TEST(ParseValidationHelpers, AnotherScopeIsRefusedWithoutText) {
    QDMemBlock password;
    ASSERT_EQ(PasswordStateSerializer(kParsedTokenUri, kScope)
                  .serialize("refresh-1", AuthAccessInfo(), password)
                  .getCode(),
              QDError::eNoError);
    QDMemBlock codeGrant;
    ASSERT_EQ(CodeGrantStateSerializer(kGrantUri, kParsedTokenUri, "myapp://cb", 0, kScope)
                  .serialize("refresh-1", AuthAccessInfo(), codeGrant)
                  .getCode(),
              QDError::eNoError);
    // The same outputs serve both calls; neither call is expected to write them.
    QDString refreshToken;
    AuthAccessInfo accessInfo;
    const QDResult passwordResult = parseAndValidatePasswordState(
        password.getData(), password.getSize(), kParsedTokenUri, "read", refreshToken, accessInfo);
    EXPECT_EQ(passwordResult.getCode(), QDError::eNotFound);
    EXPECT_TRUE(passwordResult.isTextEmpty());
    const QDResult codeGrantResult =
        parseAndValidateCodeGrantState(codeGrant.getData(), codeGrant.getSize(), kGrantUri, kParsedTokenUri,
                                       "myapp://cb", 0, "read", refreshToken, accessInfo);
    EXPECT_EQ(codeGrantResult.getCode(), QDError::eNotFound);
    EXPECT_TRUE(codeGrantResult.isTextEmpty());
}

// Every ordered pair of different kinds: the reader must fail with eBadFormat and a wrong-type
// message. Both sides use kScope, so the failure comes from the kind alone.
TEST(StateSerializers, EachKindRefusesTheOthersState) {
    for (const SerializerKind& writer : kKinds) {
        for (const SerializerKind& reader : kKinds) {
            // Skips same-kind pairs, which are found by comparing table entry addresses.
            if (&writer == &reader) {
                continue;
            }
            SCOPED_TRACE(std::string(writer.name) + " read as " + reader.name);
            QDMemBlock state;
            ASSERT_EQ(writer.serializer(kParsedTokenUri, kScope)
                          ->serialize("refresh-1", AuthAccessInfo(), state)
                          .getCode(),
                      QDError::eNoError);
            QDString refreshToken;
            AuthAccessInfo accessInfo;
            const QDResult result =
                reader.deserializer(kParsedTokenUri, kScope)
                    ->deserialize(state.getData(), state.getSize(), refreshToken, accessInfo);
            EXPECT_EQ(result.getCode(), QDError::eBadFormat);
            EXPECT_THAT(result.getText(), StartsWith("Incorrect authorizer type"));
        }
    }
}

}  // namespace
}  // namespace comm::http::auth
