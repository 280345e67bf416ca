/*
 * Checks the error rules through VTRErrors' static methods, and the alerts through a presenter
 * that records them instead of showing them. Each table-driven test runs its rows under
 * SCOPED_TRACE, so a failure names its row. responseOf builds every VTRApiResponse from a status,
 * an optional reason and a raw body handed to setResponseFromData. The alert tests make a fresh
 * presenter and VTRErrors for each row, so recorded alerts and opened addresses never carry over
 * from one row to the next.
 */
#include "app/api/VTRErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace app::api {
namespace {

// Records the alerts and answers with a fixed button.
class RecordingPresenter : public AlertPresenter {
public:
    // Keeps a copy of every alert it is asked to show and returns the preset answer. A test can
    // then inspect the texts and also choose which answer the code under test receives.
    int runModal(const Alert& alert) override {
        alerts.push_back(alert);
        return answer;
    }
    void openURL(const std::string& address) override { opened.push_back(address); }

    // Set before showError or showAlert runs; the account rows switch it to decide whether the
    // page gets opened.
    int answer = kFirstButton;
    std::vector<Alert> alerts;
    std::vector<std::string> opened;
};

// The reason defaults to "Forbidden", so most 403 rows expect that word in their description.
// Passing std::nullopt exercises the "(null)" text instead.
VTRApiResponse responseOf(int code, const std::string& body,
                          std::optional<std::string> reason = "Forbidden") {
    VTRApiResponse response;
    response.returnCode = code;
    response.errorMessage = std::move(reason);
    response.setResponseFromData(body);
    return response;
}

// A status counts as successful only from 200 to 299, so 199 and 300 fail. A body is kept only
// when it parses as a JSON object, and an empty body counts as an empty object. Arrays, strings,
// cut-off text and invalid UTF-8 leave response() empty, even when the status is successful.
TEST(VTRApiResponseTest, ParsesObjectsOnlyAndJudgesSuccessByStatus) {
    const struct {
        const char* name;
        int code;
        std::string body;
        bool successful;
        std::optional<nlohmann::json> parsed;
    } cases[] = {
        {"199", 199, "{}", false, nlohmann::json::object()},
        {"200", 200, R"({"a":1})", true, nlohmann::json{{"a", 1}}},
        {"299", 299, "{}", true, nlohmann::json::object()},
        {"300", 300, "{}", false, nlohmann::json::object()},
        {"204 empty", 204, "", true, nlohmann::json::object()},
        {"not JSON", 200, "<html>", true, std::nullopt},
        {"an array", 200, "[]", true, std::nullopt},
        {"a string", 200, "\"x\"", true, std::nullopt},
        {"cut object", 200, "{\"a\":", true, std::nullopt},
        {"invalid UTF-8", 200, "{\"a\":\"\xC0\"}", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VTRApiResponse response = responseOf(c.code, c.body);
        EXPECT_EQ(response.isSuccessful(), c.successful);
        EXPECT_EQ(response.response(), c.parsed);
    }
}

// Code 1 needs status 403, an "errors" array and a first entry whose "code" is the string
// "access.denied". Any other shape falls to code 0 with "Error code: <status>. <reason>": the code
// in second place, a number code, an object instead of an array, or a body that is not JSON. The
// library codes 2025 and 3403, and a missing response, give codes 3, 2 and 2 with no description.
TEST(VTRErrorsTest, ErrorsFromResponses) {
    const VTRApiResponse accessDenied =
        responseOf(403, R"({"errors":[{"code":"access.denied"},{"code":"x"}]})");
    const VTRApiResponse otherFirstCode =
        responseOf(403, R"({"errors":[{"code":"x"},{"code":"access.denied"}]})");
    const VTRApiResponse noErrors = responseOf(403, R"({"message":"no"})");
    const VTRApiResponse codeNotText = responseOf(403, R"({"errors":[{"code":1}]})");
    const VTRApiResponse errorsNotArray = responseOf(403, R"({"errors":{"code":"access.denied"}})");
    const VTRApiResponse notJson = responseOf(403, "denied");
    // The access-denied body under status 500 stays a general error, so the body alone never
    // yields code 1.
    const VTRApiResponse deniedBut500 = responseOf(500, R"({"errors":[{"code":"access.denied"}]})", "Oops");
    const VTRApiResponse timeout = responseOf(2024, "", "Timed out");
    // A missing reason appears as "(null)" in the description.
    const VTRApiResponse noReason = responseOf(2024, "", std::nullopt);
    // Only the first line's text before its trailing location reaches the description; the second,
    // tab-indented line is dropped whole.
    const VTRApiResponse located = responseOf(
        2007, "",
        "Connection refused at endpoint::http::Session::send, oautherrortable.cpp:43\n\tError (2007) "
        "\"QDError::eNotFound\" returned at f, x.cpp:9");
    const VTRApiResponse oauthError = responseOf(2025, "", "x");
    const VTRApiResponse forbidden = responseOf(3403, "", "x");
    const struct {
        const char* name;
        const VTRApiResponse* response;
        int64_t code;
        std::optional<std::string> description;
    } cases[] = {
        {"access denied", &accessDenied, 1, std::nullopt},
        {"another first code", &otherFirstCode, 0, "Error code: 403. Forbidden"},
        {"no errors", &noErrors, 0, "Error code: 403. Forbidden"},
        {"code not text", &codeNotText, 0, "Error code: 403. Forbidden"},
        {"errors not an array", &errorsNotArray, 0, "Error code: 403. Forbidden"},
        {"not JSON", &notJson, 0, "Error code: 403. Forbidden"},
        {"access denied but not 403", &deniedBut500, 0, "Error code: 500. Oops"},
        {"time-out", &timeout, 0, "Error code: 2024. Timed out"},
        {"no reason", &noReason, 0, "Error code: 2024. (null)"},
        {"a reason with its location", &located, 0, "Error code: 2007. Connection refused"},
        {"OAuth error", &oauthError, 3, std::nullopt},
        {"forbidden", &forbidden, 2, std::nullopt},
        {"no response", nullptr, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VTRError error = VTRErrors::createErrorFromAPIResponse(c.response);
        EXPECT_EQ(error.domain, "com.harlow.PalvoPlugin.ErrorDomain");
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, c.description);
    }
}

TEST(VTRErrorsTest, AUserReadsTheReasonWithoutItsSourceLocation) {
    const struct {
        const char* reason;
        const char* shown;
    } cases[] = {
        {"Timed out", "Timed out"},
        {"Error occurred at f, a.cpp:1", "Error occurred"},
        {"Code Grant Failure at , oauthcodegrantconsumeradapter.cpp:41", "Code Grant Failure"},
        {"Code Grant Failure at endpoint::auth::Adapter::fail(int), oautherrortable.cpp:43",
         "Code Grant Failure"},
        {"Looked at twice at g, b.cpp:7\n\tsecond line at h, c.cpp:8", "Looked at twice"},
        {" at f, a.cpp:1", ""},
        {"Met at noon, 12:30", "Met at noon, 12:30"},
        {"Ends with a comma, x.cpp:", "Ends with a comma, x.cpp:"},
        {"No location, a.cpp:12", "No location, a.cpp:12"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(VTRErrors::reasonForUser(c.reason), c.shown);
    }
}

// Codes 0 and 2 share a title, but only code 2 has a text. Any code outside 0 to 3, negative or
// not, gets the general title and no text.
TEST(VTRErrorsTest, TitlesAndTextsByCode) {
    const struct {
        int64_t code;
        const char* title;
        std::optional<std::string> text;
    } cases[] = {
        {0, "Unable to connect to Palvo.", std::nullopt},
        {1, "Could not sign in.",
         "Your Palvo plan may have expired. Please update your account or contact Global Customer Support."},
        {2, "Unable to connect to Palvo.", "Received an \"Access Denied\" error."},
        {3, "Palvo Scheduler needs your permission to complete the sign-in process.",
         "Please sign in again and allow Palvo Scheduler to access your profile."},
        {-1009, "An error occurred.", std::nullopt},
        {4, "An error occurred.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(VTRErrors::getErrorTitle(c.code), c.title);
        EXPECT_EQ(VTRErrors::getErrorDescription(c.code), c.text);
    }
}

// Covers the cases showError falls back on: no error at all, and a foreign domain whose code lies
// outside 0 to 3 and keeps its own description. It also covers a domain error with no description,
// and code 1's extra button with either answer.
TEST(VTRErrorsTest, ShowErrorBuildsTheAlertAndOpensTheAccountPageOnRequest) {
    const VTRError offline{"NSURLErrorDomain", -1009, "The Internet connection appears to be offline."};
    // A missing response becomes code 2, so its alert shows code 2's fixed text rather than an
    // error-code line.
    const VTRError general = VTRErrors::createErrorFromAPIResponse(nullptr);
    // Code 0 with no description: the expected text is the generic sentence built from the domain
    // and the code.
    const VTRError noText = VTRErrors::createErrorWithCode(0);
    const VTRError denied = VTRErrors::createErrorWithCode(1);
    const struct {
        const char* name;
        const VTRError* error;
        int answer;
        Alert alert;
        bool opensAccount;
    } cases[] = {
        {"nil", nullptr, 1000, {"An error occurred.", "Unknown error.", {"OK"}}, false},
        {"another domain's code",
         &offline,
         1000,
         {"An error occurred.", "The Internet connection appears to be offline.", {"OK"}},
         false},
        {"no response",
         &general,
         1000,
         {"Unable to connect to Palvo.", "Received an \"Access Denied\" error.", {"OK"}},
         false},
        {"code 0 without text",
         &noText,
         1000,
         {"Unable to connect to Palvo.",
          "The operation couldn't be completed. (com.harlow.PalvoPlugin.ErrorDomain error 0.)",
          {"OK"}},
         false},
        {"access denied, OK",
         &denied,
         1000,
         {"Could not sign in.", *VTRErrors::getErrorDescription(1), {"OK", "Go to My Account"}},
         false},
        {"access denied, account",
         &denied,
         1001,
         {"Could not sign in.", *VTRErrors::getErrorDescription(1), {"OK", "Go to My Account"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPresenter presenter;
        presenter.answer = c.answer;
        // A new presenter and VTRErrors for each row keep every row's alerts and opened addresses
        // apart.
        VTRErrors errors(presenter, "https://account.palvo.example/account");
        errors.showError(c.error);
        // Each showError call must raise exactly one modal alert. The account page is expected to
        // open only in the row whose answer is 1001.
        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_EQ(presenter.alerts[0].title, c.alert.title);
        EXPECT_EQ(presenter.alerts[0].text, c.alert.text);
        EXPECT_EQ(presenter.alerts[0].buttons, c.alert.buttons);
        EXPECT_EQ(presenter.opened, c.opensAccount
                                        ? std::vector<std::string>{"https://account.palvo.example/account"}
                                        : std::vector<std::string>{});
    }
}

// The answer is 1001, which opens the account page for code 1, yet showAlert still offers only
// "OK" and opens nothing.
TEST(VTRErrorsTest, ShowAlertShowsExactlyItsTexts) {
    RecordingPresenter presenter;
    presenter.answer = 1001;
    VTRErrors errors(presenter, "https://account.palvo.example/account");
    errors.showAlert("Title", "Text");
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].title, "Title");
    EXPECT_EQ(presenter.alerts[0].text, "Text");
    EXPECT_EQ(presenter.alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(presenter.opened.empty());
}

}  // namespace
}  // namespace app::api
