// libFuzzer target for the REST result: the first two bytes pick the status or failure code, the rest is
// the body. Any body gives either no response or an object, and always an error of the application's
// domain with a title and, for the general code, a text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/api/VTRErrors.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    app::api::VTRApiResponse response;
    response.returnCode = (data[0] << 8) | data[1];
    response.errorMessage = "reason";
    response.setResponseFromData(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    fuzz::check(!response.response() || response.response()->is_object(), "response is an object or none");

    const app::api::VTRError error = app::api::VTRErrors::createErrorFromAPIResponse(&response);
    fuzz::check(error.domain == app::api::VTRErrors::kErrorDomain, "the application's domain");
    fuzz::check(error.code >= 0 && error.code <= 3, "one of the four codes");
    fuzz::check(!app::api::VTRErrors::getErrorTitle(error.code).empty(), "a title");
    fuzz::check(error.code != 0 || error.description, "a text for the general code");
    return 0;
}
