/*
 * Checks the exact records the reporting functions log, by capturing the logger's output with a
 * QDLogCapture attached for each test. single() turns the one record logged since its last call
 * into "level|function|component|message" and clears the capture, so each check sees only the call
 * just before it. The tests cover the result operations and their levels, bounded and unbounded
 * records, the severity labels, the error-only reports, location reports, assertion and
 * verification messages with their cuts, base names in test failures, and a failed requirement
 * raising after its report.
 */
#include "qdrt/log/QDResultReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/testing/QDLogCapture.h"

namespace {

class QDResultReportTest : public ::testing::Test {
protected:
    // ASSERT stops the test when another listener or target is already attached.
    void SetUp() override { ASSERT_TRUE(mLog.attach()); }
    void TearDown() override { mLog.detach(); }

    // The one record logged since the last call, as "level|function|component|message".
    std::string single() {
        std::vector<QDLogCapture::Record> records = mLog.records();
        // Cleared before the count is checked, so a failed check does not leak records into the
        // next one.
        mLog.clear();
        if (records.size() != 1) {
            ADD_FAILURE() << records.size() << " records";
            // An empty string makes the caller's comparison fail as well.
            return "";
        }
        const QDLogCapture::Record& record = records[0];
        return std::to_string(record.level) + "|" + record.function + "|" + record.component + "|" +
               record.message;
    }

    QDLogCapture mLog;
};

// The code piece expected for QDError::eNotFound.
const char kNotFound[] = "(2008) \"QDError::eNotFound\"";

QDResult notFound() {
    // A result with severity 3, code eNotFound and a text; result.log below shows 3 as its own
    // level.
    return QDResult(3, QDError::eNotFound, std::string("missing at , a.cpp:1"));
}

TEST_F(QDResultReportTest, ResultLogOperations) {
    const QDResult result = notFound();
    result.log("looking for %s", "x");
    EXPECT_EQ(single(), std::string("3|||looking for x\n\t") + kNotFound + "\n\tmissing at , a.cpp:1");
    // A null format adds no prefix line.
    result.log(nullptr);
    EXPECT_EQ(single(), std::string("3|||") + kNotFound + "\n\tmissing at , a.cpp:1");
    // An explicit level, and a result without text, so no text line follows.
    QDResult(QDError::eNoError).log(5, "stats");
    EXPECT_EQ(single(), "5|||stats\n\t(2000) \"QDError::eNoError\"");

    struct Case {
        // Pointer to each fixed-level member operation, called below on a fresh eSomeError result.
        void (QDResult::*operation)(const char*, ...) const noexcept;
        int32_t level;
    };
    const Case cases[] = {
        {&QDResult::logDebug, 0},    {&QDResult::logInfo, 1},   {&QDResult::logWarning, 2},
        {&QDResult::logError, 3},    {&QDResult::logLevel4, 4}, {&QDResult::logStatistics, 5},
        {&QDResult::logCritical, 6},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.level);
        (QDResult(QDError::eSomeError).*test.operation)("p");
        EXPECT_EQ(single(), std::to_string(test.level) + "|||p\n\t(2001) \"QDError::eSomeError\"");
    }
}

TEST_F(QDResultReportTest, OverlongPieces) {
    // A 65000-character text, with a 1000-character prefix, passes the bounded record limit.
    const QDResult result(QDError::eSomeError, std::string(65000, 't'));
    const std::string prefix(1000, 'p');
    // The result's own operations leave out the piece that would pass 65534 characters...
    result.log("%s", prefix.c_str());
    // Level 0 is the eSomeError result's own severity, and the text piece is left out while the
    // code piece stays.
    EXPECT_EQ(single(), "0|||" + prefix + "\n\t(2001) \"QDError::eSomeError\"");
    // ...while qdLogResult builds the whole record and the logger cuts the message.
    qdLogResult(-1, nullptr, result, "%s", prefix.c_str());
    std::string message = mLog.messages().at(0);
    // The logger cut the unbounded record to this length.
    EXPECT_EQ(message.size(), 65533u);
    // 31 characters: "\n\t" (2), the 28-character code piece, then the "\n" that starts the text
    // line.
    EXPECT_EQ(message.substr(1000, 31), "\n\t(2001) \"QDError::eSomeError\"\n");
}

