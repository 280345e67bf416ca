/*
 * Checks the three lookup stages against fixed expectations: named codes, range texts and the
 * fallback. It also shows that providers answer in registration order, and only for codes that
 * have no built-in name.
 */
#include "qdrt/core/QDResultCodeName.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a code with its expected name; 0, 1207, 1300, 3503 and 13402 all expect the same
// text as the final fallback.
TEST(QDResultCodeName, NamedCodesAndRangeTexts) {
    struct Case {
        QDResultCode code;
        const char* name;
    } cases[] = {
        {0, "unrecognized error code"},
        {1006, "QDStatus::eTruncated"},
        {1099, "unrecognized status code"},
        {1200, "QDHttpStatus::eOK"},
        {1207, "unrecognized error code"},
        {1300, "unrecognized error code"},
        {2000, "QDError::eNoError"},
        {2008, "QDError::eNotFound"},
        {2027, "unrecognized basic error code"},
        {2036, "QDError::eErrorCount"},
        {3004, "unrecognized thread error code"},
        {3502, "QDProcessError::eSignaled"},
        {3503, "unrecognized error code"},
        {5000, "compression error code"},
        {9003, "security error code"},
        {12521, "QDCCLError::eCease"},
        {12522, "component connection error code"},
        {13302, "QDHttpError::eFound"},
        {13402, "unrecognized error code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(qdResultCodeName(c.code), c.name);
    }
}

// Providers are process-wide: these answer only codes no other test names.
const char* nameOf7777(QDResultCode code) {
    return code == 7777 ? "Broker::eSeven" : nullptr;
}

const char* nameOf7777And7778(QDResultCode code) {
    // Also claims QDError::eNotFound, so the last check of the next test shows the built-in name
    // winning over any provider.
    return code == 7777 || code == 7778 || code == QDError::eNotFound ? "Broker::eLater" : nullptr;
}

TEST(QDResultCodeName, ProvidersAnswerInRegistrationOrderForUnnamedCodes) {
    // Ignored, so the list never holds a node whose provider would be called through null.
    registerCodeNameProvider(nullptr);
    registerCodeNameProvider(nameOf7777);
    registerCodeNameProvider(nameOf7777And7778);
    // 7777 is matched by both providers; the first registered answers. 7778 only the second knows,
    // and 7779 neither, so it gets its range text.
    EXPECT_STREQ(qdResultCodeName(7777), "Broker::eSeven");
    EXPECT_STREQ(qdResultCodeName(7778), "Broker::eLater");
    EXPECT_STREQ(qdResultCodeName(7779), "broker error code");
    EXPECT_STREQ(qdResultCodeName(2008), "QDError::eNotFound");
}

}  // namespace
