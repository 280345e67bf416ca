/*
 * Checks that the embedded loader fills the block the policy chooses with exactly the compiled-in
 * text, logs one line per load, and repeats its last load on reload.
 */
#include "sockets/linksec/crypto/EmbeddedCertificateLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/linksec/crypto/SimpleCertificatePolicy.h"
#include "sockets/linksec/stream/certs/CTrustedCerts.h"
#include "sockets/linksec/testing/LinkSecTesting.h"

namespace comm::crypto {
namespace {

using linksec::stream::certs::CTrustedCerts;
using linksec::testing::readCertificates;
using linksec::testing::textOf;

// Reads the set straight from CTrustedCerts as the expected value. It uses EXPECT rather than
// ASSERT because a fatal assertion cannot sit in a function that returns a value.
std::string embeddedLive() {
    QDMemBlock block;
    EXPECT_EQ(CTrustedCerts::loadLive(block).getCode(), 2000u);
    return textOf(block);
}

std::string embeddedTest() {
    QDMemBlock block;
    EXPECT_EQ(CTrustedCerts::loadTest(block).getCode(), 2000u);
    return textOf(block);
}

class EmbeddedCertificateLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    QDLogCapture log;
    EmbeddedCertificateLoader loader;
};

TEST_F(EmbeddedCertificateLoaderTest, LoadTakesTheLiveSet) {
    ASSERT_EQ(loader.load().getCode(), 2000u);
    EXPECT_TRUE(loader.isLive());
    EXPECT_FALSE(loader.isTest());
    EXPECT_EQ(textOf(loader.liveCertificates()), embeddedLive());
    // 16 is the size of the live set. The test block stays empty because load never asks for it.
    EXPECT_EQ(readCertificates(textOf(loader.liveCertificates())).size(), 16u);
    EXPECT_EQ(loader.testCertificates().getSize(), 0u);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"AbstractCertificateLoader::_load: loaded live certificates"});
    // 1 is the level the success line is logged at.
    EXPECT_EQ(log.records().at(0).level, 1);
}

TEST_F(EmbeddedCertificateLoaderTest, ATestPolicyTakesTheTestSetOnly) {
    ASSERT_EQ(loader._load(std::make_shared<SimpleCertificatePolicy>(false)).getCode(), 2000u);
    EXPECT_TRUE(loader.isTest());
    EXPECT_FALSE(loader.isLive());
    EXPECT_EQ(textOf(loader.testCertificates()), embeddedTest());
    EXPECT_EQ(loader.liveCertificates().getSize(), 0u);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"AbstractCertificateLoader::_load: loaded test certificates"});
}

TEST_F(EmbeddedCertificateLoaderTest, ReloadRepeatsTheLastLoad) {
    QDResult nothing = loader.reload();
    // Nothing was loaded yet, so the mode is eNothing and the mode overload answers 2019; the text
    // is its "Error returned".
    EXPECT_EQ(nothing.getCode(), 2019u);
    EXPECT_EQ(std::string(nothing.getText()).rfind("Error returned at , abstractcertificateloader.cpp:", 0),
              0u)
        << nothing.getText();
    EXPECT_FALSE(loader.isLive());
    EXPECT_FALSE(loader.isTest());

    ASSERT_EQ(loader._load(std::make_shared<SimpleCertificatePolicy>(false)).getCode(), 2000u);
    // reload repeats the test load, the stored mode, and still leaves the live block untouched.
    ASSERT_EQ(loader.reload().getCode(), 2000u);
    EXPECT_TRUE(loader.isTest());
    EXPECT_EQ(textOf(loader.testCertificates()), embeddedTest());
    EXPECT_EQ(loader.liveCertificates().getSize(), 0u);
}

}  // namespace
}  // namespace comm::crypto
