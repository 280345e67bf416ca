/*
 * Tests HttpAuthProvider's process-wide configuration lifecycle, the checks its three authorizer
 * factory methods make on addresses, sources and persisted state, scope normalization and object
 * identifiers. Every fixture test starts and ends with terminate(), so a configuration made by
 * initialize() never carries into another test. TearDown also scans every captured log message for
 * the client secret and the authorization code. A table of the three operations lets each address
 * case run against each operation that takes that address. Refusals are matched by result code and
 * by the text layout that expectCheckFailure expects.
 */
#include "comm/oauth/HttpAuthProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "comm/oauth/config/AuthConfiguration.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "comm/oauth/testing/FakeOAuthRequestFactory.h"
#include "comm/oauth/testing/HttpAuthProviderTestPeer.h"
#include "qdrt/codec/CommonMessageComposer.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Distinctive values that TearDown searches for in the captured logs; any message containing
// either one fails the test.
constexpr const char* kClientSecret = "client-secret-7c1f";
constexpr const char* kAuthorizationCode = "authorization-code-93be";
// An https token address that every check accepts; Addresses uses it as the default for the grant,
// token and revoke URIs.
constexpr const char* kGood = "https://auth.example/oauth/token";

// Stands where a caller keeps its out argument, so that a test sees it left alone.
class InertAuthorizer : public IHttpAuthorizer {
public:
    // Every method succeeds without effect; the tests only compare the pointer to this object
    // before and after a call.
    QDResult requestToken(const IHttpAuthTokenConsumerPtr& /*consumer*/) override {
        return QDError::eNoError;
    }
    QDResult getPersistentState(QDMemBlock& /*state*/) override { return QDError::eNoError; }
    QDResult revoke(const IHttpAuthRevokeHandlerPtr& /*handler*/) override { return QDError::eNoError; }
    QDResult addUpdateListener(const IHttpAuthUpdateListenerPtr& /*listener*/) override {
        return QDError::eNoError;
    }
    QDResult removeUpdateListener(const IHttpAuthUpdateListenerPtr& /*listener*/) override {
        return QDError::eNoError;
    }
};

// A browser that never reports.
class InertCodeGrantSource : public IHttpCodeGrantSource {
public:
    // Returns success without ever calling consumer, so no code arrives during a test.
    QDResult requestAuthorizationCode(const QDString& /*address*/,
                                      const IHttpCodeGrantConsumerPtr& /*consumer*/) override {
        return QDError::eNoError;
    }
};

// The addresses of one authorizer request; each case changes one of them.
struct Addresses {
    QDString grant = kGood;
    QDString token = kGood;
    QDString revoke = kGood;
    // A custom-scheme redirect that is not a URN; the redirect test shows such a URI is accepted
    // when it parses.
    QDString redirect = "myapp://cb";
};

using AuthorizerOperation = std::function<QDResult(HttpAuthProvider&, const Addresses&, IHttpAuthorizerPtr&)>;

// Passes a null session and the five bytes "state" as persisted state; the address cases with
// valid URIs expect success, so these bytes do not cause a refusal on this path.
QDResult password(HttpAuthProvider& provider, const Addresses& addresses, IHttpAuthorizerPtr& authorizer) {
    return provider.createPasswordAuthorizer(nullptr, addresses.token, addresses.revoke, "client",
                                             kClientSecret, "read", std::make_shared<FakeCredentialsSource>(),
                                             QDMemBlock("state", 5), authorizer);
}

// Redirect mode 0 with an empty persisted state; the redirect test shows this empty state is
// refused as unreadable when the redirect is a URN.
QDResult codeGrant(HttpAuthProvider& provider, const Addresses& addresses, IHttpAuthorizerPtr& authorizer) {
    return provider.createCodeGrantAuthorizer(
        nullptr, addresses.grant, addresses.token, addresses.revoke, "client", kClientSecret,
        addresses.redirect, 0, "read", std::make_shared<InertCodeGrantSource>(), QDMemBlock(), authorizer);
}

