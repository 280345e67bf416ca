// The adapters of a host's own sign-in sources, driven as a host drives them: the library's objects
// are called through the slots that the public headers promise (Itanium C++ ABI, x86-64), and the host's
// sources are the host's own compiled classes.
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The slots of a reference-counted public object: IRef's retain and release, the destructor's two
// entries, then the interface's own operations from slot 4 on.
constexpr size_t kRetainSlot = 0;
constexpr size_t kReleaseSlot = 1;
constexpr size_t kFirstOwnSlot = 4;

template <class Function>
Function slotOf(const void* object, size_t slot) {
    void* const* const table = *reinterpret_cast<void* const* const*>(object);
    return reinterpret_cast<Function>(table[slot]);
}

class HostCodeGrantSource : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        heard.push_back(std::string("code ") + authorizationUri + (consumer == NULL ? " null" : " consumer"));
    }
    std::vector<std::string> heard;
};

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
    ASSERT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(&codeHost, codeSource), 2000u);
    typedef void (*RequestCode)(void*, const char*, vantor::auth::IOAuthCodeGrantConsumer*);
    slotOf<RequestCode>(codeSource, kFirstOwnSlot)(codeSource, "https://server.test/authorize", NULL);

    HostCredentialsSource credentialsHost;
    vantor::auth::ICredentialsSource* credentialsSource = NULL;
    ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&credentialsHost, credentialsSource),
              2000u);
    typedef void (*RequestCredentials)(void*, const char*, vantor::auth::ICredentialsConsumer*);
    slotOf<RequestCredentials>(credentialsSource, kFirstOwnSlot)(credentialsSource, "read", NULL);

    ASSERT_EQ(codeHost.heard.size(), 1u);
    EXPECT_EQ(codeHost.heard[0], "code https://server.test/authorize null");
    ASSERT_EQ(credentialsHost.heard.size(), 1u);
    EXPECT_EQ(credentialsHost.heard[0], "credentials read null");

    typedef uint32_t (*Count)(void*);
    for (void* object : {static_cast<void*>(codeSource), static_cast<void*>(credentialsSource)}) {
        EXPECT_EQ(slotOf<Count>(object, kRetainSlot)(object), 2u);
        EXPECT_EQ(slotOf<Count>(object, kReleaseSlot)(object), 1u);
        EXPECT_EQ(slotOf<Count>(object, kReleaseSlot)(object), 0u);
    }

    vantor::auth::IOAuthCodeGrantSource* untouchedCode = codeSource;
    vantor::auth::ICredentialsSource* untouchedCredentials = credentialsSource;
    EXPECT_EQ(vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter(NULL, untouchedCode), 2005u);
    EXPECT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(NULL, untouchedCredentials), 2005u);
    EXPECT_EQ(untouchedCode, codeSource);
    EXPECT_EQ(untouchedCredentials, credentialsSource);
}

}  // namespace
