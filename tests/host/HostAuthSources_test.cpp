// The authoriser factories and the adapters of a host's own sign-in sources, driven as a host drives
// them: the library's objects are called through the slots that the public headers promise (Itanium C++
// ABI, x86-64), and the host's sources are the host's own compiled classes.
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostSandbox.h"

namespace {

// The slots of a reference-counted public object: IRef's retain and release, the destructor's two
// entries, then the interface's own operations from slot 4 on.
constexpr size_t kRetainSlot = 0;
constexpr size_t kReleaseSlot = 1;
// Slots 2 and 3 hold the two destructor entries, which these tests never call.
constexpr size_t kFirstOwnSlot = 4;

// Reads the virtual table pointer from the object's first word and casts entry slot to Function;
// the caller passes the object itself as the first argument, where a member call passes this.
template <class Function>
Function slotOf(const void* object, size_t slot) {
    void* const* const table = *reinterpret_cast<void* const* const*>(object);
    return reinterpret_cast<Function>(table[slot]);
}

// Records each call as one line ending in " null" or " consumer", which tells whether the adapter
// passed a consumer on.
class HostCodeGrantSource : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        heard.push_back(std::string("code ") + authorizationUri + (consumer == NULL ? " null" : " consumer"));
    }
    std::vector<std::string> heard;
};

// Same recording as the code-grant source, with the scope in place of the address.
class HostCredentialsSource : public vantor::auth::custom::ICustomCredentialsSource {
public:
    void requestCredentials(const char* scope, vantor::auth::ICredentialsConsumer* consumer) override {
        heard.push_back(std::string("credentials ") + scope + (consumer == NULL ? " null" : " consumer"));
    }
    std::vector<std::string> heard;
};

// Each adapter forwards its one operation, found at slot 4, to the host's source, and counts its
// references at slots 0 and 1; the factories refuse a null source with 2005 and leave the out-parameter.
TEST(HostAuthSources, AdaptersForwardThroughTheirSlots) {
    HostCodeGrantSource codeHost;
    vantor::auth::IOAuthCodeGrantSource* codeSource = NULL;
    // The adapter comes back holding one reference, which the retain and release counts below
    // start from.
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&codeHost, codeSource), 2000u);
    typedef void (*RequestCode)(void*, const char*, vantor::auth::IOAuthCodeGrantConsumer*);
    slotOf<RequestCode>(codeSource, kFirstOwnSlot)(codeSource, "https://server.test/authorize", NULL);

    HostCredentialsSource credentialsHost;
    vantor::auth::ICredentialsSource* credentialsSource = NULL;
    ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&credentialsHost, credentialsSource),
              2000u);
    typedef void (*RequestCredentials)(void*, const char*, vantor::auth::ICredentialsConsumer*);
    slotOf<RequestCredentials>(credentialsSource, kFirstOwnSlot)(credentialsSource, "read", NULL);

    // Both calls reached the hosts on this thread: each host holds exactly one line by the time
    // the slot call has returned.
    ASSERT_EQ(codeHost.heard.size(), 1u);
    EXPECT_EQ(codeHost.heard[0], "code https://server.test/authorize null");
    ASSERT_EQ(credentialsHost.heard.size(), 1u);
    EXPECT_EQ(credentialsHost.heard[0], "credentials read null");

    typedef uint32_t (*Count)(void*);
    for (void* object : {static_cast<void*>(codeSource), static_cast<void*>(credentialsSource)}) {
        // The factory's one reference plus this retain makes 2; the two releases bring it to 1 and
        // then to 0, which frees the adapter, so neither object is touched after this loop.
        EXPECT_EQ(slotOf<Count>(object, kRetainSlot)(object), 2u);
        EXPECT_EQ(slotOf<Count>(object, kReleaseSlot)(object), 1u);
        EXPECT_EQ(slotOf<Count>(object, kReleaseSlot)(object), 0u);
    }

    // The freed pointers are only compared here, never called: a refused factory must leave its
    // out-parameter exactly as it was.
    vantor::auth::IOAuthCodeGrantSource* untouchedCode = codeSource;
    vantor::auth::ICredentialsSource* untouchedCredentials = credentialsSource;
    EXPECT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(NULL, untouchedCode), 2005u);
    EXPECT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(NULL, untouchedCredentials), 2005u);
    EXPECT_EQ(untouchedCode, codeSource);
    EXPECT_EQ(untouchedCredentials, credentialsSource);
}

