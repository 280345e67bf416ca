// What the library answers a host that gets something wrong, at its boundary: calls without the library
// or after it stopped, null pointers and values out of range, codes the host invents, objects of the
// host's own where the library needs its own, objects kept from an ended run, and a stop from inside a
// callback. One row per case; every answer is a public code (or a callback's reason), never a crash.
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "HostSandbox.h"
#include "tests/support/CallbackLog.h"

namespace {

using vantor::types::RefPtr;

// Time limit passed to each sendSimpleRequest row.
constexpr uint32_t kTimeoutMs = 20000;

// Reference counting of the host's own public objects.
template <class Interface>
class HostObject : public Interface {
public:
    uint32_t retain() override { return ++count_; }
    uint32_t release() override {
        // Each thread gets the value of its own decrement, so exactly one release of the last
        // reference sees zero and deletes.
        const uint32_t left = --count_;
        if (left == 0) {
            delete this;
        }
        // left is returned from the local copy, since this may already be deleted.
        return left;
    }

private:
    // Atomic, so that retain and release stay exact whichever threads call them.
    std::atomic<uint32_t> count_{1};
};

// Handed to the library where it needs an authoriser of its own; any operation on it answers 2001,
// a code none of the rows expect.
class HostAuthorizer : public HostObject<vantor::auth::IHttpAuthorizer> {
public:
    vantor::RCode requestTokenAgent(vantor::auth::IHttpTokenConsumer*) override { return 2001; }
    vantor::RCode getPersistentState(vantor::types::IMemBlock*&) override { return 2001; }
    vantor::RCode revoke(vantor::auth::IOAuthRevokeHandler*) override { return 2001; }
    vantor::RCode addDelegate(vantor::auth::IHttpAuthUpdateListener*) override { return 2001; }
    vantor::RCode removeDelegate(vantor::auth::IHttpAuthUpdateListener*) override { return 2001; }
};

// A header list of the host's own: adds succeed and every read finds nothing.
class HostHeaders : public HostObject<vantor::http::IHttpHeaders> {
public:
    vantor::RCode addHeader(const char*, const char*) override { return 2000; }
    vantor::RCode removeNamedHeaders(const char*) override { return 2000; }
    vantor::RCode getFirstNamedHeader(const char*, vantor::types::IString*&) override { return 2008; }
    vantor::RCode getAllNamedHeaders(const char*,
                                     vantor::types::ICollection<vantor::types::IString>*&) override {
        return 2008;
    }
    vantor::RCode getAllHeaders(vantor::types::ICollection<vantor::types::IEntry>*&) override { return 2008; }
};

// A request of the host's own, with a fixed GET method and address; its header and body readers
// answer 2001.
class HostRequest : public HostObject<vantor::http::IHttpRequest> {
public:
    void setMethod(vantor::http::EHttpMethod) override {}
    vantor::http::EHttpMethod method() const override { return vantor::http::eHttpMethodGet; }
    vantor::RCode setAbsoluteUri(const char*) override { return 2000; }
    const char* absoluteUri() const override { return "https://localhost/"; }
    vantor::RCode addHeader(const char*, const char*) override { return 2000; }
    vantor::RCode addHeaders(vantor::http::IHttpHeaders*) override { return 2000; }
    vantor::RCode getHeaders(vantor::http::IHttpHeaders*&) override { return 2001; }
    vantor::RCode addBodyBlock(const void*, size_t) override { return 2000; }
    vantor::RCode addBodyFile(const char*) override { return 2000; }
    vantor::RCode addBodyStream(vantor::http::IHttpContentStream*) override { return 2000; }
    vantor::RCode getBodyReader(vantor::http::IHttpRequestBodyReader*&) override { return 2001; }
};

// Not reference-counted, since createCustomHttpSessionAdapter wraps it; each send answers 2001, so
// nothing goes out through it.
class HostTransport : public vantor::http::custom::ICustomHttpSession {
public:
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest*, uint32_t,
                                    vantor::http::IHttpRedirectCallback*,
                                    vantor::http::IHttpSimpleResponseHandler*,
                                    vantor::http::IHttpActiveRequest*&) override {
        return 2001;
    }
    vantor::RCode sendStreamRequest(vantor::http::IHttpRequest*, uint32_t,
                                    vantor::http::IHttpRedirectCallback*,
                                    vantor::http::IHttpStreamResponseHandler*,
                                    vantor::http::IHttpActiveRequest*&) override {
        return 2001;
    }
};