QDResult codeGrantToken(HttpAuthProvider& provider, const Addresses& addresses,
                        IHttpAuthorizerPtr& authorizer) {
    // Redirect mode 1 with the code given up front and no persisted state, so a URN redirect
    // succeeds here.
    return provider.createCodeGrantTokenAuthorizer(
        nullptr, addresses.grant, addresses.token, addresses.revoke, "client", kClientSecret,
        addresses.redirect, 1, "read", kAuthorizationCode, authorizer);
}

// Drives the address and configuration tests; name feeds SCOPED_TRACE and, in the redirect test,
// picks out the one operation that reads a persisted state.
const struct {
    const char* name;
    AuthorizerOperation operation;
    bool codeGrant;  // takes a grant and a redirect URI
} kAuthorizerOperations[] = {
    {"password", password, false},
    {"code grant", codeGrant, true},
    {"code grant with a code", codeGrantToken, true},
};

// The whole text of a refused check, handed up once by the operation.
void expectCheckFailure(const QDResult& result, QDResultCode code, const std::string& check) {
    EXPECT_EQ(result.getCode(), code);
    // The expected text is the failed check in quotes with its location, then a tab-indented line
    // naming where the error was returned.
    EXPECT_THAT(result.getText(), StartsWith("Parameter check \"" + check + "\" failed at "));
    EXPECT_THAT(result.getText(), HasSubstr("\n\tError returned at "));
}

class HttpAuthProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture must be attached before anything logs, so records from terminate() and the
        // test body are all seen; terminate() then clears any configuration an earlier test left.
        ASSERT_TRUE(log_.attach());
        HttpAuthProvider::terminate();
    }
    void TearDown() override {
        // Ending the configuration before the scan lets messages logged by terminate() also be
        // checked for the secrets.
        HttpAuthProvider::terminate();
        // This scan applies to every test in the fixture, not only to those that pass the secrets
        // in.
        for (const std::string& message : log_.messages()) {
            EXPECT_THAT(message, Not(HasSubstr(kClientSecret)));
            EXPECT_THAT(message, Not(HasSubstr(kAuthorizationCode)));
        }
        log_.detach();
    }

    QDLogCapture log_;
};

TEST_F(HttpAuthProviderTest, InitializeMakesAConfigurationWithTheFlagSetAndANullAgent) {
    // The defaults of initialize(): persisting the access token is on and the crypto agent is a
    // NullPersistCryptoAgent.
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->getPersistAccessToken());
    EXPECT_NE(std::dynamic_pointer_cast<NullPersistCryptoAgent>(config->getPersistCryptoAgent()), nullptr);
}

TEST_F(HttpAuthProviderTest, SecondInitializeIsRefusedAndKeepsTheFirstConfiguration) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    const IAuthConfigSetupPtr first = AuthConfiguration::getInstance();
    const IPersistCryptoAgentPtr agent = std::make_shared<NullPersistCryptoAgent>();
    // The setters change the live configuration, so the values checked after the refused second
    // initialize show that it did not reset them.
    HttpAuthProvider::setPersistAccessToken(false);
    HttpAuthProvider::setPersistCryptoAgent(agent);

    // The second call fails the check that no configuration exists yet and reports eBadState.
    expectCheckFailure(HttpAuthProvider::initialize(), QDError::eBadState, "g_AuthConfig.get() == nullptr");

    EXPECT_EQ(AuthConfiguration::getInstance(), first);
    EXPECT_FALSE(first->getPersistAccessToken());
    EXPECT_EQ(first->getPersistCryptoAgent(), agent);
}

TEST_F(HttpAuthProviderTest, AnEmptyAgentInstallsAFreshNullAgent) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    const IPersistCryptoAgentPtr initial = config->getPersistCryptoAgent();

    // A null agent is never stored; a new NullPersistCryptoAgent replaces the default, so its
    // pointer differs from the initial one.
    HttpAuthProvider::setPersistCryptoAgent(nullptr);

    const IPersistCryptoAgentPtr installed = config->getPersistCryptoAgent();
    EXPECT_NE(std::dynamic_pointer_cast<NullPersistCryptoAgent>(installed), nullptr);
    EXPECT_NE(installed, initial);
}

