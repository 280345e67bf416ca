// The application's error domain "com.harlow.PalvoPlugin.ErrorDomain" with its four codes, the rules
// that turn a failed REST result into one of them, and the alerts that show them. The makers and texts
// are stateless; the alerts go through the presenter given, which must outlive this object, on the main
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/api/AlertPresenter.h"
#include "app/api/VTRApiResponse.h"
#include "app/api/VTRError.h"

namespace app::api {

class VTRErrors {
public:
    static constexpr char kErrorDomain[] = "com.harlow.PalvoPlugin.ErrorDomain";
    // The codes of the domain.
    static constexpr int kGeneralError = 0;     // any other failure
    static constexpr int kAccessDenied = 1;     // the service refused access ("access.denied")
    static constexpr int kNoResponse = 2;       // no response, or the library's forbidden code 3403
    static constexpr int kPermissionError = 3;  // the sign-in redirect carried an OAuth error (2025)

    // presenter shows the alerts; accountPage is the address "Go to My Account" opens.
    VTRErrors(AlertPresenter& presenter, std::string accountPage);

    // An error of the domain without a description.
    static VTRError createErrorWithCode(int code);
    static VTRError createErrorWithCode(int code, std::string localizedDescription);
    // The error for a failed result (none: no response); the first rule that matches decides. The reason in
    // the description of code 0 is reasonForUser's.
    static VTRError createErrorFromAPIResponse(const VTRApiResponse* response);

    // What a user reads of the library's reason text: its first line without the source location that
    // ends it (" at <function>, <file>:<line>"), which is for the log only.
    static std::string reasonForUser(const std::string& reason);
    // The alert title of a code, whatever the domain; never empty.
    static std::string getErrorTitle(int64_t code);
    // The alert text of codes 1 to 3; none for 0 and every other code.
    static std::optional<std::string> getErrorDescription(int64_t code);

    // A modal alert for the error (none: "An error occurred." and "Unknown error."). For code 1 a second
    // button "Go to My Account" opens the account page.
    void showError(const VTRError* error);
    // A modal alert with exactly these texts and an "OK" button.
    void showAlert(const std::string& title, const std::string& infoText);

private:
    AlertPresenter& presenter_;  // raw, not owned
    std::string accountPage_;    // an HTTPS address
};

}  // namespace app::api