class HostTransportRequest : public vantor::http::custom::ICustomHttpActiveRequest {
public:
    void abort() override {}
};

// Answers every sign-in with the code it was given, as a host that invents one.
class GivingUpSource : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    // The code is handed back unchanged from every sign-in.
    explicit GivingUpSource(vantor::RCode code) : code_(code) {}
    void requestAuthorizationCode(const char*, vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        // Fails at once, inside the library's own call, with the stored code.
        consumer->grantAcquisitionFailure(code_);
    }

private:
    const vantor::RCode code_;
};

class HostCredentials : public vantor::auth::custom::ICustomCredentialsSource {
public:
    // Never answers its consumer, so a credentials sign-in through it cannot finish; the tests
    // need only the object.
    void requestCredentials(const char*, vantor::auth::ICredentialsConsumer*) override {}
};

// Writes "agent" or "failed <code> <reason>".
class TokenConsumer : public vantor::auth::IHttpTokenConsumer {
public:
    void acceptTokenAgent(vantor::auth::IHttpTokenAgent*) override { heard.add("agent"); }
    void authorizationFailed(vantor::types::IResult* failure) override {
        heard.add("failed " + std::to_string(failure->code()) + " " + failure->reason());
    }
    qdtest::CallbackLog heard;
};

// The handlers below exist so that calls pass their null checks; the tests never read what they
// hear.
class IgnoredResponses : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override {}
    void onFailure(vantor::types::IResult*) override {}
};

class IgnoredAutoLogin : public vantor::auth::utility::IAutoLoginUrlHandler {
public:
    void onAutoLoginUrlReceived(const char*, const char*) override {}
    void onAutoLoginUrlFailure(const char*, vantor::types::IResult*) override {}
};

class IgnoredRevoke : public vantor::auth::IOAuthRevokeHandler {
public:
    void onRevokeReceived() override {}
    void onRevokeFailure(vantor::types::IResult*) override {}
};

// No log listener; every start uses this except the one in TerminateFromInsideOnLogReturns.
const vantor::RuntimeConfig kQuiet = {false, false, NULL};

// One case: a name for the failure message, the call, and the code it must answer.
struct Row {
    const char* name;
    std::function<vantor::RCode()> call;
    vantor::RCode expected;
};

// EXPECT rather than ASSERT, so every row runs and each wrong one is reported under its name.
void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        EXPECT_EQ(row.call(), row.expected) << row.name;
    }
}

class HostBoundary : public ::testing::Test {
protected:
    // Stops the library after each test, also after a failed ASSERT, so each test begins with it
    // down; several tests have already stopped it by then.
    void TearDown() override { vantor::auth::terminate(); }

    // A code-grant authoriser over session, signing in through source.
    static RefPtr<vantor::auth::IHttpAuthorizer> codeGrant(vantor::http::IHttpSession* session,
                                                           vantor::auth::IOAuthCodeGrantSource* source) {
        // EXPECT instead of ASSERT, because gtest's ASSERT works only in functions that return
        // void; on failure the returned pointer is null.
        RefPtr<vantor::auth::IHttpAuthorizer> made;
        EXPECT_EQ(
            vantor::auth::createOAuthCodeGrantAuthorizer(
                session, "https://s.test/g", "https://s.test/t", "https://s.test/r", "https://app.test/done",
                vantor::auth::eRedirectModeNormal, "read", NULL, 0, source, made.ref()),
            2000u);
        return made;
    }

