/*
 * Exercises QDResult: the default success, where errors begin, the 65534-character text bound and
 * lines joined by "\n\t". It also covers the severity rules, the constructors that add a location
 * line and merging another result. Copies and conversion to and from QDResultRecord close it out.
 */
#include "qdrt/core/QDResult.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/core/QDSourceLocation.h"

namespace {

// Same location format as the macros produce, so each expected text can be built from a line
// number.
std::string resultTextHere(uint32_t line) {
    return qdFormatSourceLocation(nullptr, __FILE__, line).c_str();
}

TEST(QDResult, DefaultIsASuccessWithoutText) {
    QDResult result;
    EXPECT_EQ(result.getCode(), 0u);
    EXPECT_FALSE(result._isQDResultError());
    EXPECT_EQ(result.getSeverity(), 0);
    EXPECT_TRUE(result.isTextEmpty());
    EXPECT_STREQ(result.getText(), "");
}

TEST(QDResult, ErrorsStartAt2001ComparedSigned) {
    struct Case {
        QDResultCode code;
        bool error;
    } cases[] = {{0, false}, {1006, false}, {2000, false}, {2001, true}, {13505, true}, {0x80000000u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QDResult(c.code)._isQDResultError(), c.error);
    }
}

TEST(QDResult, FormattedTextIsCutTo65534Characters) {
    std::string longText(70000, 'x');
    // 70000 characters come back cut to the first 65534, the QDShortString bound, rather than
    // being refused.
    QDResult result(QDError::eSomeError, "%s", longText.c_str());
    EXPECT_EQ(std::string(result.getText()), longText.substr(0, 65534));

    // A null format leaves the text empty instead of failing.
    EXPECT_TRUE(QDResult(QDError::eSomeError, static_cast<const char*>(nullptr)).isTextEmpty());
    QDResult withSeverity(int8_t{3}, QDError::eNotFound, "%d items", 7);
    EXPECT_STREQ(withSeverity.getText(), "7 items");
    EXPECT_EQ(withSeverity.getSeverity(), 3);
}

TEST(QDResult, AppendedLinesAreSeparatedAndBounded) {
    QDResult result(QDError::eBadFormat);
    ASSERT_TRUE(result.appendText("first %d", 1));
    ASSERT_TRUE(result.appendText(std::string("second")));
    EXPECT_STREQ(result.getText(), "first 1\n\tsecond");

    EXPECT_FALSE(result.appendText(static_cast<const char*>(nullptr)));
    // An empty text is refused, and the severity given with it (6) is not applied either, as the
    // next checks show.
    EXPECT_FALSE(result.appendText(int8_t{6}, std::string()));
    EXPECT_STREQ(result.getText(), "first 1\n\tsecond");
    EXPECT_EQ(result.getSeverity(), 0);

    // This form sets the code and the severity along with the appended line.
    ASSERT_TRUE(result.appendText(int8_t{3}, QDError::eNotFound, std::string("third")));
    EXPECT_EQ(result.getSeverity(), 3);
    EXPECT_EQ(result.getCode(), QDError::eNotFound);

    QDResult full(QDError::eSomeError, "%s", std::string(65530, 'x').c_str());
    ASSERT_TRUE(full.appendText("%s", "abcdef"));
    // After 65530 characters only the separator and "a" of "abcdef" are kept, yet appendText still
    // reports true.
    EXPECT_EQ(std::string(full.getText()).substr(65530), "\n\ta");
}

TEST(QDResult, RaiseSeverityIgnoresLevels4And5) {
    QDResult result;
    // Levels 4 and 5 leave the severity unchanged; otherwise the higher level stays, so 6 followed
    // by 3 keeps 6.
    result.raiseSeverity(5);
    EXPECT_EQ(result.getSeverity(), 0);
    result.raiseSeverity(4);
    EXPECT_EQ(result.getSeverity(), 0);
    result.raiseSeverity(6);
    result.raiseSeverity(3);
    EXPECT_EQ(result.getSeverity(), 6);
}

TEST(QDResult, LocationForms) {
    uint32_t line = __LINE__;
    // The location form writes the given text, then " at ", then the formatted location.
    QDResult occurred(QDError::eNotFound, "Error occurred", __FILE__, line, nullptr);
    EXPECT_EQ(occurred.getText(), "Error occurred at " + resultTextHere(line));
    occurred.raiseSeverity(3);

    // Handing a result up keeps its code and severity and adds one "returned" line.
    QDResult returned(occurred, "Error returned", __FILE__, line + 1, nullptr);
    EXPECT_EQ(returned.getCode(), QDError::eNotFound);
    EXPECT_EQ(returned.getSeverity(), 3);
    EXPECT_EQ(returned.getText(), "Error occurred at " + resultTextHere(line) + "\n\tError returned at " +
                                      resultTextHere(line + 1));

    // Giving a new code adds a line that names the old code's number and name, while the severity
    // carries over.
    QDResult recoded(occurred, QDError::eIOError, __FILE__, line, nullptr);
    EXPECT_EQ(recoded.getCode(), QDError::eIOError);
    EXPECT_EQ(recoded.getSeverity(), 3);
    EXPECT_EQ(recoded.getText(), "Error occurred at " + resultTextHere(line) +
                                     "\n\tError (2008) \"QDError::eNotFound\" returned at " +
                                     resultTextHere(line));

    // Recoding to eNoError drops both the text and the severity.
    QDResult cleared(occurred, QDError::eNoError, __FILE__, line, nullptr);
    EXPECT_EQ(cleared.getCode(), QDError::eNoError);
    EXPECT_EQ(cleared.getSeverity(), 0);
    EXPECT_TRUE(cleared.isTextEmpty());

    // With an explanation, the added line starts with that text and then names the old code.
    QDResult explained(occurred, QDError::eBadFormat, "Bad header", __FILE__, line, nullptr);
    EXPECT_EQ(explained.getCode(), QDError::eBadFormat);
    EXPECT_EQ(explained.getText(), "Error occurred at " + resultTextHere(line) +
                                       "\n\tBad header, error (2008) \"QDError::eNotFound\" at " +
                                       resultTextHere(line));
}

TEST(QDResult, AppendResultMergesOnlyErrors) {
    QDResult result;
    // A non-error result such as eYes is not merged, so the text stays empty.
    result.appendResult(QDResult(QDStatus::eYes, "ignored"), QD_LOCATION);
    EXPECT_EQ(result.getCode(), 0u);
    EXPECT_TRUE(result.isTextEmpty());

    uint32_t line = __LINE__;
    // The first error merged supplies the code, with an "Appended:" line followed by its own text
    // in brackets.
    result.appendResult(QDResult(QDError::eNotFound, "missing"), __FILE__, line, nullptr);
    EXPECT_EQ(result.getCode(), QDError::eNotFound);
    EXPECT_EQ(result.getText(),
              "Appended: (2008) \"QDError::eNotFound\" at " + resultTextHere(line) + "\n\t[missing]");

    // A later error does not replace the code already taken.
    result.appendResult(QDResult(QDError::eBusy), __FILE__, line, nullptr);
    EXPECT_EQ(result.getCode(), QDError::eNotFound);
    EXPECT_EQ(result.getSeverity(), 0);
}

TEST(QDResult, CopiesAndRecords) {
    QDResult original(int8_t{2}, QDError::eBusy, "busy");
    // The copy holds its own text, so a later append to the original does not show in it.
    QDResult copy(original);
    ASSERT_TRUE(original.appendText("later"));
    EXPECT_STREQ(copy.getText(), "busy");
    EXPECT_EQ(copy.getSeverity(), 2);

    const QDResult& alias = copy;
    // Self-assignment must leave the text intact.
    copy = alias;
    EXPECT_STREQ(copy.getText(), "busy");

    QDResultRecord record = original;
    EXPECT_EQ(record.code, QDError::eBusy);
    EXPECT_EQ(record.text, "busy\n\tlater");
    QDResult fromRecord(record);
    // A result rebuilt from the record reads severity 0, although the original had 2.
    EXPECT_EQ(fromRecord.getSeverity(), 0);
    EXPECT_STREQ(fromRecord.getText(), "busy\n\tlater");
}

}  // namespace
