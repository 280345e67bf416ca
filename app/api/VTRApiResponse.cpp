#include "app/api/VTRApiResponse.h"

namespace app::api {

void VTRApiResponse::setResponseFromData(const std::string& data) {
    if (data.empty()) {
        response_ = nlohmann::json::object();
        return;
    }
    nlohmann::json parsed = nlohmann::json::parse(data, nullptr, false);
    // Anything but an object would make a later key lookup fail.
    if (parsed.is_object()) {
        response_ = std::move(parsed);
    } else {
        response_.reset();
    }
}

}  // namespace app::api