    // The eight functions that need the library, called with session and authorizer where they take
    // one; none may fill its out-parameter.
    static std::vector<Row> needingTheLibrary(vantor::http::IHttpSession* session,
                                              vantor::auth::IHttpAuthorizer* authorizer,
                                              vantor::auth::IOAuthCodeGrantSource* source,
                                              vantor::auth::ICredentialsSource* credentials) {
        // Static, so the rows' lambdas can still use its address after this function has returned.
        static IgnoredAutoLogin handler;
        // Each lambda captures the pointers by value and returns 0 when its out-parameter was
        // filled; 0 is none of the expected codes, so a filled out-parameter fails the row even
        // with the right code.
        return {
            {"createOAuthCredentialsAuthorizer",
             [=] {
                 vantor::auth::IHttpAuthorizer* made = NULL;
                 const vantor::RCode code = vantor::auth::createOAuthCredentialsAuthorizer(
                     session, "https://s.test/t", "https://s.test/r", "read", NULL, 0, credentials, made);
                 return made == NULL ? code : 0;
             },
             2007},
            {"createOAuthCodeGrantAuthorizer",
             [=] {
                 vantor::auth::IHttpAuthorizer* made = NULL;
                 const vantor::RCode code = vantor::auth::createOAuthCodeGrantAuthorizer(
                     session, "https://s.test/g", "https://s.test/t", "https://s.test/r",
                     "https://app.test/done", vantor::auth::eRedirectModeNormal, "read", NULL, 0, source,
                     made);
                 return made == NULL ? code : 0;
             },
             2007},
            {"createOAuthCodeGrantTokenAuthorizer",
             [=] {
                 vantor::auth::IHttpAuthorizer* made = NULL;
                 const vantor::RCode code = vantor::auth::createOAuthCodeGrantTokenAuthorizer(
                     session, "https://s.test/g", "https://s.test/t", "https://s.test/r",
                     "https://app.test/done", vantor::auth::eRedirectModeOutOfBand, "read", "code", made);
                 return made == NULL ? code : 0;
             },
             2007},
            {"getPersistentStateType",
             [] {
                 vantor::auth::EAuthType type = vantor::auth::eAuthTypeCodeGrant;
                 // Three bytes of "xyz" make a non-null state, so only the missing library can
                 // refuse the call.
                 return vantor::auth::getPersistentStateType("xyz", 3, type);
             },
             2007},
            {"createAuthorizedHttpSession",
             [=] {
                 vantor::http::IHttpSession* made = NULL;
                 const vantor::RCode code = vantor::auth::http::createAuthorizedHttpSession(authorizer, made);
                 return made == NULL ? code : 0;
             },
             2007},
            {"requestAutoLoginUrl",
             [=] {
                 vantor::http::IHttpActiveRequest* made = NULL;
                 const vantor::RCode code = vantor::auth::utility::requestAutoLoginUrl(
                     authorizer, "https://s.test/auto", "https://t.test/", &handler, made);
                 return made == NULL ? code : 0;
             },
             2007},
            {"createHttpSession",
             [] {
                 vantor::http::IHttpSession* made = NULL;
                 const vantor::RCode code = vantor::http::createHttpSession(made);
                 return made == NULL ? code : 0;
             },
             2007},
            {"createRequest",
             [] {
                 vantor::http::IHttpRequest* made = NULL;
                 const vantor::RCode code = vantor::http::createRequest(made);
                 return made == NULL ? code : 0;
             },
             2007},
        };
    }

    HostSandbox sandbox_;
};

