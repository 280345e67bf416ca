/*
 * Exercises the provider's static shared session from initialize to terminate, private sessions on
 * a new or a given scheduler, the per-scheme registry of I/O provider factories, synchronous and
 * asynchronous absolute-URI parsing, and the body-upload factories. Each test gets its own rig and
 * provider, and TearDown calls the static terminate, so a shared session published by one test is
 * gone before the next test starts. Handles from the provider are opened with sessionBehind, which
 * casts to HttpSessionExternal to reach the inner HttpSession. The rig and HttpSessionTestPeer
 * then read that session's scheduler thread name and id.
 */
#include "comm/http/HttpSessionProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpSessionExternal.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/http/testing/RecordingUriParseListener.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"
#include "tests/support/TemporaryFiles.h"

namespace comm::http {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace JSchedulerInterface = sockets::jscheduler::JSchedulerInterface;

// A factory that makes nothing; only its identity matters here.
class InertIoProviderFactory : public IHttpIoProviderFactory {
public:
    // Every create method here returns eNotImplemented and leaves its out parameter alone. The
    // factory is only registered and looked up, so the tests compare nothing but its pointer
    // identity.
    QDResult createExchangeProvider(const IHttpSessionOpaquePtr& /*session*/,
                                    const io::ffo::CFFOAddressSet& /*servers*/,
                                    IHttpExchangeProviderPtr& /*provider*/) override {
        return QDError::eNotImplemented;
    }
    QDResult createFileDownloadProvider(const IHttpSessionOpaquePtr& /*session*/,
                                        const io::ffo::CFFOAddressSet& /*servers*/,
                                        IHttpFileDownloadProviderPtr& /*provider*/) override {
        return QDError::eNotImplemented;
    }
    QDResult createPushStreamDownloadProvider(const IHttpSessionOpaquePtr& /*session*/,
                                              const io::ffo::CFFOAddressSet& /*servers*/,
                                              IHttpPushStreamDownloadProviderPtr& /*provider*/) override {
        return QDError::eNotImplemented;
    }
    QDResult createUnsupportedProvider() override { return QDError::eNotImplemented; }
};

// A session handle of another implementation than this layer's.
class ForeignSession : public IHttpSessionOpaque {
public:
    // Every override reports success and does nothing. What matters is that this type is not an
    // HttpSessionExternal: parseUriAsync refuses it, and getSharedSession must clear a handle
    // seeded with it.
    QDResult setServerIdleTimeout(uint32_t /*seconds*/) override { return QDError::eNoError; }
    QDResult getServerIdleTimeout(uint32_t& /*seconds*/) override { return QDError::eNoError; }
    QDResult setBandwidthProvider(const bandwidthapi::IGrantProviderPtr& /*provider*/,
                                  uint32_t /*commonParam*/, uint32_t /*receiveParam*/,
                                  uint32_t /*sendParam*/) override {
        return QDError::eNoError;
    }
    QDResult getCookies(const QDString& /*host*/, const QDString& /*path*/, bool /*fromHttp*/,
                        bool /*secure*/, QDString& /*cookies*/) override {
        return QDError::eNoError;
    }
    QDResult shutdown() override { return QDError::eNoError; }
};

// Copies each entry of an address list into a std::string, so gMock matchers and vector equality
// can compare it with string literals; an empty list gives an empty vector.
std::vector<std::string> texts(const io::ffo::TStringList& list) {
    std::vector<std::string> result;
    for (const QDString& entry : list) {
        result.emplace_back(entry.c_str());
    }
    return result;
}

// Pass only handles this layer created. For a foreign or null handle the cast yields null, and the
// dereference has nothing to point at.
HttpSession& sessionBehind(const IHttpSessionOpaquePtr& handle) {
    return *std::dynamic_pointer_cast<HttpSessionExternal>(handle)->getSession();
}

class HttpSessionProviderTest : public ::testing::Test {
protected:
    // terminate is static and, as the first test shows, may run with nothing published. Calling it
    // here drops any shared session a test left behind.
    void TearDown() override { HttpSessionProvider::terminate(); }

