/*
 * Tests Result, a public failure code with a text built of lines, and ResultTranslator over it.
 * Appending puts each later line after a newline and a tab; a null line is refused and leaves code
 * and text alone; a copy's lines stay its own. fromQDResult maps an internal code to a public one
 * and keeps the text, and toQDResult maps it back, taking the text as plain data.
 */
#include "endpoint/sdk/api/types/Result.h"

#include <gtest/gtest.h>

#include <string>

#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/core/QDSourceLocation.h"

namespace endpoint::sdk::api::types {
namespace {

TEST(Result, AppendsLinesToItsText) {
    Result result(2016);
    EXPECT_EQ(result.text(), "");

    EXPECT_EQ(result.appendText("first").getCode(), QDError::eNoError);
    EXPECT_EQ(result.appendText(std::string("second")).getCode(), QDError::eNoError);
    // The first line starts the text without a separator; only the lines after it get "\n\t".
    EXPECT_EQ(result.text(), "first\n\tsecond");

    // The cast makes the call take the const char* overload, the one that refuses a null text.
    const QDResult refused = result.appendText(static_cast<const char*>(nullptr));
    EXPECT_EQ(refused.getCode(), QDError::eBadParameter);
    EXPECT_EQ(result.text(), "first\n\tsecond");
    EXPECT_EQ(result.code(), 2016u);
}

TEST(Result, ConstructionTakesTheTextAsItsFirstLine) {
    EXPECT_EQ(Result(2001, static_cast<const char*>(nullptr)).text(), "");
    EXPECT_EQ(Result(2001, "").text(), "");

    Result fromText(2001, "cause");
    ASSERT_EQ(fromText.appendText("passed up").getCode(), QDError::eNoError);
    EXPECT_EQ(fromText.text(), "cause\n\tpassed up");
}

TEST(Result, AppendingToACopyLeavesTheOriginal) {
    const Result original(2001, "cause");
    Result copy = original;
    ASSERT_EQ(copy.appendText("more").getCode(), QDError::eNoError);
    EXPECT_EQ(original.text(), "cause");
    EXPECT_EQ(copy.text(), "cause\n\tmore");
}

TEST(Result, CrossesToAndFromInternalResults) {
    const QDResult cause(QDHttpError::eNotFound, "Error occurred", QD_LOCATION);
    const QDResult internal(cause, "Error returned", QD_LOCATION);

    const Result result = Result::fromQDResult(internal);
    // The internal not-found HTTP code reaches the host as 3404.
    EXPECT_EQ(result.code(), 3404u);
    EXPECT_EQ(result.text(), internal.getText());

    const QDResult back = result.toQDResult();
    EXPECT_EQ(back.getCode(), QDHttpError::eNotFound);
    EXPECT_STREQ(back.getText(), internal.getText());

    // The text is data, never a format.
    const QDResult percent = Result(2001, "100% %s %n").toQDResult();
    // Public 2001 comes back as the general internal error, and the percent signs stay literal.
    EXPECT_EQ(percent.getCode(), QDError::eSomeError);
    EXPECT_STREQ(percent.getText(), "100% %s %n");

    const QDResult bare = Result(2016).toQDResult();
    // 2016 comes back as eBadIndex, and an empty text gives no internal text.
    EXPECT_EQ(bare.getCode(), QDError::eBadIndex);
    EXPECT_TRUE(bare.isTextEmpty());
}

TEST(ResultTranslator, ReportsCodeAndReason) {
    // This internal code is expected to surface as public 2007.
    const QDResult internal(QDThreadError::eNotInitialized, "Error occurred", QD_LOCATION);
    const struct {
        const char* name;
        ResultTranslator translator;
        vantor::RCode code;
        std::string reason;
    } cases[] = {
        {"empty", ResultTranslator(), 0, ""},
        {"code alone", ResultTranslator(2008), 2008, ""},
        {"code and text", ResultTranslator(2005, "bad"), 2005, "bad"},
        {"code and null text", ResultTranslator(2005, static_cast<const char*>(nullptr)), 2005, ""},
        {"internal result", ResultTranslator(internal), 2007, internal.getText()},
        {"result value", ResultTranslator(Result(3404, "gone")), 3404, "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.translator.code(), c.code);
        // Checked first so that the comparison with a std::string never reads a null pointer; the
        // cases without a text still need a pointer to an empty one.
        ASSERT_NE(c.translator.reason(), nullptr);
        EXPECT_EQ(c.translator.reason(), c.reason);
    }
}

}  // namespace
}  // namespace endpoint::sdk::api::types