// Before the first start with a session and an authoriser of the host's own, and after the stop with
// the library's own, kept from the run.
TEST_F(HostBoundary, FunctionsThatNeedTheLibraryAnswer2007WithoutIt) {
    // The sandbox's folder must be known before anything else runs.
    ASSERT_FALSE(sandbox_.folder().empty());
    // Makes sure the library is down for the "before the start" rows; none of the objects made
    // below needs it.
    vantor::auth::terminate();
    GivingUpSource host(2028);
    RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&host, source.ref()), 2000u);
    HostCredentials hostCredentials;
    RefPtr<vantor::auth::ICredentialsSource> credentials;
    ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&hostCredentials, credentials.ref()),
              2000u);
    HostTransport transport;
    RefPtr<vantor::http::IHttpSession> customSession;
    ASSERT_EQ(vantor::http::custom::createCustomHttpSessionAdapter(&transport, customSession.ref()), 2000u);
    RefPtr<HostAuthorizer> hostAuthorizer;
    // ref() is the RefPtr's own pointer slot; the new object's single reference goes into it.
    hostAuthorizer.ref() = new HostAuthorizer();
    {
        SCOPED_TRACE("before the start");
        // Rows with a custom session and a host's authoriser, neither of which the library made.
        expectRows(
            needingTheLibrary(customSession.get(), hostAuthorizer.get(), source.get(), credentials.get()));
    }

    ASSERT_EQ(vantor::auth::initialize(kQuiet), 2000u);
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    // Made in this run and kept across the stop below for the "after the stop" rows.
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant(session.get(), source.get());
    ASSERT_NE(authorizer.get(), nullptr);
    vantor::auth::terminate();
    {
        SCOPED_TRACE("after the stop");
        expectRows(needingTheLibrary(session.get(), authorizer.get(), source.get(), credentials.get()));
    }
    TokenConsumer consumer;
    IgnoredRevoke revoked;
    // The kept authoriser's own operations answer 2007 as well once the library is down.
    EXPECT_EQ(authorizer->requestTokenAgent(&consumer), 2007u);
    EXPECT_EQ(authorizer->revoke(&revoked), 2007u);
    // Released explicitly, the authoriser before the session it was made over.
    authorizer.reset();
    session.reset();
}

