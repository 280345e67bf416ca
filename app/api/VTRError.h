// One error of the application or of a lower level, as alerts show it: a domain, a code and an optional
// description. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app::api {

struct VTRError {
    std::string domain;
    int64_t code = 0;
    std::optional<std::string> description;  // the text for the user, when the error has one

    // The description, or a generic text naming the domain and code.
    std::string localizedDescription() const {
        return description ? *description
                           : "The operation couldn't be completed. (" + domain + " error " +
                                 std::to_string(code) + ".)";
    }
};

}  // namespace app::api
