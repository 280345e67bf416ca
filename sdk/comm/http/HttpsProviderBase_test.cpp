/*
 * Checks HttpsProviderBase::validateRequest against a table of requests, each paired with a body
 * and the start of the refusal text it should get, where an empty text means the request must
 * pass. The cases also fix the order of the checks. The method is checked before the host and URI:
 * "method 7" has an empty host yet hears "Invalid HTTP method". The body is checked before the
 * host: "empty host after a faulty body" hears the bodiless refusal.
 */
#include "comm/http/HttpsProviderBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

using ::testing::StartsWith;

// Defaults to a non-empty host and URI, so only the cases that pass "" reach the host and URI
// checks.
HttpRequest request(int32_t method, const char* host = "server.test", const char* uri = "/") {
    HttpRequest made;
    made.method = method;
    made.host = host;
    made.uri = uri;
    return made;
}

// A body whose reader cannot tell its size.
IHttpBodyUploadInternalPtr unknownSize() {
    // The reader's size query fails. The bodiless check needs a success and a size of 0 to pass,
    // so GET refuses this body. The empty-body check passes on any failure, so POST takes it.
    return streamUpload(std::make_shared<ScriptedHttpBodyReader>(QDError::eNotFound, 0,
                                                                 ScriptedHttpBodyReader::stepsOf({10})));
}

// Only the prefix is built; the refusal goes on with a location, which is why the cases are
// matched with StartsWith.
std::string checkText(const char* condition) {
    return std::string("Parameter check \"") + condition + "\" failed at ";
}

TEST(HttpsProviderBase, ValidationRefusesTheFirstFaultOfARequestWith2005) {
    // The expected texts quote the checked expressions word for word, so rewording a check in
    // validateRequest breaks these expectations.
    const std::string bodiless = checkText("!( ::_isQDResultError(qdRes) ) && (bodySize == 0)");
    const std::string noUpload = checkText("bodyUploader.get() != nullptr");
    const std::string noReader = checkText("sourceReader.get() != nullptr");
    const std::string emptyBody = checkText("( ::_isQDResultError(qdRes) ) || (bodySize > 0)");
    const std::string noHost = checkText("request.host.isEmpty() == QDStatus::eNo");
    const std::string noUri = checkText("request.uri.isEmpty() == QDStatus::eNo");
    const std::string badMethod = "Invalid HTTP method at ";
    struct Case {
        const char* what;
        HttpRequest request;
        IHttpBodyUploadInternalPtr body;
        std::string refusal;  // the text's start; empty when the request passes
    };
    const Case cases[] = {
        {"GET without a body", request(0), nullptr, ""},
        {"GET with a body of no source", request(0), emptyUpload(), ""},
        {"GET with 0 bytes", request(0), memoryUpload(""), ""},
        {"GET with 10 bytes", request(0), memoryUpload("0123456789"), bodiless},
        {"GET of unknown size", request(0), unknownSize(), bodiless},
        {"DELETE with 10 bytes", request(3), memoryUpload("0123456789"), bodiless},
        {"HEAD with 10 bytes", request(4), memoryUpload("0123456789"), bodiless},
        {"OPTIONS with 10 bytes", request(6), memoryUpload("0123456789"), bodiless},
        {"POST with 10 bytes", request(1), memoryUpload("0123456789"), ""},
        {"POST of unknown size", request(1), unknownSize(), ""},
        {"POST without a body", request(1), nullptr, noUpload},
        {"PUT with a body of no source", request(2), emptyUpload(), noReader},
        {"PATCH with 0 bytes", request(5), memoryUpload(""), emptyBody},
        {"method 7", request(7, "", ""), nullptr, badMethod},
        {"method 1000", request(1000), nullptr, badMethod},
        {"method -1", request(-1, "", ""), nullptr, badMethod},
        {"empty host and URI", request(0, "", ""), nullptr, noHost},
        {"empty host after a faulty body", request(0, ""), memoryUpload("x"), bodiless},
        {"empty URI", request(0, "server.test", ""), nullptr, noUri},
    };
    for (const Case& c : cases) {
        // Names the failing case in each expectation's report.
        SCOPED_TRACE(c.what);
        const QDResult checked = HttpsProviderBase::validateRequest(c.request, c.body);
        if (c.refusal.empty()) {
            // The text is streamed out so that an unexpected refusal shows why it happened.
            EXPECT_EQ(checked.getCode(), QDError::eNoError) << checked.getText();
        } else {
            EXPECT_EQ(checked.getCode(), QDError::eBadParameter);
            EXPECT_THAT(checked.getText(), StartsWith(c.refusal));
        }
    }
}

}  // namespace
}  // namespace comm::http