    // Declared before provider_, so the rig is constructed first and destroyed last.
    HttpSessionRig rig_;
    HttpSessionProvider provider_;
};

TEST_F(HttpSessionProviderTest, SharedSessionLivesFromInitializeToTerminate) {
    // The output is seeded with a non-null handle to show that getSharedSession resets it to null
    // while nothing is initialized, and still returns eNoError.
    IHttpSessionOpaquePtr before = std::make_shared<ForeignSession>();
    ASSERT_EQ(provider_.getSharedSession(before).getCode(), QDError::eNoError);
    EXPECT_EQ(before, nullptr);

    ASSERT_EQ(HttpSessionProvider::initialize(0).getCode(), QDError::eNoError);
    IHttpSessionOpaquePtr first;
    ASSERT_EQ(provider_.getSharedSession(first).getCode(), QDError::eNoError);
    ASSERT_NE(first, nullptr);
    // The shared session runs on a scheduler of its own, whose thread the rig reports as http1.
    EXPECT_EQ(HttpSessionRig::schedulerThreadName(sessionBehind(first)), "http1");

    // A second initialize while a session is published fails with eTooMany, and the first session
    // stays working and published.
    const QDResult again = HttpSessionProvider::initialize(0);
    EXPECT_EQ(again.getCode(), QDError::eTooMany);
    EXPECT_THAT(again.getText(), StartsWith("Shared HTTP session already initialized at "));
    uint32_t seconds = 0;
    EXPECT_EQ(first->getServerIdleTimeout(seconds).getCode(), QDError::eNoError);
    IHttpSessionOpaquePtr stillFirst;
    ASSERT_EQ(provider_.getSharedSession(stillFirst).getCode(), QDError::eNoError);
    EXPECT_EQ(stillFirst, first);

    // terminate unpublishes the session and ends it, so the old handle now answers eBadState. The
    // second terminate shows that ending with nothing published is harmless.
    HttpSessionProvider::terminate();
    IHttpSessionOpaquePtr afterEnd;
    ASSERT_EQ(provider_.getSharedSession(afterEnd).getCode(), QDError::eNoError);
    EXPECT_EQ(afterEnd, nullptr);
    EXPECT_EQ(first->getServerIdleTimeout(seconds).getCode(), QDError::eBadState);
    HttpSessionProvider::terminate();

    // After terminate, a new initialize succeeds and publishes a different session that works.
    ASSERT_EQ(HttpSessionProvider::initialize(0).getCode(), QDError::eNoError);
    IHttpSessionOpaquePtr second;
    ASSERT_EQ(provider_.getSharedSession(second).getCode(), QDError::eNoError);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getServerIdleTimeout(seconds).getCode(), QDError::eNoError);
}

TEST_F(HttpSessionProviderTest, FailedStartPublishesNothing) {
    // With the scheduler registry shut down, both the shared and the private start fail with
    // eNotInitialized. The registry is brought back right after the two calls, before any check,
    // so the rest of the test and TearDown run with it.
    JSchedulerInterface::shutdown();
    const QDResult shared = HttpSessionProvider::initialize(0);
    IHttpSessionOpaquePtr own;
    const QDResult created = provider_.createSession(0, own);
    JSchedulerInterface::initialize();

    EXPECT_EQ(shared.getCode(), QDError::eNotInitialized);
    EXPECT_THAT(shared.getText(), StartsWith("Scheduler registry not initialized at "));
    EXPECT_EQ(created.getCode(), QDError::eNotInitialized);
    EXPECT_EQ(own, nullptr);
    IHttpSessionOpaquePtr published;
    ASSERT_EQ(provider_.getSharedSession(published).getCode(), QDError::eNoError);
    EXPECT_EQ(published, nullptr);
    IHttpSessionOpaquePtr onUnknown;
    // With the registry back, an unknown scheduler id makes createSession fail with eNotFound and
    // hand out no handle.
    EXPECT_EQ(provider_.createSession(0, 4711, onUnknown).getCode(), QDError::eNotFound);
    EXPECT_EQ(onUnknown, nullptr);
    // The failed initialize left no shared state behind, so this one succeeds; TearDown terminates
    // it.
    EXPECT_EQ(HttpSessionProvider::initialize(0).getCode(), QDError::eNoError);
}

