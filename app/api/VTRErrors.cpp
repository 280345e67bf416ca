#include "app/api/VTRErrors.h"

#include <vantor/foundation/RCode.h>

#include <utility>

namespace app::api {

namespace {

constexpr int kForbiddenCode = 403;
constexpr char kAccessDeniedCode[] = "access.denied";
constexpr char kOkButton[] = "OK";
constexpr char kAccountButton[] = "Go to My Account";
constexpr char kUnableToConnect[] = "Unable to connect to Palvo.";

// A 403 whose "errors" array begins with an object whose "code" is "access.denied".
bool isAccessDenied(const VTRApiResponse& response) {
    // Needs status 403 and a body that parsed to a JSON object; response() is empty otherwise.
    if (response.returnCode != kForbiddenCode || !response.response()) {
        return false;
    }
    const nlohmann::json& body = *response.response();
    const auto errors = body.find("errors");
    // A missing, non-array or empty "errors", or a first entry that is not an object, gives false
    // before the entry is read.
    if (errors == body.end() || !errors->is_array() || errors->empty() || !(*errors)[0].is_object()) {
        return false;
    }
    const nlohmann::json& first = (*errors)[0];
    const auto code = first.find("code");
    return code != first.end() && code->is_string() &&
           code->get_ref<const std::string&>() == kAccessDeniedCode;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether text ends with the ", <file>:<line>" of a source location: a file name with an extension.
bool endsWithSourceLine(const std::string& text) {
    // For "Bad thing at f, bar.cpp:42", the last ", " comes before the last ':', the file
    // "bar.cpp" has a dot and no space, and "42" is all digits, so this gives true; a trailing ':'
    // with no digits gives false.
    const size_t colon = text.rfind(':');
    const size_t comma = text.rfind(", ");
    if (colon == std::string::npos || comma == std::string::npos || comma > colon ||
        colon + 1 == text.size()) {
        return false;
    }
    const std::string file = text.substr(comma + 2, colon - comma - 2);
    if (file.find('.') == std::string::npos || file.find(' ') != std::string::npos) {
        return false;
    }
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

VTRErrors::VTRErrors(AlertPresenter& presenter, std::string accountPage)
    : presenter_(presenter), accountPage_(std::move(accountPage)) {}

VTRError VTRErrors::createErrorWithCode(int code) {
    return {kErrorDomain, code, std::nullopt};
}

VTRError VTRErrors::createErrorWithCode(int code, std::string localizedDescription) {
    return {kErrorDomain, code, std::move(localizedDescription)};
}

VTRError VTRErrors::createErrorFromAPIResponse(const VTRApiResponse* response) {
    if (response == nullptr || response->returnCode == vantor::kRCodeHttpForbidden) {
        return createErrorWithCode(kNoResponse);
    }
    if (isAccessDenied(*response)) {
        return createErrorWithCode(kAccessDenied);
    }
    // For example, code 2003 with reason "Timed out" gives "Error code: 2003. Timed out"; with no
    // reason the text ends in "(null)".
    if (response->returnCode != vantor::kRCodeInvalidProtocol) {
        const std::optional<std::string> reason =
            response->errorMessage ? std::optional<std::string>(reasonForUser(*response->errorMessage))
                                   : std::nullopt;
        return createErrorWithCode(kGeneralError, "Error code: " + std::to_string(response->returnCode) +
                                                      ". " + reason.value_or("(null)"));
    }
    return createErrorWithCode(kPermissionError);
}

std::string VTRErrors::reasonForUser(const std::string& reason) {
    // Without a newline, find gives npos and the whole reason is kept.
    std::string line = reason.substr(0, reason.find('\n'));
    if (!endsWithSourceLine(line)) {
        return line;
    }
    // "<text> at <function>, <file>:<line>": the function lies between the last " at " and the comma.
    const size_t at = line.rfind(" at ", line.rfind(", "));
    if (at == std::string::npos) {
        return line;
    }
    line.erase(at);
    return line;
}

std::string VTRErrors::getErrorTitle(int64_t code) {
    switch (code) {
        case kGeneralError:
        case kNoResponse:
            return kUnableToConnect;
        case kAccessDenied:
            return "Could not sign in.";
        case kPermissionError:
            return "Palvo Scheduler needs your permission to complete the sign-in process.";
        default:
            return "An error occurred.";
    }
}

std::optional<std::string> VTRErrors::getErrorDescription(int64_t code) {
    switch (code) {
        case kAccessDenied:
            return "Your Palvo plan may have expired. Please update your account or contact Global Customer "
                   "Support.";
        case kNoResponse:
            return "Received an \"Access Denied\" error.";
        case kPermissionError:
            return "Please sign in again and allow Palvo Scheduler to access your profile.";
        default:
            return std::nullopt;
    }
}

void VTRErrors::showError(const VTRError* error) {
    // Shown as it stands when error is null.
    Alert alert{"An error occurred.", "Unknown error.", {kOkButton}};
    if (error != nullptr) {
        alert.title = getErrorTitle(error->code);
        // Codes without a fixed description fall back to the error's own text, or to the generic
        // domain-and-code text.
        alert.text = getErrorDescription(error->code).value_or(error->localizedDescription());
        if (error->code == kAccessDenied) {
            alert.buttons.push_back(kAccountButton);
        }
    }
    const int answer = presenter_.runModal(alert);
    // The second button, "Go to My Account", answers kFirstButton + 1, which is 1001.
    if (error != nullptr && error->code == kAccessDenied && answer == AlertPresenter::kFirstButton + 1) {
        presenter_.openURL(accountPage_);
    }
}

void VTRErrors::showAlert(const std::string& title, const std::string& infoText) {
    (void)presenter_.runModal({title, infoText, {kOkButton}});
}

}  // namespace app::api