TEST_F(HttpAuthProviderTest, TerminateEndsTheConfigurationAndInitializeStartsAFreshOne) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    const IAuthConfigSetupPtr first = AuthConfiguration::getInstance();
    HttpAuthProvider::setPersistAccessToken(false);

    HttpAuthProvider::terminate();
    EXPECT_EQ(AuthConfiguration::getInstance(), nullptr);
    // A second terminate with no configuration in place must do no harm.
    HttpAuthProvider::terminate();

    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    const IAuthConfigSetupPtr second = AuthConfiguration::getInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The fresh configuration is back at its defaults, so the false set on the first one does not
    // carry over.
    EXPECT_TRUE(second->getPersistAccessToken());
}

TEST_F(HttpAuthProviderTest, WithoutAConfigurationTheSettersAreDroppedAndTheOperationsRefused) {
    // Without initialize, each setter logs one debug message and neither creates a configuration.
    HttpAuthProvider::setPersistAccessToken(false);
    HttpAuthProvider::setPersistCryptoAgent(std::make_shared<NullPersistCryptoAgent>());
    EXPECT_EQ(AuthConfiguration::getInstance(), nullptr);
    const auto records = log_.records();
    // Exactly two records, so nothing else is logged, including by SetUp's terminate() when no
    // configuration exists.
    ASSERT_EQ(records.size(), 2u);
    for (const QDLogCapture::Record& record : records) {
        EXPECT_EQ(record.level, QDLogLevel::eDebug);
        EXPECT_THAT(record.message, StartsWith("No auth configuration"));
    }

    HttpAuthProvider provider;
    for (const auto& operation : kAuthorizerOperations) {
        SCOPED_TRACE(operation.name);
        // kept shows that a refused call leaves the caller's out argument untouched.
        const IHttpAuthorizerPtr kept = std::make_shared<InertAuthorizer>();
        IHttpAuthorizerPtr authorizer = kept;
        expectCheckFailure(operation.operation(provider, Addresses(), authorizer), QDError::eBadState,
                           "g_AuthConfig.get() != nullptr");
        EXPECT_EQ(authorizer, kept);
    }
    // Neither 0 nor 1, the two types the interface names, so an unchanged 7 shows type was not
    // written.
    uint32_t type = 7;
    expectCheckFailure(provider.getPersistentStateType(QDMemBlock("state", 5), type), QDError::eBadState,
                       "g_AuthConfig.get() != nullptr");
    EXPECT_EQ(type, 7u);
}