TEST_F(QDResultReportTest, LogResultAtOwnOrGivenLevel) {
    // -1 picks the result's own severity 3, and "Fn" becomes the record's function.
    qdLogResult(-1, "Fn", notFound(), "own");
    EXPECT_EQ(single(), std::string("3|Fn||own\n\t") + kNotFound + "\n\tmissing at , a.cpp:1");
    qdLogResult(1, nullptr, QDResult(QDError::eNoError), nullptr);
    EXPECT_EQ(single(), "1|||(2000) \"QDError::eNoError\"");
}

TEST_F(QDResultReportTest, ReportLabelsBySeverity) {
    struct Case {
        int32_t severity;
        const char* label;
    };
    const Case cases[] = {
        {0, "Debug message"}, {1, "Information"}, {2, "Warning"}, {3, "Error"}, {5, ""}, {6, ""}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.severity);
        // The code converts to a result; the location shows the base name in lower case, as
        // qdFormatSourceLocation gives it.
        qdReportResult(test.severity, QDError::eSomeError, "/src/Report.CPP", 12, nullptr);
        // Severities 5 and 6 have an empty label, so their messages start with " at".
        EXPECT_EQ(single(), std::to_string(test.severity) + "|||" + test.label +
                                " at , report.cpp:12\n\t(2001) \"QDError::eSomeError\"");
    }
}

TEST_F(QDResultReportTest, ReportWithTextAndFunction) {
    qdReportResult(2, notFound(), "Lookup failed", "/a/F.cpp", 3, "Fn");
    EXPECT_EQ(single(),
              std::string("2|Fn||Lookup failed at Fn, f.cpp:3\n\t") + kNotFound + "\n\tmissing at , a.cpp:1");
}

TEST_F(QDResultReportTest, ReportsOnlyErrors) {
    // None of these success inputs may log anything.
    qdReportResultIfError(3, QDError::eNoError, "/a/f.cpp", 1, nullptr);
    qdReportResultIfError(3, QDStatus::eYes, "text", "/a/f.cpp", 1, nullptr);
    EXPECT_FALSE(qdCheckAndReportError(QDError::eNoError, "/a/f.cpp", 1, nullptr));
    EXPECT_FALSE(qdCheckAndReportErrorCode(QDError::eNoError, "/a/f.cpp", 1, nullptr));
    EXPECT_TRUE(mLog.records().empty());

    qdReportResultIfError(2, QDError::eSomeError, "/a/f.cpp", 1, nullptr);
    EXPECT_EQ(single(), "2|||Warning at , f.cpp:1\n\t(2001) \"QDError::eSomeError\"");
    qdReportResultIfError(2, QDError::eSomeError, "Text", "/a/f.cpp", 1, nullptr);
    EXPECT_EQ(single(), "2|||Text at , f.cpp:1\n\t(2001) \"QDError::eSomeError\"");
    EXPECT_TRUE(qdCheckAndReportError(notFound(), "/a/f.cpp", 2, nullptr));
    EXPECT_EQ(single(), std::string("3|||Error at , f.cpp:2\n\t") + kNotFound + "\n\tmissing at , a.cpp:1");
    EXPECT_TRUE(qdCheckAndReportErrorCode(QDError::eSomeError, "/a/f.cpp", 3, nullptr));
    EXPECT_EQ(single(), "3|||Error at , f.cpp:3\n\t(2001) \"QDError::eSomeError\"");
}