TEST_F(HttpSessionProviderTest, PrivateSessionsRunOnTheirOwnOrTheGivenScheduler) {
    int32_t existingId = 0;
    // This scheduler is created outside the provider; the second session is put onto it by its id.
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("existing"), 20, existingId).getCode(),
              QDError::eNoError);
    IHttpSessionOpaquePtr own;
    IHttpSessionOpaquePtr guest;

    // The two-argument createSession makes a session with a scheduler of its own, while the
    // three-argument form runs the session on the given scheduler id.
    ASSERT_EQ(provider_.createSession(0, own).getCode(), QDError::eNoError);
    ASSERT_EQ(provider_.createSession(0, existingId, guest).getCode(), QDError::eNoError);

    EXPECT_EQ(HttpSessionRig::schedulerThreadName(sessionBehind(own)), "http1");
    EXPECT_EQ(HttpSessionTestPeer::schedulerId(sessionBehind(guest)), existingId);
    // Dropping the guest handle does not take the borrowed scheduler down with it: runOnScheduler
    // still succeeds afterwards, and the test destroys that scheduler itself.
    guest.reset();
    EXPECT_TRUE(sockets::jscheduler::runOnScheduler(existingId, [](sockets::jscheduler::IScheduler*) {}));
    EXPECT_EQ(JSchedulerInterface::destroySchedulerSync(existingId).getCode(), QDError::eNoError);
}

TEST_F(HttpSessionProviderTest, FactoriesAreFoundByTheirExactScheme) {
    const auto first = std::make_shared<InertIoProviderFactory>();
    const auto second = std::make_shared<InertIoProviderFactory>();
    // Registering a scheme twice replaces the earlier factory, so the lookup below finds second.
    HttpSessionProvider::registerIoProviderFactory(QDString("https"), first);
    HttpSessionProvider::registerIoProviderFactory(QDString("https"), second);

    IHttpIoProviderFactoryPtr found;
    ASSERT_EQ(provider_.getIoProviderFactory(QDString("https"), found).getCode(), QDError::eNoError);
    EXPECT_EQ(found, second);
    // The lookup is case-sensitive: upper case finds nothing, fails with eNotFound, and leaves
    // found holding its previous value.
    const QDResult upper = provider_.getIoProviderFactory(QDString("HTTPS"), found);
    EXPECT_EQ(upper.getCode(), QDError::eNotFound);
    EXPECT_THAT(upper.getText(), StartsWith("Unsupported URI scheme \"HTTPS\" at "));
    EXPECT_EQ(found, second);
}