// Grant, token and revoke URIs share one check; every operation checks each address it takes. An
// https address without a host is refused as the session would refuse it.
TEST_F(HttpAuthProviderTest, AddressesMustParseAndUseHttps) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    // Check texts as the provider reports them; each case names the first check its address fails.
    const char* const kScheme = "uriParser.getProto() == \"https\"";
    const char* const kValid = "uriParser.isValid()";
    const char* const kNoHost = "Missing hostname";
    const struct {
        const char* address;
        const char* check;  // null: accepted; kNoHost: 2017 with that text, else the failed check
    } cases[] = {
        {"https://a/t", nullptr},
        {"HTTPS://A/t", nullptr},
        {"https://a:8443/t?x=1", nullptr},
        {"https://[::1]:8443/t", nullptr},
        {"http://a/t", kScheme},
        {"a/t", kScheme},
        {"", kScheme},
        {"ftp://a/t", kScheme},
        {"https://a:0/t", kValid},
        {"https://a:70000/t", kValid},
        {"https://[::1]x/t", kValid},
        {"https://[::1/token", kValid},
        {"https://[::1]?x", kValid},
        {"https://a:8x/t", kValid},
        {"https://a:+443/t", kValid},
        {"https://@a/t", kValid},
        {"https://u:p@a/t", kValid},
        {"https:///t", kNoHost},
        {"https://?x", kNoHost},
        {"https://[]/t", kNoHost},
    };
    const struct {
        const char* name;
        // A pointer to member, so one loop body sets whichever address the case targets while the
        // other two keep the valid default.
        QDString Addresses::*field;
        bool codeGrantOnly;
    } fields[] = {
        {"grant", &Addresses::grant, true},
        {"token", &Addresses::token, false},
        {"revoke", &Addresses::revoke, false},
    };
    HttpAuthProvider provider;
    for (const auto& operation : kAuthorizerOperations) {
        for (const auto& field : fields) {
            // The password operation takes no grant URI, so grant cases run only for the two
            // code-grant operations.
            if (field.codeGrantOnly && !operation.codeGrant) {
                continue;
            }
            for (const auto& testCase : cases) {
                SCOPED_TRACE(std::string(operation.name) + ", " + field.name + " URI \"" + testCase.address +
                             "\"");
                Addresses addresses;
                addresses.*field.field = testCase.address;
                const IHttpAuthorizerPtr kept = std::make_shared<InertAuthorizer>();
                IHttpAuthorizerPtr authorizer = kept;

                const QDResult result = operation.operation(provider, addresses, authorizer);

                if (testCase.check == nullptr) {
                    EXPECT_EQ(result.getCode(), QDError::eNoError);
                    // Success must replace the out argument with a new, non-null authorizer.
                    EXPECT_NE(authorizer, kept);
                    EXPECT_NE(authorizer, nullptr);
                } else if (testCase.check == kNoHost) {
                    EXPECT_EQ(result.getCode(), QDError::eBadFormat);
                    EXPECT_THAT(result.getText(), StartsWith("Missing hostname at "));
                    EXPECT_EQ(authorizer, kept);
                } else {
                    // Scheme and parse failures both report eBadParameter; only the check text
                    // tells them apart.
                    expectCheckFailure(result, QDError::eBadParameter, testCase.check);
                    EXPECT_EQ(authorizer, kept);
                }
            }
        }
    }
}

TEST_F(HttpAuthProviderTest, RedirectUrisOfAnySchemeMustParseUnlessTheyAreUrns) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    const struct {
        const char* redirect;
        bool accepted;
        bool isUrn;
    } cases[] = {
        {"URN:ietf:wg:oauth:2.0:oob", true, true},
        {"urn:ietf:wg:oauth:2.0:oob:auto", true, true},
        // Would not parse, but a URN is never parsed.
        {"urn:x:70000", true, true},
        {"myapp://cb", true, false},
        {"http://127.0.0.1:8080/cb", true, false},
        {"myapp://cb:0", false, false},
        {"myapp://[::1]x", false, false},
    };
    HttpAuthProvider provider;
    for (const auto& operation : kAuthorizerOperations) {
        if (!operation.codeGrant) {
            continue;
        }
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(operation.name) + ", redirect URI \"" + testCase.redirect + "\"");
            Addresses addresses;
            addresses.redirect = testCase.redirect;
            // Starts null, so a refusal is seen as leaving it null.
            IHttpAuthorizerPtr authorizer;

            const QDResult result = operation.operation(provider, addresses, authorizer);

            // A "urn:" redirect makes the empty persisted state of a browser sign-in unreadable
            // rather than fresh; a code given up front never reads a state.
            const bool strictlyUnreadable = std::string(operation.name) == "code grant" && testCase.isUrn;
            if (!testCase.accepted) {
                // Redirects fail a different check, urlParser.isValid(), from the one the grant,
                // token and revoke addresses use.
                expectCheckFailure(result, QDError::eBadParameter, "urlParser.isValid()");
                EXPECT_EQ(authorizer, nullptr);
            } else if (strictlyUnreadable) {
                EXPECT_EQ(result.getCode(), QDError::eBadParameter);
                EXPECT_THAT(result.getText(), HasSubstr("Invalid persistent data"));
                EXPECT_EQ(authorizer, nullptr);
            } else {
                EXPECT_EQ(result.getCode(), QDError::eNoError);
                EXPECT_NE(authorizer, nullptr);
            }
        }
    }
}

