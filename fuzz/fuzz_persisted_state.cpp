// Arbitrary bytes as a persisted authorisation state, framed and bare: the frame reader, the type
// probe, both state readers, the bearer token reader and the context parser (strict and lenient)
// must accept or refuse them without reading outside the input, aborting or printing; a state one
// reader accepts must write back to bytes that read the same, and a lenient parse never fails.
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "comm/oauth/state/PasswordStateDeserializer.h"
#include "comm/oauth/state/PersistedContextParser.h"
#include "comm/oauth/state/PersistedTokenAgentParser.h"
#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "fuzz/FuzzCheck.h"
#include "qdrt/memory/QDMemBlock.h"

using namespace comm::http::auth;
using fuzz::check;

namespace {

void readState(const QDMemBlock& input) {
    const uint8_t* data = input.getData();
    const size_t size = input.getSize();
    QDString grantUri;
    QDString tokenUri;
    QDString redirectUri;
    QDString scope;
    QDString refreshToken;
    uint32_t redirectMode = 0;
    AuthAccessInfo accessInfo;
    const bool password =
        !parsePasswordState(data, size, tokenUri, scope, refreshToken, accessInfo)._isQDResultError();
    check(password == isPasswordState(data, size), "password probe and reader disagree");
    if (password) {
        QDMemBlock written;
        check(!serializePasswordState(tokenUri, scope, refreshToken, accessInfo, written)._isQDResultError(),
              "an accepted password state does not write back");
        QDString again;
        AuthAccessInfo againInfo;
        check(!parsePasswordState(written.getData(), written.getSize(), tokenUri, scope, again, againInfo)
                   ._isQDResultError(),
              "a written password state does not read");
        check(again == refreshToken, "the refresh token changed");
    }
    const bool codeGrant = !parseCodeGrantState(data, size, grantUri, tokenUri, redirectUri, redirectMode,
                                                scope, refreshToken, accessInfo)
                                ._isQDResultError();
    check(codeGrant == isCodeGrantState(data, size), "code-grant probe and reader disagree");
    check(!(password && codeGrant), "a state of both kinds");
    QDString accessToken;
    (void)parseBearerTokenInfo(input, accessToken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy, so that a read past the end is caught.
    const QDMemBlock input(data, size);
    readState(input);
    NullPersistCryptoAgent crypto;
    QDMemBlock state;
    if (!AuthStateFrame::read(input.getData(), input.getSize(), crypto, state)._isQDResultError()) {
        readState(QDMemBlock(state.getData(), state.getSize()));
    }
    PersistedContextParser parser(std::make_shared<PasswordStateDeserializer>("https://a/t", "read"),
                                  std::make_shared<TokenAgentFactory>(),
                                  std::make_shared<NullPersistCryptoAgent>(),
                                  std::make_shared<PersistedTokenAgentParser>());
    for (const bool strict : {true, false}) {
        IAuthorizationContextFactoryPtr factory;
        const QDResult parsed = parser.parse(input.getData(), input.getSize(), strict, factory);
        check(strict || !parsed._isQDResultError(), "a lenient parse failed");
        if (!parsed._isQDResultError()) {
            IAuthorizationContextPtr context;
            check(!factory->createContext(context)._isQDResultError(), "no context from a parsed block");
        }
    }
    return 0;
}
