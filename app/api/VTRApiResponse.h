// The one result of a REST exchange that its callback receives: the answer's JSON object, the status or
// the library's failure code, its reason text, and whether the request could sign in interactively.
// Built on the library's notification thread and then read only on the main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace app::api {

class VTRApiResponse {
public:
    // The body's JSON object: an empty object for an empty body; none for a body that is not JSON or
    // whose value is not an object. Parsing never throws.
    void setResponseFromData(const std::string& data);
    // A status from 200 to 299.
    bool isSuccessful() const { return returnCode >= 200 && returnCode <= 299; }

    const std::optional<nlohmann::json>& response() const { return response_; }

    // The HTTP status of a completed exchange, or the library's failure code (0, or 2001 and above).
    int returnCode = 0;
    // The status line's text, or the library's reason text; none when there was none.
    std::optional<std::string> errorMessage;
    // The request could not sign in interactively; its errors are not shown.
    bool silent = false;

private:
    std::optional<nlohmann::json> response_;  // always an object when present
};

}  // namespace app::api
