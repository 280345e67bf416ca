/*
 * Checks through a log capture that a CScopeTrace writes its entry line while it is alive and its
 * exit line when its scope ends, and that a long text is cut.
 */
#include "sockets/linksec/stream/openssl/CScopeTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"

namespace linksec::stream::openssl {
namespace {

class CScopeTraceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    QDLogCapture log;
};

TEST_F(CScopeTraceTest, WritesEntryAndExitLinesAtDebugLevel) {
    {
        CScopeTrace trace("void f(int) %d", 7);
        // Only the entry line exists while trace is still in scope; the exit line appears after
        // the closing brace.
        EXPECT_EQ(log.messages(), std::vector<std::string>{">>> void f(int) 7"});
    }
    const std::vector<QDLogCapture::Record> records = log.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].message, "<<< void f(int) 7");
    EXPECT_EQ(records[0].level, 0);
    EXPECT_EQ(records[1].level, 0);
}

TEST_F(CScopeTraceTest, CutsTheTextTo1023Characters) {
    const std::string longText(2000, 'x');
    { CScopeTrace trace("%s", longText.c_str()); }
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    // Formatting 2000 characters into the 1024-byte buffer keeps the first 1023 and the
    // terminator.
    EXPECT_EQ(messages[0], ">>> " + longText.substr(0, 1023));
    EXPECT_EQ(messages[1], "<<< " + longText.substr(0, 1023));
}

}  // namespace
}  // namespace linksec::stream::openssl