TEST_F(QDResultReportTest, LocationReports) {
    int member = 0;
    qdCheckPointerMemberReleased(nullptr, "mBuffer", "/a/f.cpp", 9, nullptr);
    EXPECT_TRUE(mLog.records().empty());
    // Any non-null address is reported, whatever it points to.
    qdCheckPointerMemberReleased(&member, "mBuffer", "/a/f.cpp", 9, nullptr);
    EXPECT_EQ(single(), "3|||Pointer member \"mBuffer\" should be deleted and set to NULL in , f.cpp:9");
    qdLogAtLocation(2, "Text", "/a/f.cpp", 4, "Fn");
    EXPECT_EQ(single(), "2|Fn||Text- Fn, f.cpp:4");
    // The expected text is the one qdResultFromHResult builds for "<COM call>".
    qdLogComCallFailure(static_cast<QDHResult>(0x80004005), "/a/f.cpp", 5, nullptr);
    EXPECT_EQ(single(), "3|||Method \"<COM call>\" returned HRESULT [0X80004005]. - , f.cpp:5");
}

TEST_F(QDResultReportTest, AssertionReports) {
    qdReportAssertionFailure(", f.cpp:1");
    EXPECT_EQ(single(), "6|||Assertion failure at , f.cpp:1");
    qdReportAssertionFailureAt(", f.cpp:1");
    EXPECT_EQ(single(), "6|||Assertion failure at , f.cpp:1.");

    const std::string longMessage(600, 'm');
    qdReportAssertionFailure("%s", ", f.cpp:2", longMessage.c_str());
    // The 600-character message is cut to 510.
    EXPECT_EQ(single(), "6|||Assertion failure at , f.cpp:2. " + std::string(510, 'm'));

    char buffer[8];
    // An 8-byte buffer keeps 6 characters of "value 12345".
    qdReportAssertionFailure(buffer, sizeof(buffer), "value %d", ", f.cpp:3", 12345);
    EXPECT_EQ(single(), "6|||Assertion failure at , f.cpp:3. value ");
    EXPECT_STREQ(buffer, "value ");
    qdReportAssertionFailure(nullptr, 0, "%s", ", f.cpp:4", longMessage.c_str());
    EXPECT_EQ(single(), "6|||Assertion failure at , f.cpp:4. " + std::string(510, 'm'));
    // Size 0 with a real buffer still uses the fallback, so the message is not cut to fit.
    qdReportAssertionFailure(buffer, 0, "%d", ", f.cpp:5", 7);
    EXPECT_EQ(single(), "6|||Assertion failure at , f.cpp:5. 7");
}

TEST_F(QDResultReportTest, VerifyAndTestFailures) {
    // The OS error is 2, and 5 is the variadic argument after it.
    qdReportVerifyFailure("x > 0", "value %d", "Here", 2, 5);
    EXPECT_EQ(single(), "3|||(x > 0) failed: value 5 in Here. (Last OS error: 2)");

    struct Case {
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"/src/dir/Check.cpp", "Check.cpp"},
        {"C:\\src\\Check.cpp", "Check.cpp"},
        {"/Top.cpp", "/Top.cpp"},
        {"plain.cpp", "plain.cpp"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        EXPECT_TRUE(qdReportBoostTestFailure("a == b", "ignored", test.file, 17));
        EXPECT_EQ(single(), std::string("3|||Boost test (a == b) failed in ") + test.shown +
                                " at line 17. (Last OS error: 0)");
    }
}

TEST_F(QDResultReportTest, RequirementReportsAndRaises) {
    // A requirement that holds logs nothing.
    QD_REQUIRE(1 + 1 == 2);
    EXPECT_TRUE(mLog.records().empty());

    // The line of the QD_REQUIRE two lines below, which the report's location must carry.
    const uint32_t line = __LINE__ + 2;
    try {
        QD_REQUIRE(1 + 1 == 3);
        FAIL() << "no exception";
    } catch (const QDRequireException& exception) {
        // The exception raised by a failed requirement has no message.
        EXPECT_EQ(exception.getMessage(), nullptr);
    }
    EXPECT_EQ(single(), "6|||Assertion failure at , qdresultreport_test.cpp:" + std::to_string(line));
}

}  // namespace
