/*
 * Tests both derived analysers over one table of answers, plus the base analyser's parsing and its
 * JSON content-type check. Each row gives the content type and body, then the expected code and
 * text for the 400 analyser and for the 403 analyser. A row without an error object expects
 * success with an empty text from both.
 */
#include "comm/oauth/session/HttpAuthResponseAnalyzer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "comm/oauth/session/HttpAuthBadRequestAnalyzer.h"
#include "comm/oauth/session/HttpAuthForbiddenAnalyzer.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using ::testing::StartsWith;

constexpr const char* kJson = "application/json";

// A null content type yields a list with no Content-Type header at all.
HttpHeaderList headersOf(const char* contentType) {
    HttpHeaderList headers;
    if (contentType != nullptr) {
        headers.push_back({"Content-Type", contentType});
    }
    return headers;
}

QDMemBlock bodyOf(const std::string& text) {
    // Uses the string's size, so the empty-body row gives a block of size 0.
    return QDMemBlock(text.data(), text.size());
}

struct AnswerCase {
    const char* name;
    const char* contentType;
    std::string body;
    // Expected of the 400 and of the 403 analyser; 2000 with an empty text when no error object.
    QDResultCode badRequestCode;
    const char* badRequestText;
    QDResultCode forbiddenCode;
    const char* forbiddenText;
};

// Failure texts are checked as prefixes, because the location after " at " differs by build.
void expectResult(const QDResult& result, QDResultCode code, const char* text) {
    EXPECT_EQ(code, result.getCode());
    if (code == QDError::eNoError) {
        EXPECT_STREQ("", result.getText());
    } else {
        // A new failure: the text, then " at " and the analyser's location.
        EXPECT_THAT(result.getText(), StartsWith(std::string(text) + " at "));
    }
}