// Each null pointer and value out of range that the interfaces name, with the library running.
TEST_F(HostBoundary, NullPointersAndValuesOutOfRange) {
    ASSERT_EQ(vantor::auth::initialize(kQuiet), 2000u);
    // A null identity must simply be taken; "client" is set right after, for the rows.
    vantor::auth::setClientIdentity(NULL);
    vantor::auth::setClientIdentity("client");
    GivingUpSource host(2028);
    RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&host, source.ref()), 2000u);
    HostCredentials hostCredentials;
    RefPtr<vantor::auth::ICredentialsSource> credentials;
    ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&hostCredentials, credentials.ref()),
              2000u);
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant(session.get(), source.get());
    RefPtr<vantor::http::IHttpRequest> request;
    ASSERT_EQ(vantor::http::createRequest(request.ref()), 2000u);
    ASSERT_EQ(request->setAbsoluteUri("https://localhost/"), 2000u);
    RefPtr<vantor::http::IHttpHeaders> headers;
    ASSERT_EQ(vantor::http::createHeaderList(headers.ref()), 2000u);
    IgnoredResponses responses;
    IgnoredAutoLogin autoLogin;
    vantor::http::IHttpSession* const s = session.get();
    vantor::auth::IHttpAuthorizer* const a = authorizer.get();
    vantor::auth::IOAuthCodeGrantSource* const g = source.get();
    vantor::auth::ICredentialsSource* const c = credentials.get();
    vantor::http::IHttpRequest* const r = request.get();
    vantor::auth::IHttpAuthorizer* madeAuthorizer = NULL;
    vantor::http::IHttpSession* madeSession = NULL;
    vantor::http::IHttpActiveRequest* active = NULL;
    vantor::http::IHttpResponse* response = NULL;
    vantor::auth::IOAuthCodeGrantSource* madeSource = NULL;
    vantor::auth::ICredentialsSource* madeCredentials = NULL;
    vantor::auth::EAuthType type = vantor::auth::eAuthTypeCodeGrant;
    // The three authoriser factories with one argument spoilt at a time.
    const auto credentialsWith = [&](vantor::http::IHttpSession* session, const char* token,
                                     vantor::auth::ICredentialsSource* from) {
        return [=, &madeAuthorizer] {
            return vantor::auth::createOAuthCredentialsAuthorizer(session, token, "https://s/r", "read", NULL,
                                                                  0, from, madeAuthorizer);
        };
    };
    const auto codeWith = [&](vantor::http::IHttpSession* session, int mode, size_t stateSize,
                              vantor::auth::IOAuthCodeGrantSource* from) {
        return [=, &madeAuthorizer] {
            return vantor::auth::createOAuthCodeGrantAuthorizer(
                session, "https://s/g", "https://s/t", "https://s/r", "https://app/done",
                static_cast<vantor::auth::ERedirectMode>(mode), "read", NULL, stateSize, from,
                madeAuthorizer);
        };
    };
    const auto codeTokenWith = [&](int mode, const char* code) {
        return [=, &madeAuthorizer] {
            return vantor::auth::createOAuthCodeGrantTokenAuthorizer(
                s, "https://s/g", "https://s/t", "https://s/r", "https://app/done",
                static_cast<vantor::auth::ERedirectMode>(mode), "read", code, madeAuthorizer);
        };
    };
    // Every row expects 2005; e.g. "size without state" passes a state size of 3 with a null
    // state, and "redirect mode 3" casts 3 to ERedirectMode.
    expectRows({
        {"credentials authoriser, null session", credentialsWith(NULL, "https://s/t", c), 2005},
        {"credentials authoriser, null token address", credentialsWith(s, NULL, c), 2005},
        {"credentials authoriser, null source", credentialsWith(s, "https://s/t", NULL), 2005},
        {"code-grant authoriser, null session", codeWith(NULL, 0, 0, g), 2005},
        {"code-grant authoriser, redirect mode 3", codeWith(s, 3, 0, g), 2005},
        {"code-grant authoriser, size without state", codeWith(s, 0, 3, g), 2005},
        {"code-grant authoriser, null source", codeWith(s, 0, 0, NULL), 2005},
        {"code-token authoriser, null code", codeTokenWith(1, NULL), 2005},
        {"code-token authoriser, redirect mode 3", codeTokenWith(3, "code"), 2005},
        {"state type, null state", [&] { return vantor::auth::getPersistentStateType(NULL, 0, type); }, 2005},
        {"authorised session, null authoriser",
         [&] { return vantor::auth::http::createAuthorizedHttpSession(NULL, madeSession); }, 2005},
        {"auto-login, null authoriser",
         [&] {
             return vantor::auth::utility::requestAutoLoginUrl(NULL, "https://s/a", "https://t/", &autoLogin,
                                                               active);
         },
         2005},
        {"auto-login, null handler",
         [&] {
             return vantor::auth::utility::requestAutoLoginUrl(a, "https://s/a", "https://t/", NULL, active);
         },
         2005},
        {"code-grant source adapter, null source",
         [&] { return vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(NULL, madeSource); },
         2005},
        {"credentials source adapter, null source",
         [&] { return vantor::auth::custom::createCustomCredentialsSourceAdapter(NULL, madeCredentials); },
         2005},
        {"custom session adapter, null transport",
         [&] { return vantor::http::custom::createCustomHttpSessionAdapter(NULL, madeSession); }, 2005},
        {"custom request adapter, null request",
         [&] { return vantor::http::custom::createCustomHttpRequestAdapter(NULL, active); }, 2005},
        {"response, null status line",
         [&] { return vantor::http::custom::createHttpResponse(200, NULL, headers.get(), response); }, 2005},
        {"response, null headers",
         [&] { return vantor::http::custom::createHttpResponse(200, "OK", NULL, response); }, 2005},
        {"send, null request",
         [&] { return s->sendSimpleRequest(NULL, kTimeoutMs, NULL, &responses, active); }, 2005},
        {"send, null handler", [&] { return s->sendSimpleRequest(r, kTimeoutMs, NULL, NULL, active); }, 2005},
        {"request, null address", [&] { return r->setAbsoluteUri(NULL); }, 2005},
        {"request, null header list", [&] { return r->addHeaders(NULL); }, 2005},
        {"request, size without data", [&] { return r->addBodyBlock(NULL, 4); }, 2005},
        {"request, null stream", [&] { return r->addBodyStream(NULL); }, 2005},
        {"authoriser, null token consumer", [&] { return a->requestTokenAgent(NULL); }, 2005},
        {"authoriser, null revoke handler", [&] { return a->revoke(NULL); }, 2005},
    });
    // No refused call may have filled any out-parameter.
    EXPECT_TRUE(madeAuthorizer == NULL && madeSession == NULL && active == NULL && response == NULL &&
                madeSource == NULL && madeCredentials == NULL);

    // A method the interface does not know reads as GET.
    request->setMethod(vantor::http::eHttpMethodPost);
    // 7 is set after POST, and the method then reads GET, not POST: an unknown value does not
    // leave the previous method in place.
    request->setMethod(static_cast<vantor::http::EHttpMethod>(7));
    EXPECT_EQ(request->method(), vantor::http::eHttpMethodGet);
    // Both are released before TearDown stops the library.
    authorizer.reset();
    session.reset();
}