TEST_F(HttpSessionProviderTest, AbsoluteAddressesSplitIntoTheKeyOfTheirServer) {
    struct Case {
        const char* uri;
        const char* scheme;  // as written, "-" when left alone
        const char* hostPort;
        std::vector<std::string> names;
        std::vector<std::string> ips;
        std::vector<int32_t> ports;
        const char* resource;
        const char* error;  // the failure's first line; null on success
    };
    // Every output is seeded with "-" and port 1, so a row can tell a field that was written from
    // one left alone. The success rows show these rules. A missing port is taken from the scheme,
    // 443 for https. A host name goes to names and a literal address to ips, with the other list
    // holding one empty entry. Scheme and host come out lower-case, and an empty path becomes "/".
    // hostPort keeps an explicit port but omits a defaulted one. On failure every output stays
    // seeded, except that a missing hostname has already written the scheme.
    const Case cases[] = {
        {"https://api.example.com/v1/items?q=1#top",
         "https",
         "api.example.com",
         {"api.example.com"},
         {""},
         {443},
         "/v1/items?q=1#top",
         nullptr},
        {"http://192.168.10.20:8080/status",
         "http",
         "192.168.10.20:8080",
         {""},
         {"192.168.10.20"},
         {8080},
         "/status",
         nullptr},
        {"HTTPS://Api.Example.COM",
         "https",
         "api.example.com",
         {"api.example.com"},
         {""},
         {443},
         "/",
         nullptr},
        {"ftp://files.example.com/a", "-", "-", {"-"}, {"-"}, {1}, "-", "Unknown protocol"},
        {"https:///path", "https", "-", {"-"}, {"-"}, {1}, "-", "Missing hostname"},
        {"http://example.com:0/", "-", "-", {"-"}, {"-"}, {1}, "-", "Failed to parse absolute URI"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.uri);
        QDString scheme("-");
        QDString hostPort("-");
        // The set starts with one seeded entry per list. Success must replace it rather than
        // append, since each list is expected to hold exactly one element.
        io::ffo::CFFOAddressSet servers;
        servers.add(QDString("-"), QDString("-"), QDString("-"));
        servers.ports.push_back(1);
        QDString resource("-");

        const QDResult parsed =
            provider_.parseAbsoluteUri(QDString(entry.uri), scheme, hostPort, servers, resource);

        // On success the isps list holds a single empty entry. On failure the code is eBadFormat,
        // and the text begins with the row's error line followed by a newline.
        if (entry.error == nullptr) {
            EXPECT_EQ(parsed.getCode(), QDError::eNoError);
            EXPECT_THAT(texts(servers.isps), ElementsAre(""));
        } else {
            EXPECT_EQ(parsed.getCode(), QDError::eBadFormat);
            EXPECT_THAT(parsed.getText(), StartsWith(std::string(entry.error) + "\n"));
        }
        // These checks run for both outcomes, so the failure rows also show which outputs parsing
        // left untouched.
        EXPECT_STREQ(scheme.c_str(), entry.scheme);
        EXPECT_STREQ(hostPort.c_str(), entry.hostPort);
        EXPECT_EQ(texts(servers.names), entry.names);
        EXPECT_EQ(texts(servers.ips), entry.ips);
        EXPECT_EQ(servers.ports, entry.ports);
        EXPECT_STREQ(resource.c_str(), entry.resource);
    }
}

TEST_F(HttpSessionProviderTest, AsynchronousParseNeedsASessionOfThisLayer) {
    IHttpSessionOpaquePtr session;
    ASSERT_EQ(provider_.createSession(0, session).getCode(), QDError::eNoError);
    const auto listener = std::make_shared<RecordingUriParseListener>();

    // A handle of another implementation is refused with eNotImplemented and a null handle with
    // eBadParameter, both at once and without reaching the listener.
    EXPECT_EQ(
        provider_.parseUriAsync(std::make_shared<ForeignSession>(), QDString("https://a.example/"), listener)
            .getCode(),
        QDError::eNotImplemented);
    EXPECT_EQ(provider_.parseUriAsync(nullptr, QDString("https://a.example/"), listener).getCode(),
              QDError::eBadParameter);
    // An unsupported scheme is still accepted by the call itself. The parse failure reaches the
    // listener later as eBadFormat, whose text is only the error line, with no newline or further
    // detail.
    ASSERT_EQ(provider_.parseUriAsync(session, QDString("ftp://b.example/"), listener).getCode(),
              QDError::eNoError);

    const std::vector<RecordingUriParseListener::Outcome> outcomes = listener->waitFor(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, QDError::eBadFormat);
    EXPECT_EQ(outcomes[0].text, "Unknown protocol");
    // Once the session behind the handle is shut down, the call is refused with eBadState by the
    // session's own state check.
    ASSERT_EQ(session->shutdown().getCode(), QDError::eNoError);
    const QDResult afterEnd = provider_.parseUriAsync(session, QDString("https://a.example/"), listener);
    EXPECT_EQ(afterEnd.getCode(), QDError::eBadState);
    EXPECT_THAT(afterEnd.getText(), StartsWith("Parameter check \"!_isShutdown\" failed at "));
}