// The first refused address decides the answer: grant, token, revoke, then redirect.
TEST_F(HttpAuthProviderTest, AddressesAreCheckedInTheirOrder) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    // The token fails to parse, the revoke fails the scheme check and the redirect fails to parse;
    // a parse refusal for every operation shows the token is checked before the revoke and the
    // redirect.
    Addresses unparsableTokenFirst;
    unparsableTokenFirst.token = "https://a:0/t";
    unparsableTokenFirst.revoke = "http://a/t";
    unparsableTokenFirst.redirect = "myapp://cb:0";
    // A grant with the wrong scheme turns the code-grant result into a scheme refusal, which shows
    // the grant is checked before the token.
    Addresses grantBeforeToken = unparsableTokenFirst;
    grantBeforeToken.grant = "http://a/g";
    HttpAuthProvider provider;
    for (const auto& operation : kAuthorizerOperations) {
        SCOPED_TRACE(operation.name);
        IHttpAuthorizerPtr authorizer;
        expectCheckFailure(operation.operation(provider, unparsableTokenFirst, authorizer),
                           QDError::eBadParameter, "uriParser.isValid()");
        if (operation.codeGrant) {
            expectCheckFailure(operation.operation(provider, grantBeforeToken, authorizer),
                               QDError::eBadParameter, "uriParser.getProto() == \"https\"");
        }
    }
}

TEST_F(HttpAuthProviderTest, AuthorizersNeedTheHostsSource) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    IHttpAuthorizerPtr authorizer;
    // A null credentials source is refused with eBadParameter and the null out argument stays
    // null.
    const QDResult refused = HttpAuthProvider().createPasswordAuthorizer(
        nullptr, kGood, kGood, "client", kClientSecret, "read", nullptr, QDMemBlock(), authorizer);
    EXPECT_EQ(refused.getCode(), QDError::eBadParameter);
    EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"credentialsSource != nullptr\" failed at "));
    EXPECT_EQ(authorizer, nullptr);

    // A null code-grant source fails its own check, named source in the text.
    const QDResult noBrowser = HttpAuthProvider().createCodeGrantAuthorizer(
        nullptr, kGood, kGood, kGood, "client", kClientSecret, "myapp://cb", 0, "read", nullptr, QDMemBlock(),
        authorizer);
    EXPECT_EQ(noBrowser.getCode(), QDError::eBadParameter);
    EXPECT_THAT(noBrowser.getText(), StartsWith("Parameter check \"source != nullptr\" failed at "));
    EXPECT_EQ(authorizer, nullptr);
}

