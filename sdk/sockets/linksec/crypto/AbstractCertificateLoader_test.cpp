/*
 * Checks the shared loader logic through a scripted derived loader: which block a policy answer
 * fills, which mode it leaves, and how failures from the policy or from the load come back and are
 * logged. Each test starts log capture in set-up, so the records hold only that test's lines.
 */
#include "sockets/linksec/crypto/AbstractCertificateLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/linksec/crypto/SimpleCertificatePolicy.h"
#include "sockets/linksec/testing/LinkSecTesting.h"

namespace comm::crypto {
namespace {

using linksec::testing::textOf;

// Fills its blocks with fixed texts, or fails with 2004 once told to.
class ScriptedLoader : public AbstractCertificateLoader {
public:
    // load always asks for the live set, as the policy overload would with a live answer.
    QDResult load() override { return _load(std::make_shared<SimpleCertificatePolicy>(true)); }
    QDResult loadLive() override { return fill(liveBlock(), "live pem"); }
    QDResult loadTest() override { return fill(testBlock(), "test pem"); }

    bool failing = false;

private:
    QDResult fill(QDMemBlock& block, const char* text) {
        // Fails before the block is touched, so a failed load leaves the block as it was (empty in
        // a fresh loader).
        if (failing) {
            return QDResult(QDError::eNoMemory, "block too big");
        }
        // The length leaves out the terminating zero, so the block holds just the text.
        QD_RETURN_IF_ERROR(block.assign(text, std::char_traits<char>::length(text)));
        return QDError::eNoError;
    }
};

class FailingPolicy : public ICertificatePolicy {
public:
    QDResult useLiveCertificates() override { return QDResult(QDError::eNoAccess, "no policy"); }
};

class AbstractCertificateLoaderTest : public ::testing::Test {
protected:
    // Capture starts before the loader is used, so every line the loader logs is recorded.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    QDLogCapture log;
    ScriptedLoader loader;
};

TEST_F(AbstractCertificateLoaderTest, PolicyAnswersChooseTheSet) {
    struct Case {
        const char* name;
        bool live;
        bool isLive;
        std::string liveText;
        std::string testText;
    };
    const Case cases[] = {
        {"live", true, true, "live pem", ""},
        {"test", false, false, "", "test pem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loader for each case, so the other block stays empty and shows that only the
        // chosen set was filled.
        ScriptedLoader fresh;
        ASSERT_EQ(fresh._load(std::make_shared<SimpleCertificatePolicy>(c.live)).getCode(), 2000u);
        EXPECT_EQ(fresh.isLive(), c.isLive);
        EXPECT_EQ(fresh.isTest(), !c.isLive);
        EXPECT_EQ(textOf(fresh.liveCertificates()), c.liveText);
        EXPECT_EQ(textOf(fresh.testCertificates()), c.testText);
    }
}

// A failed load leaves the mode as it was, logs the failure whole and answers its bare code.
TEST_F(AbstractCertificateLoaderTest, AFailedLoadKeepsTheModeAndLogsTheCause) {
    ASSERT_EQ(loader.load().getCode(), 2000u);
    loader.failing = true;
    log.clear();

    // The load fails with 2004 inside fill. The code survives but the text "block too big" does
    // not, so the returned text starts with the "Error returned" that the policy overload adds.
    QDResult failed = loader._load(std::make_shared<SimpleCertificatePolicy>(false));
    EXPECT_EQ(failed.getCode(), 2004u);
    EXPECT_EQ(std::string(failed.getText()).rfind("Error returned at , abstractcertificateloader.cpp:", 0),
              0u)
        << failed.getText();
    EXPECT_TRUE(loader.isLive());
    EXPECT_EQ(loader.testCertificates().getSize(), 0u);

    const std::vector<QDLogCapture::Record> records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 3);
    EXPECT_EQ(
        records[0].message.rfind("AbstractCertificateLoader::_load: failed to load test certificates", 0), 0u)
        << records[0].message;
    // The cause's text reaches only the log line.
    EXPECT_NE(records[0].message.find("block too big"), std::string::npos) << records[0].message;
}

TEST_F(AbstractCertificateLoaderTest, APolicyFailureIsHandedUp) {
    QDResult failed = loader._load(std::make_shared<FailingPolicy>());
    // 2006 is the policy's own code; its text is kept and "Error returned" follows it after a
    // newline and a tab.
    EXPECT_EQ(failed.getCode(), 2006u);
    EXPECT_EQ(std::string(failed.getText())
                  .rfind("no policy\n\tError returned at , abstractcertificateloader.cpp:", 0),
              0u)
        << failed.getText();
    EXPECT_FALSE(loader.isLive());
    EXPECT_FALSE(loader.isTest());

    // A null policy fails the parameter check with 2005.
    EXPECT_EQ(loader._load(ICertificatePolicyPtr()).getCode(), 2005u);
}

}  // namespace
}  // namespace comm::crypto
