/*
 * Feeds the parser tables of values and compares the scheme and the parameters, copied into a
 * std::map of std::string. The good cases show trimming, quoted values holding ',' and '=',
 * repeated names, names differing only in case, and a second challenge in one value read as a
 * parameter name. The bad cases check the code, the start of the message, and what was kept before
 * the failure.
 */
#include "sockets/jhttp/JHttpAuthHeaderValueParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace sockets::jhttp {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Copies into std::string pairs so that EXPECT_EQ can compare them with the table's maps.
std::map<std::string, std::string> parametersOf(const JHttpAuthHeaderValueParser& parser) {
    std::map<std::string, std::string> parameters;
    for (const auto& [name, value] : parser.getParameters()) {
        parameters[name.c_str()] = value.c_str();
    }
    return parameters;
}

TEST(JHttpAuthHeaderValueParser, ReadsSchemesAndParameters) {
    const struct {
        const char* value;
        const char* scheme;
        std::map<std::string, std::string> parameters;
    } cases[] = {
        {"Bearer", "Bearer", {}},
        {"  Bearer  ", "Bearer", {}},
        {"\r\nBearer\t", "Bearer", {}},
        {"Basic realm=x", "Basic", {{"realm", "x"}}},
        {"Basic realm=x,", "Basic", {{"realm", "x"}}},
        {"Basic realm = x ,  ", "Basic", {{"realm", "x"}}},
        {"Bearer realm=api, error=invalid_token", "Bearer", {{"realm", "api"}, {"error", "invalid_token"}}},
        {"Bearer realm=api, error=invalid_token, error_description=\"The token, it expired \"",
         "Bearer",
         {{"realm", "api"}, {"error", "invalid_token"}, {"error_description", "The token, it expired "}}},
        {"Bearer a=\"\",b=\"x=y\"", "Bearer", {{"a", ""}, {"b", "x=y"}}},
        {"Negotiate abc==", "Negotiate", {{"abc", "="}}},
        {"Bearer error=x, error=y", "Bearer", {{"error", "y"}}},
        {"Bearer Realm=a, realm=b", "Bearer", {{"Realm", "a"}, {"realm", "b"}}},
        {"Basic realm=a, Digest realm=b", "Basic", {{"realm", "a"}, {"Digest realm", "b"}}},
        {"Bearer\tx=1\r\n,\ty=2", "Bearer", {{"x", "1"}, {"y", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        JHttpAuthHeaderValueParser parser;
        ASSERT_EQ(QDError::eNoError, parser.parse(c.value).getCode());
        EXPECT_STREQ(c.scheme, parser.getScheme().c_str());
        EXPECT_EQ(c.parameters, parametersOf(parser));
    }
}

// Checked with StartsWith, since more text may follow the message, as the trailing "at " in some
// rows shows.
TEST(JHttpAuthHeaderValueParser, RefusesMalformedValues) {
    const struct {
        const char* value;
        const char* text;
        const char* scheme;
        std::map<std::string, std::string> parameters;  // what was read before the failure
    } cases[] = {
        {"", "Missing scheme name", "", {}},
        {" \t\r\n", "Missing scheme name", "", {}},
        {"Negotiate abc", "Malformed auth scheme parameter at ", "Negotiate", {}},
        {"Basic a=1, b", "Malformed auth scheme parameter at ", "Basic", {{"a", "1"}}},
        {"Basic a, b=1", "Missing auth scheme parameter value", "Basic", {}},
        {"Basic a=", "Missing auth scheme parameter value", "Basic", {}},
        {"Basic a=   ", "Missing auth scheme parameter value", "Basic", {}},
        {"Basic =1", "Missing auth scheme parameter name", "Basic", {}},
        {"Basic a=1,  =2", "Missing auth scheme parameter name", "Basic", {{"a", "1"}}},
        {"Basic a=\"open", "Malformed auth scheme parameter value", "Basic", {}},
        {"Digest realm=a, nonce=b stale=true",
         "Malformed auth scheme parameter value",
         "Digest",
         {{"realm", "a"}}},
        {"Basic a=\"x\"y", "Malformed auth scheme parameter value", "Basic", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        JHttpAuthHeaderValueParser parser;
        const QDResult result = parser.parse(c.value);
        EXPECT_EQ(QDError::eBadFormat, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
        EXPECT_STREQ(c.scheme, parser.getScheme().c_str());
        EXPECT_EQ(c.parameters, parametersOf(parser));
    }
}

// A later parse drops the earlier scheme and parameters.
TEST(JHttpAuthHeaderValueParser, ParseReplacesEarlierResults) {
    JHttpAuthHeaderValueParser parser;
    ASSERT_EQ(QDError::eNoError, parser.parse("Basic realm=a").getCode());
    ASSERT_EQ(QDError::eNoError, parser.parse("Bearer").getCode());
    EXPECT_STREQ("Bearer", parser.getScheme().c_str());
    EXPECT_TRUE(parser.getParameters().empty());

    // The unclosed quote fails in parseValue, and the text of a failure handed up through the
    // helpers carries the "Error returned at" trail.
    const QDResult result = parser.parse("Basic a=1, b=\"");
    EXPECT_THAT(result.getText(), HasSubstr("\n\tError returned at "));
}

}  // namespace
}  // namespace sockets::jhttp
