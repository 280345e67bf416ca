/*
 * Tests appendOpensslErrors and checkOpensslReturn against errors raised on the test thread's own
 * OpenSSL queue. Each test checks result codes, the text lines produced and whether the queue was
 * drained.
 */
#include "qdrt/crypto/OpensslErrors.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <string>
#include <vector>

#include "qdrt/crypto/testing/CryptoTestSupport.h"

namespace kelcrypto {
namespace openssl {
namespace {

using testing::resultLines;

// Queues one error of the calling thread with data text.
void queueError(int reason, const char* data) {
    // ERR_raise_data stores the formatted text as string data, which is what makes
    // appendOpensslErrors print the 'Error data' form.
    ERR_raise_data(ERR_LIB_USER, reason, "%s", data);
}

class OpensslErrorsTest : public ::testing::Test {
protected:
    // Clearing the queue before and after each test keeps errors from one test, or from other
    // code, out of the next test's queue.
    void SetUp() override { ERR_clear_error(); }
    void TearDown() override { ERR_clear_error(); }
};

TEST_F(OpensslErrorsTest, SuccessLeavesTheQueueUntouched) {
    queueError(1, "pending");
    QDResult result = appendOpensslErrors(QDResult(2000u, "kept"));
    EXPECT_EQ(result.getCode(), 2000u);
    EXPECT_STREQ(result.getText(), "kept");
    // The queued error is still there, because a success result must not consume it.
    EXPECT_NE(ERR_peek_error(), 0u);
}

TEST_F(OpensslErrorsTest, ErrorWithEmptyQueueIsUnchanged) {
    QDResult result = appendOpensslErrors(QDResult(int8_t{3}, 2017u, "%s", "first line"));
    EXPECT_EQ(result.getCode(), 2017u);
    EXPECT_EQ(result.getSeverity(), 3);
    EXPECT_STREQ(result.getText(), "first line");
}

TEST_F(OpensslErrorsTest, QueuedErrorsBecomeLinesOldestFirst) {
    queueError(1, "first");
    queueError(2, "second");
    queueError(3, "third");
    QDResult result = appendOpensslErrors(QDResult(2001u, "failed"));
    EXPECT_EQ(result.getCode(), 2001u);
    std::vector<std::string> lines = resultLines(result);
    // Three queued errors plus the result's own text make four lines.
    ASSERT_EQ(lines.size(), 4u) << result.getText();
    EXPECT_EQ(lines[0], "failed");
    const char* kData[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kData[i]);
        const std::string& line = lines[i + 1];
        EXPECT_EQ(line.rfind("OpenSSL error code ", 0), 0u) << line;
        EXPECT_NE(line.find(" in "), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(" : Error data <") + kData[i] + "> : Message <"), std::string::npos)
            << line;
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(OpensslErrorsTest, CheckOpensslReturn) {
    EXPECT_EQ(checkOpensslReturn(1).getCode(), 2000u);
    // Any answer but 1 counts as a failure, including 2 and -1. The queue is empty at this point.
    for (int rc : {0, -1, 2}) {
        SCOPED_TRACE(rc);
        EXPECT_EQ(checkOpensslReturn(rc).getCode(), 2001u);
    }
    queueError(4, "cause");
    QDResult failed = checkOpensslReturn(0);
    // The bare failure adds no line of its own, so the single line is the queued error.
    ASSERT_EQ(resultLines(failed).size(), 1u);
    EXPECT_NE(resultLines(failed)[0].find("Error data <cause>"), std::string::npos);
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
