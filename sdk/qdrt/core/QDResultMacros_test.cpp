/*
 * Checks that the check macros return their code with the condition text and location. It also
 * checks that QD_ERROR_OCCURRED and QD_RETURN_IF_ERROR build a two-line trail, and that success
 * passes through untouched.
 */
#include "qdrt/core/QDResultMacros.h"

#include <gtest/gtest.h>

#include <string>

#include "qdrt/core/QDSourceLocation.h"

namespace {

// Set just before a check macro runs, because the macro records __LINE__ of its own line, which
// the test must rebuild.
uint32_t gCheckLine = 0;

// Formats a location exactly as QD_LOCATION does, with no function name, so expected texts match
// the produced ones.
std::string here(uint32_t line) {
    return qdFormatSourceLocation(nullptr, __FILE__, line).c_str();
}

QDResult checkPositive(int value) {
    // __LINE__ + 1 is the line of the macro below, so this assignment must stay directly above it.
    gCheckLine = __LINE__ + 1;
    QD_CHECK_PARAMETER(value > 0);
    return QDError::eNoError;
}

QDResult checkOpen(bool open) {
    gCheckLine = __LINE__ + 1;
    QD_CHECK_STATE(open);
    return QDError::eNoError;
}

QDResult failAt(uint32_t& line) {
    line = __LINE__ + 1;
    return QD_ERROR_OCCURRED(QDError::eNotFound);
}

QDResult passUp(QDResult inner, uint32_t& line) {
    line = __LINE__ + 1;
    // A success does not return here, so eNo turns into eYes with no text; an error returns with
    // the "Error returned" line.
    QD_RETURN_IF_ERROR(inner);
    return QDStatus::eYes;
}

TEST(QDResultMacros, FailedChecksReturnTheirCodeAndText) {
    EXPECT_EQ(checkPositive(1).getCode(), QDError::eNoError);
    QDResult parameter = checkPositive(0);
    EXPECT_EQ(parameter.getCode(), QDError::eBadParameter);
    EXPECT_EQ(parameter.getText(), "Parameter check \"value > 0\" failed at " + here(gCheckLine) + ".");

    QDResult state = checkOpen(false);
    EXPECT_EQ(state.getCode(), QDError::eBadState);
    EXPECT_EQ(state.getText(), "Parameter check \"open\" failed at " + here(gCheckLine) + ".");
}

TEST(QDResultMacros, ErrorsOccurAndArePassedUp) {
    uint32_t occurredLine = 0;
    uint32_t returnedLine = 0;
    QDResult result = passUp(failAt(occurredLine), returnedLine);
    EXPECT_EQ(result.getCode(), QDError::eNotFound);
    // The trail reads the origin line first, then the hand-up line after the "\n\t" separator.
    EXPECT_EQ(result.getText(),
              "Error occurred at " + here(occurredLine) + "\n\tError returned at " + here(returnedLine));

    QDResult success = passUp(QDStatus::eNo, returnedLine);
    EXPECT_EQ(success.getCode(), QDStatus::eYes);
    EXPECT_TRUE(success.isTextEmpty());
}

}  // namespace