TEST_F(HttpSessionProviderTest, BodyFactoriesBuildEachBodyOverItsSource) {
    IHttpBodyUploadPtr empty;
    ASSERT_EQ(provider_.createEmptyBodyUpload(empty).getCode(), QDError::eNoError);
    // An empty body has no source reader at all.
    EXPECT_EQ(std::dynamic_pointer_cast<IHttpBodyUploadInternal>(empty)->getSourceReader(), nullptr);

    const std::string bytes = bodyBytes(10000);
    IHttpBodyUploadPtr memory;
    ASSERT_EQ(provider_.createMemoryBodyUpload(QDMemBlock(bytes.data(), bytes.size()), memory).getCode(),
              QDError::eNoError);
    IHttpBodyReaderPtr memoryReader;
    ASSERT_EQ(memory->createBodyReader(memoryReader).getCode(), QDError::eNoError);
    // Read with a 65536-byte buffer, the memory body still arrives in pieces of at most 4096
    // bytes: 4096 + 4096 + 1808 = 10000, then eEnd.
    const ReadBack read = readBack(*memoryReader, 65536);
    EXPECT_EQ(read.end.getCode(), QDError::eEnd);
    EXPECT_THAT(read.pieces, ElementsAre(4096u, 4096u, 1808u));
    EXPECT_EQ(read.bytes, bytes);

    std::string folder;
    // The folder is removed before any result is checked, so a failed ASSERT cannot leave it on
    // disk. The file body's size is queried only after that removal and still reads 5000.
    ASSERT_TRUE(qdtest::makeTemporaryFolder("provider-bodies", folder));
    const std::string path = folder + "/body.bin";
    ASSERT_TRUE(qdtest::writeTextFile(path, bodyBytes(5000)));
    IHttpBodyUploadPtr file;
    const QDResult opened = provider_.createFileBodyUpload(QDString(path.c_str()), file);
    IHttpBodyUploadPtr missing;
    const QDResult notOpened =
        provider_.createFileBodyUpload(QDString((folder + "/missing").c_str()), missing);
    qdtest::removeTemporaryFolder(folder);
    ASSERT_EQ(opened.getCode(), QDError::eNoError);
    uint64_t size = 0;
    EXPECT_EQ(std::dynamic_pointer_cast<IHttpBodyUploadInternal>(file)
                  ->getSourceReader()
                  ->getTotalSize(&size)
                  .getCode(),
              QDError::eNoError);
    EXPECT_EQ(size, 5000u);
    // A path that does not exist fails with eNotFound and hands out no upload.
    EXPECT_EQ(notOpened.getCode(), QDError::eNotFound);
    EXPECT_EQ(missing, nullptr);

    IHttpBodyUploadPtr stream;
    // The stream body reports the size of the reader it wraps, here 10.
    ASSERT_EQ(provider_
                  .createStreamBodyUpload(std::make_shared<ScriptedHttpBodyReader>(
                                              QDError::eNoError, 10, ScriptedHttpBodyReader::stepsOf({10})),
                                          stream)
                  .getCode(),
              QDError::eNoError);
    EXPECT_EQ(std::dynamic_pointer_cast<IHttpBodyUploadInternal>(stream)
                  ->getSourceReader()
                  ->getTotalSize(&size)
                  .getCode(),
              QDError::eNoError);
    EXPECT_EQ(size, 10u);
    IHttpBodyUploadPtr noStream;
    // A null reader is refused with eBadParameter, and noStream stays null.
    EXPECT_EQ(provider_.createStreamBodyUpload(nullptr, noStream).getCode(), QDError::eBadParameter);
    EXPECT_EQ(noStream, nullptr);

    IHttpBodyComposerPtr composer;
    // A composer holding the single memory part reports that part's size, 10000, as its total.
    ASSERT_EQ(provider_.createBodyComposer(composer).getCode(), QDError::eNoError);
    ASSERT_EQ(composer->addPart(memory).getCode(), QDError::eNoError);
    IHttpBodyUploadPtr composed;
    ASSERT_EQ(composer->getBodyUpload(composed).getCode(), QDError::eNoError);
    EXPECT_EQ(std::dynamic_pointer_cast<IHttpBodyUploadInternal>(composed)
                  ->getSourceReader()
                  ->getTotalSize(&size)
                  .getCode(),
              QDError::eNoError);
    EXPECT_EQ(size, bytes.size());
}

}  // namespace
}  // namespace comm::http