// The type comes from the state inside the frame, read through the configured crypto agent.
TEST_F(HttpAuthProviderTest, APersistedStateTellsWhichAuthorizerWroteIt) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    // The same kind of agent that initialize() installs, so the provider reads these frames back
    // with its configured agent.
    NullPersistCryptoAgent crypto;
    // Wraps a state in an AuthStateFrame; a failed write fails the test at this EXPECT instead of
    // aborting the table setup.
    auto framed = [&crypto](const QDMemBlock& state) {
        QDMemBlock out;
        EXPECT_EQ(AuthStateFrame::write(state, crypto, out).getCode(), QDError::eNoError);
        return out;
    };
    QDMemBlock password;
    ASSERT_EQ(serializePasswordState(kGood, "read", "refresh", AuthAccessInfo(), password).getCode(),
              QDError::eNoError);
    QDMemBlock codeGrant;
    ASSERT_EQ(
        serializeCodeGrantState(kGood, kGood, "myapp://cb", 0, "read", "refresh", AuthAccessInfo(), codeGrant)
            .getCode(),
        QDError::eNoError);
    QDMemBlock newer;
    uint32_t tag = 0;
    // memcpy places the four characters into tag in memory order, whatever the integer byte order
    // of the machine.
    std::memcpy(&tag, "OAUT", sizeof(tag));
    // Composes the password state directly with the tag and the values 2 and 1; the case table
    // expects the provider to refuse this block with eBadProtocol.
    ASSERT_EQ(
        CommonMessageComposer(tag, 2, 1).compose(password.getData(), password.getSize(), newer).getCode(),
        QDError::eNoError);

    const struct {
        const char* name;
        QDMemBlock block;
        QDResultCode code;
        uint32_t type;
    } cases[] = {
        {"password state", framed(password), QDError::eNoError, 0},
        {"code-grant state", framed(codeGrant), QDError::eNoError, 1},
        {"a frame around other bytes", framed(QDMemBlock("state", 5)), QDError::eBadProtocol, 7},
        {"a frame around nothing", framed(QDMemBlock()), QDError::eBadProtocol, 7},
        {"a newer frame", newer, QDError::eBadProtocol, 7},
        {"no frame", QDMemBlock("state", 5), QDError::eBadFormat, 7},
    };
    HttpAuthProvider provider;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        uint32_t type = 7;
        const QDResult result = provider.getPersistentStateType(testCase.block, type);
        EXPECT_EQ(result.getCode(), testCase.code);
        // Protocol refusals carry no text, unlike the located check failures.
        if (testCase.code == QDError::eBadProtocol) {
            EXPECT_TRUE(result.isTextEmpty());
        }
        // The sentinel 7 survives every failure case, while the two stored states yield 0 and 1.
        EXPECT_EQ(type, testCase.type);
    }
}

// With no configuration, a non-empty block is refused with eBadState, so this eBadParameter shows
// the size check runs before the configuration check.
TEST_F(HttpAuthProviderTest, AnEmptyPersistedStateHasNoType) {
    HttpAuthProvider provider;
    uint32_t type = 7;
    const QDResult result = provider.getPersistentStateType(QDMemBlock(), type);
    EXPECT_EQ(result.getCode(), QDError::eBadParameter);
    EXPECT_THAT(result.getText(), StartsWith("Parameter check \"authData.getSize() > 0\" failed at "));
    EXPECT_EQ(type, 7u);
}

// Splits on spaces, tabs, CR and LF, drops duplicates and sorts by unsigned byte value; "B" sorts
// before "a", and an empty or all-whitespace scope becomes empty.
TEST_F(HttpAuthProviderTest, ScopesAreSortedByteWiseWithoutDuplicates) {
    const struct {
        const char* scope;
        const char* normalized;
    } cases[] = {
        {" b  a\tb\n", "a b"},
        {"write  read", "read write"},
        {"read write", "read write"},
        {"", ""},
        {" \t", ""},
        {"\r\nprofile\r\n", "profile"},
        {"B a", "B a"},
        // Bytes above 0x7F sort after every ASCII byte, as unsigned bytes do.
        {"\xc3\xa9"
         "crire zeta \x7f",
         "zeta \x7f \xc3\xa9"
         "crire"},
    };
    for (const auto& testCase : cases) {
        // PrintToString escapes control and high bytes, so a failure trace stays readable.
        SCOPED_TRACE(::testing::PrintToString(std::string(testCase.scope)));
        EXPECT_STREQ(HttpAuthProviderTestPeer::normalizeScope(testCase.scope).c_str(), testCase.normalized);
    }
}

// Two providers built one after the other in one thread: the second one's identifier is one less
// than the first's.
TEST_F(HttpAuthProviderTest, EachProviderTakesTheNextDescendingIdentifier) {
    const HttpAuthProvider first;
    const HttpAuthProvider second;
    EXPECT_EQ(second.getObjectId(), first.getObjectId() - 1u);
}

}  // namespace
}  // namespace comm::http::auth