// Objects of the host's own where the library needs its own, and objects of an ended run.
TEST_F(HostBoundary, ForeignAndStaleObjects) {
    ASSERT_EQ(vantor::auth::initialize(kQuiet), 2000u);
    vantor::auth::setClientIdentity("client");
    GivingUpSource host(2028);
    RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&host, source.ref()), 2000u);
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant(session.get(), source.get());
    HostTransport transport;
    RefPtr<vantor::http::IHttpSession> customSession;
    ASSERT_EQ(vantor::http::custom::createCustomHttpSessionAdapter(&transport, customSession.ref()), 2000u);
    RefPtr<HostAuthorizer> hostAuthorizer;
    hostAuthorizer.ref() = new HostAuthorizer();
    RefPtr<HostRequest> hostRequest;
    hostRequest.ref() = new HostRequest();
    RefPtr<HostHeaders> hostHeaders;
    hostHeaders.ref() = new HostHeaders();
    RefPtr<vantor::http::IHttpRequest> request;
    ASSERT_EQ(vantor::http::createRequest(request.ref()), 2000u);
    ASSERT_EQ(request->setAbsoluteUri("https://localhost/"), 2000u);
    IgnoredResponses responses;
    IgnoredAutoLogin autoLogin;
    vantor::auth::IHttpAuthorizer* madeAuthorizer = NULL;
    vantor::http::IHttpSession* madeSession = NULL;
    vantor::http::IHttpActiveRequest* active = NULL;
    vantor::http::IHttpResponse* response = NULL;
    // Each row expects 2005, so none of the host objects' 2001 answers may come through;
    // madeAuthorizer and the rest are checked after the rows.
    expectRows({
        {"authoriser over a custom session",
         [&] {
             // customSession comes from the library's own adapter, yet an authoriser over it is
             // refused all the same.
             return vantor::auth::createOAuthCodeGrantAuthorizer(
                 customSession.get(), "https://s/g", "https://s/t", "https://s/r", "https://app/done",
                 vantor::auth::eRedirectModeNormal, "read", NULL, 0, source.get(), madeAuthorizer);
         },
         2005},
        {"authorised session over a host's authoriser",
         [&] { return vantor::auth::http::createAuthorizedHttpSession(hostAuthorizer.get(), madeSession); },
         2005},
        {"auto-login through a host's authoriser",
         [&] {
             return vantor::auth::utility::requestAutoLoginUrl(hostAuthorizer.get(), "https://s/a",
                                                               "https://t/", &autoLogin, active);
         },
         2005},
        {"send of a host's request",
         [&] { return session->sendSimpleRequest(hostRequest.get(), kTimeoutMs, NULL, &responses, active); },
         2005},
        {"response with a host's header list",
         [&] { return vantor::http::custom::createHttpResponse(200, "OK", hostHeaders.get(), response); },
         2005},
    });
    // No refused call may have filled an out-parameter.
    EXPECT_TRUE(madeAuthorizer == NULL && madeSession == NULL && active == NULL && response == NULL);

    // A new run does not revive the objects of the one before: their work is refused as without the
    // library.
    vantor::auth::terminate();
    // session and authorizer belong to the run that just ended; after this restart they must still
    // answer 2007.
    ASSERT_EQ(vantor::auth::initialize(kQuiet), 2000u);
    TokenConsumer consumer;
    expectRows({
        {"send on a session of an ended run",
         [&] { return session->sendSimpleRequest(request.get(), kTimeoutMs, NULL, &responses, active); },
         2007},
        {"token agent of an authoriser of an ended run",
         [&] { return authorizer->requestTokenAgent(&consumer); }, 2007},
    });
    // The refused send must not have produced an active request.
    EXPECT_TRUE(active == NULL);
    authorizer.reset();
    session.reset();
}