TEST(HttpAuthResponseAnalyzer, TurnsErrorObjectsIntoResults) {
    const QDResultCode ok = QDError::eNoError;
    // In this table an invalid_request from the 400 analyser becomes eUnexpected, any other error
    // object becomes eBadProtocol, and the 403 analyser gives eNoAccess for insufficient scope.
    const QDResultCode malformed = QDError::eUnexpected;
    const QDResultCode authError = QDError::eBadProtocol;
    const QDResultCode scope = QDError::eNoAccess;
    // The "capitals" row shows that the 400 analyser matches invalid_request regardless of case.
    // The "insufficient_scope alone" row shows that a non-string scope counts as absent.
    const AnswerCase cases[] = {
        {"invalid_request with description", kJson,
         R"({"error":"invalid_request","error_description":"bad id"})", malformed,
         "Malformed authorization request: \"bad id\"", authError,
         "Authorization error: \"invalid_request\": \"bad id\""},
        {"invalid_request alone", kJson, R"({"error":"invalid_request"})", malformed,
         "Malformed authorization request", authError, "Authorization error: \"invalid_request\""},
        {"capitals", kJson, R"({"error":"INVALID_Request"})", malformed, "Malformed authorization request",
         authError, "Authorization error: \"INVALID_Request\""},
        {"other error with description", kJson, R"({"error":"server_busy","error_description":"later"})",
         authError, "Authorization error: \"server_busy\": \"later\"", authError,
         "Authorization error: \"server_busy\": \"later\""},
        {"description not a string", kJson, R"({"error":"server_busy","error_description":7})", authError,
         "Authorization error: \"server_busy\"", authError, "Authorization error: \"server_busy\""},
        {"insufficient_scope with scope and description", kJson,
         R"({"error":"insufficient_scope","scope":"read write","error_description":"needs write"})",
         authError, "Authorization error: \"insufficient_scope\": \"needs write\"", scope,
         "Insufficient authorization scope, need scope=\"read write\": \"needs write\""},
        {"insufficient_scope with description", kJson,
         R"({"error":"insufficient_scope","error_description":"needs write"})", authError,
         "Authorization error: \"insufficient_scope\": \"needs write\"", scope,
         "Insufficient authorization scope: \"needs write\""},
        {"insufficient_scope with scope", kJson, R"({"error":"Insufficient_Scope","scope":"write"})",
         authError, "Authorization error: \"Insufficient_Scope\"", scope,
         "Insufficient authorization scope, need scope=\"write\""},
        {"insufficient_scope alone", kJson, R"({"error":"insufficient_scope","scope":["write"]})", authError,
         "Authorization error: \"insufficient_scope\"", scope, "Insufficient authorization scope"},
        {"charset parameter", "Application/JSON;charset=UTF-8", R"({"error":"invalid_request"})", malformed,
         "Malformed authorization request", authError, "Authorization error: \"invalid_request\""},
        {"blank after the semicolon", "application/json; charset=utf-8", R"({"error":"invalid_request"})",
         malformed, "Malformed authorization request", authError, "Authorization error: \"invalid_request\""},
        {"text/plain", "text/plain", R"({"error":"invalid_request"})", ok, "", ok, ""},
        {"no content type", nullptr, R"({"error":"invalid_request"})", ok, "", ok, ""},
        {"array body", kJson, R"([{"error":"invalid_request"}])", ok, "", ok, ""},
        {"numeric error", kJson, R"({"error":400})", ok, "", ok, ""},
        {"no error member", kJson, R"({"error_description":"x"})", ok, "", ok, ""},
        {"not JSON", kJson, "invalid_request", ok, "", ok, ""},
        {"empty body", kJson, "", ok, "", ok, ""},
        // The values go in as data, never as a format.
        {"percent signs", kJson, R"({"error":"%s%n","error_description":"%d%%"})", authError,
         "Authorization error: \"%s%n\": \"%d%%\"", authError, "Authorization error: \"%s%n\": \"%d%%\""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpHeaderList headers = headersOf(c.contentType);
        const QDMemBlock body = bodyOf(c.body);
        // Both analysers read the same headers and body, so each row checks the 400 and 403
        // mappings side by side.
        const HttpAuthBadRequestAnalyzer badRequest(headers, body);
        const HttpAuthForbiddenAnalyzer forbidden(headers, body);
        // An expected failure code must coincide with isAuthError, and an expected success with
        // its absence.
        EXPECT_EQ(c.badRequestCode != ok, badRequest.isAuthError());
        EXPECT_EQ(c.forbiddenCode != ok, forbidden.isAuthError());
        expectResult(badRequest.getResult(), c.badRequestCode, c.badRequestText);
        expectResult(forbidden.getResult(), c.forbiddenCode, c.forbiddenText);
    }
}

TEST(HttpAuthResponseAnalyzer, ReadsWithoutSettingAResult) {
    // The base analyser reads the object but sets no result. Only the derived constructors do
    // that.
    const HttpAuthResponseAnalyzer analyzer(headersOf(kJson),
                                            bodyOf(R"({"error":"insufficient_scope","scope":"a"})"));
    EXPECT_TRUE(analyzer.isAuthError());
    EXPECT_EQ(QDError::eNoError, analyzer.getResult().getCode());
    EXPECT_STREQ("", analyzer.getResult().getText());
    EXPECT_STREQ("Insufficient authorization scope, need scope=\"a\"",
                 analyzer.formatInsufficientScope().c_str());
    // Formats can be built from any error object, even one whose "error" is not invalid_request.
    EXPECT_STREQ("Malformed authorization request", analyzer.formatMalformedRequest().c_str());
}

TEST(HttpAuthResponseAnalyzer, TellsJsonResponses) {
    EXPECT_TRUE(HttpAuthResponseAnalyzer::isJsonResponse(headersOf("application/json")));
    // A JSON-suffixed media type does not count as JSON here.
    EXPECT_FALSE(HttpAuthResponseAnalyzer::isJsonResponse(headersOf("application/problem+json")));
    EXPECT_FALSE(HttpAuthResponseAnalyzer::isJsonResponse(headersOf(nullptr)));
}

}  // namespace
}  // namespace comm::http::auth