// Every function that needs the library answers 2007 without it, once its arguments passed.
TEST(HostAuthSources, FactoriesNeedTheLibrary) {
    HostSandbox sandbox;
    // Stops the library in case another test left it running; the two adapters below are still
    // made, since making them needs no library.
    vantor::auth::terminate();
    HostCodeGrantSource codeHost;
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&codeHost, source.ref()), 2000u);
    HostCredentialsSource credentialsHost;
    vantor::types::RefPtr<vantor::auth::ICredentialsSource> credentials;
    ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&credentialsHost, credentials.ref()),
              2000u);
    // 0x10 gives non-null pointers that pass the null checks; the test expects each call to refuse
    // for the missing library before it uses them.
    vantor::http::IHttpSession* const session = reinterpret_cast<vantor::http::IHttpSession*>(0x10);
    vantor::auth::IHttpAuthorizer* const authorizer = reinterpret_cast<vantor::auth::IHttpAuthorizer*>(0x10);
    vantor::auth::IHttpAuthorizer* made = NULL;
    vantor::http::IHttpSession* madeSession = NULL;
    vantor::http::IHttpActiveRequest* request = NULL;
    vantor::auth::EAuthType type = vantor::auth::eAuthTypeCodeGrant;
    // One row per function, each with its name for the failure message.
    const struct {
        const char* name;
        std::function<vantor::RCode()> call;
    } factories[] = {
        {"createOAuthCredentialsAuthorizer",
         [&] {
             return vantor::auth::createOAuthCredentialsAuthorizer(session, "https://s/t", "https://s/r", "",
                                                                   NULL, 0, credentials.get(), made);
         }},
        {"createOAuthCodeGrantAuthorizer",
         [&] {
             return vantor::auth::createOAuthCodeGrantAuthorizer(
                 session, "https://s/g", "https://s/t", "https://s/r", "https://app/done",
                 vantor::auth::eRedirectModeNormal, NULL, NULL, 0, source.get(), made);
         }},
        {"createOAuthCodeGrantTokenAuthorizer",
         [&] {
             return vantor::auth::createOAuthCodeGrantTokenAuthorizer(
                 session, "https://s/g", "https://s/t", "https://s/r", "https://app/done",
                 vantor::auth::eRedirectModeOutOfBand, "", "code", made);
         }},
        {"getPersistentStateType", [&] { return vantor::auth::getPersistentStateType("x", 1, type); }},
        {"createAuthorizedHttpSession",
         [&] { return vantor::auth::http::createAuthorizedHttpSession(authorizer, madeSession); }},
    };
    // Every call must answer 2007; the row's name tells which one did not.
    for (const auto& factory : factories) {
        EXPECT_EQ(factory.call(), 2007u) << factory.name;
    }
    // With a null handler the argument check comes first, so this answers 2005 rather than 2007.
    EXPECT_EQ(
        vantor::auth::utility::requestAutoLoginUrl(authorizer, "https://s/a", "https://t/", NULL, request),
        2005u);
    // No refused call may fill its out-parameter; type keeps its starting value too.
    EXPECT_TRUE(made == NULL && madeSession == NULL && request == NULL);
    EXPECT_EQ(type, vantor::auth::eAuthTypeCodeGrant);
}

// An authoriser made over a session of the library's answers through its slots 4 to 8.
TEST(HostAuthSources, AuthoriserAnswersThroughItsSlots) {
    HostSandbox sandbox;
    // This test needs the library running and a client identity set before the authoriser is made.
    ASSERT_EQ(vantor::auth::initialize({false, false, NULL}), 2000u);
    vantor::auth::setClientIdentity("client");
    HostCodeGrantSource codeHost;
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&codeHost, source.ref()), 2000u);
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    ASSERT_EQ(vantor::auth::createOAuthCodeGrantAuthorizer(
                  session.get(), "https://s.test/g", "https://s.test/t", "https://s.test/r",
                  "https://app.test/done", vantor::auth::eRedirectModeNormal, NULL, NULL, 0, source.get(),
                  authorizer.ref()),
              2000u);
    // The authoriser's operations follow its reference counting and destructor slots, so they are
    // called from slot 4 to slot 8.
    void* const object = authorizer.get();
    // requestTokenAgent, revoke, addDelegate and removeDelegate take one pointer;
    // getPersistentState takes a reference to an out-pointer, which the ABI passes as a pointer.
    typedef vantor::RCode (*WithPointer)(void*, void*);
    typedef vantor::RCode (*WithState)(void*, vantor::types::IMemBlock*&);
    vantor::types::IMemBlock* state = NULL;
    // With null arguments, requestTokenAgent, revoke and addDelegate answer 2005;
    // getPersistentState, with no sign-in done, and removeDelegate answer 2008.
    EXPECT_EQ(slotOf<WithPointer>(object, kFirstOwnSlot)(object, NULL), 2005u);      // requestTokenAgent
    EXPECT_EQ(slotOf<WithState>(object, kFirstOwnSlot + 1)(object, state), 2008u);   // getPersistentState
    EXPECT_EQ(slotOf<WithPointer>(object, kFirstOwnSlot + 2)(object, NULL), 2005u);  // revoke
    EXPECT_EQ(slotOf<WithPointer>(object, kFirstOwnSlot + 3)(object, NULL), 2005u);  // addDelegate
    EXPECT_EQ(slotOf<WithPointer>(object, kFirstOwnSlot + 4)(object, NULL), 2008u);  // removeDelegate
    // state stays null, so there is no block to release.
    EXPECT_TRUE(state == NULL);
    // The authoriser is released first, then the session it was made over, both while the library
    // still runs; only then is it stopped.
    authorizer.reset();
    session.reset();
    vantor::auth::terminate();
}

}  // namespace