// A code the host invents to give up the sign-in fails the flow with 2001; the host's own code goes
// through as it is.
TEST_F(HostBoundary, AnInventedCodeFailsTheSignInWith2001) {
    ASSERT_EQ(vantor::auth::initialize(kQuiet), 2000u);
    vantor::auth::setClientIdentity("client");
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    // 99999 comes back as 2001 in the failure; 2028 comes back as 2028.
    const struct {
        vantor::RCode given;
        vantor::RCode heard;
    } cases[] = {{99999, 2001}, {2028, 2028}};
    for (const auto& c : cases) {
        // Each failure message names the code the case gave.
        SCOPED_TRACE(c.given);
        GivingUpSource host(c.given);
        RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
        // A new source and authoriser per case over the one session; at the iteration's end
        // authorizer is destroyed before host, in reverse order of declaration.
        ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&host, source.ref()), 2000u);
        RefPtr<vantor::auth::IHttpAuthorizer> authorizer = codeGrant(session.get(), source.get());
        TokenConsumer consumer;
        // requestTokenAgent answers 2000 at once; the sign-in's failure reaches the consumer later
        // as a callback.
        ASSERT_EQ(authorizer->requestTokenAgent(&consumer), 2000u);
        const std::vector<std::string> heard = consumer.heard.waitForLines(1);
        ASSERT_EQ(heard.size(), 1u);
        // Only the prefix is compared, e.g. "failed 2001 Code Grant Failure"; the reason may go on
        // after it.
        const std::string expected = "failed " + std::to_string(c.heard) + " Code Grant Failure";
        EXPECT_EQ(heard[0].substr(0, expected.size()), expected) << heard[0];
    }
    session.reset();
}

// A listener that stops the library from inside the first record it hears.
class StoppingListener : public vantor::logging::ILogEventListener {
public:
    void onLog(vantor::logging::ILogEvent*) override {
        // exchange sets the flag and returns its old value, so only the first record stops the
        // library, even when two records arrive at once; later records do nothing.
        if (!stopped_.exchange(true)) {
            vantor::auth::terminate();
            heard.add("stopped");
        }
    }
    qdtest::CallbackLog heard;

private:
    std::atomic<bool> stopped_{false};
};

TEST_F(HostBoundary, TerminateFromInsideOnLogReturns) {
    StoppingListener listener;
    // Differs from kQuiet in its first field and in the listener, so records reach onLog.
    const vantor::RuntimeConfig config = {true, false, &listener};
    ASSERT_EQ(vantor::auth::initialize(config), 2000u);
    // The line is written only after terminate has returned inside onLog.
    EXPECT_EQ(listener.heard.waitForLines(1), std::vector<std::string>{"stopped"});
    // The stop went through: the library starts again.
    vantor::auth::terminate();
    // The earlier stop left the library able to start again with kQuiet, now with no listener.
    EXPECT_EQ(vantor::auth::initialize(kQuiet), 2000u);
}

}  // namespace
