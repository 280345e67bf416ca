// Test helper: the OAuth layer's provider as the SDK's factories reach it. Records each call as one line
// ("password <token> <revoke> <client> <scope> state=<bytes>[ secure]", "code <grant> <token> <revoke>
// <client> <redirect> mode=<n> <scope> state=..." , "code-token ... code=<code>[ secure]", "session
// owns=<0|1>", "type <size>"), answers the result a test sets and hands out a scripted authoriser or
// a fake authorised session, calling whileMaking first when set. One test thread. Header-only: for test
// programs, never for the library.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/oauth/IHttpAuthProvider.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/ScriptedAuthorizer.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth::testing {

// Each method pushes its line onto calls before anything else, so a test also sees the calls that
// then fail with result.
class RecordingAuthProvider : public comm::http::auth::IHttpAuthProvider {
public:
    QDResult createPasswordAuthorizer(const comm::httpclient::IHttpClientSessionPtr& session,
                                      const QDString& tokenUri, const QDString& revokeUri,
                                      const QDString& clientId, const QDString& clientSecret,
                                      const QDString& scope,
                                      const comm::http::auth::IHttpCredentialsSourcePtr& credentialsSource,
                                      const QDMemBlock& persistedState,
                                      comm::http::auth::IHttpAuthorizerPtr& authorizer) override {
        // Example: token "t", an empty revoke, client "c" with secret "s", an empty scope and a
        // 3-byte non-secure state give "password t - c:s - state=3". A null session or source
        // appends " missing".
        calls.push_back("password " + text(tokenUri) + " " + text(revokeUri) + " " + text(clientId) +
                        secret(clientSecret) + " " + text(scope) + stateOf(persistedState) +
                        (session != nullptr && credentialsSource != nullptr ? "" : " missing"));
        // Returns result unchanged when it is an error; then no authoriser is made and authorizer
        // is left as it was.
        return answer(authorizer);
    }
    QDResult createCodeGrantAuthorizer(const comm::httpclient::IHttpClientSessionPtr& session,
                                       const QDString& grantUri, const QDString& tokenUri,
                                       const QDString& revokeUri, const QDString& clientId,
                                       const QDString& clientSecret, const QDString& redirectUri,
                                       uint32_t redirectMode, const QDString& scope,
                                       const comm::http::auth::IHttpCodeGrantSourcePtr& source,
                                       const QDMemBlock& persistedState,
                                       comm::http::auth::IHttpAuthorizerPtr& authorizer) override {
        // codeGrant builds the fields both code lines share, so a code line and a code-token line
        // for the same settings differ only after the scope.
        calls.push_back("code " +
                        codeGrant(grantUri, tokenUri, revokeUri, clientId, clientSecret, redirectUri,
                                  redirectMode, scope) +
                        stateOf(persistedState) +
                        (session != nullptr && source != nullptr ? "" : " missing"));
        return answer(authorizer);
    }
    // Takes no source and no persisted state, so its line records only whether the session is
    // present.
    QDResult createCodeGrantTokenAuthorizer(const comm::httpclient::IHttpClientSessionPtr& session,
                                            const QDString& grantUri, const QDString& tokenUri,
                                            const QDString& revokeUri, const QDString& clientId,
                                            const QDString& clientSecret, const QDString& redirectUri,
                                            uint32_t redirectMode, const QDString& scope,
                                            const QDString& authorizationCode,
                                            comm::http::auth::IHttpAuthorizerPtr& authorizer) override {
        // The code is written out in full, followed by " secure" when the caller marked it as a
        // secure string.
        calls.push_back("code-token " +
                        codeGrant(grantUri, tokenUri, revokeUri, clientId, clientSecret, redirectUri,
                                  redirectMode, scope) +
                        " code=" + text(authorizationCode) + (authorizationCode.isSecure() ? " secure" : "") +
                        (session != nullptr ? "" : " missing"));
        return answer(authorizer);
    }
    QDResult createAuthorizedClientSession(const comm::httpclient::IHttpClientSessionPtr& innerSession,
                                           bool ownsSession,
                                           const comm::http::auth::IHttpAuthorizerPtr& authorizer,
                                           comm::httpclient::IHttpClientSessionPtr& session) override {
        // owns=1 or owns=0 records whether the authorised session is to own the inner one.
        calls.push_back(std::string("session owns=") + (ownsSession ? "1" : "0") +
                        (innerSession != nullptr && authorizer != nullptr ? "" : " missing"));
        // An error result fails this call too, before whileMaking runs and before any session is
        // recorded.
        if (result._isQDResultError()) {
            return result;
        }
        // whileMaking runs before the new session is pushed and handed out, so during it
        // authorizedSessions and session still show their state from before the call.
        made();
        authorizedSessions.push_back(std::make_shared<comm::http::auth::FakeHttpClientSession>());
        session = authorizedSessions.back();
        return QDError::eNoError;
    }
    // Records only the state's size, for example "type 0" for an empty block.
    QDResult getPersistentStateType(const QDMemBlock& persistedState, uint32_t& type) override {
        calls.push_back("type " + std::to_string(persistedState.getSize()));
        if (result._isQDResultError()) {
            return result;
        }
        // type keeps its value when result is an error.
        type = stateType;
        return QDError::eNoError;
    }

    // What every call answers, and the type getPersistentStateType gives.
    QDResult result = QDError::eNoError;
    // Called while an authoriser or an authorised session is made, before it is handed out.
    std::function<void()> whileMaking;
    // Handed out by getPersistentStateType on success; 1 unless a test sets it.
    uint32_t stateType = 1;
    std::vector<std::string> calls;
    // The authorised sessions handed out, in order.
    std::vector<std::shared_ptr<comm::http::auth::FakeHttpClientSession>> authorizedSessions;

private:
    // An empty value shows as "-", so the fields of a line stay apart and can be counted.
    static std::string text(const QDString& value) { return value.getLength() == 0 ? "-" : value.c_str(); }
    // Appended straight after the client id with a colon, and empty for an empty secret: "c"
    // without a secret, "c:s" with one.
    static std::string secret(const QDString& clientSecret) {
        return clientSecret.getLength() == 0 ? "" : ":" + text(clientSecret);
    }
    // Only the state's size and secure flag go into the line, never its bytes.
    static std::string stateOf(const QDMemBlock& state) {
        return " state=" + std::to_string(state.getSize()) + (state.isSecure() ? " secure" : "");
    }
    // Example: grant "g", token "t", revoke "r", client "c", no secret, redirect "x", mode 2 and
    // scope "s" give "g t r c x mode=2 s".
    static std::string codeGrant(const QDString& grantUri, const QDString& tokenUri,
                                 const QDString& revokeUri, const QDString& clientId,
                                 const QDString& clientSecret, const QDString& redirectUri,
                                 uint32_t redirectMode, const QDString& scope) {
        return text(grantUri) + " " + text(tokenUri) + " " + text(revokeUri) + " " + text(clientId) +
               secret(clientSecret) + " " + text(redirectUri) + " mode=" + std::to_string(redirectMode) +
               " " + text(scope);
    }
    void made() const {
        if (whileMaking) {
            whileMaking();
        }
    }
    // Shared by the three authoriser makers: each new authoriser is a fresh ScriptedAuthorizer,
    // and the caller's authorizer is written only on success.
    QDResult answer(comm::http::auth::IHttpAuthorizerPtr& authorizer) {
        if (result._isQDResultError()) {
            return result;
        }
        made();
        authorizer = std::make_shared<comm::http::auth::testing::ScriptedAuthorizer>();
        return QDError::eNoError;
    }
};

}  // namespace endpoint::auth::testing
