// The method of a public HTTP request; the numbers are those of the session layer's request value. 32
// bits wide, every value of them a valid one, so that a host may pass a number outside the list (the
// request takes it as GET).
#pragma once

#include <stdint.h>

namespace vantor {
namespace http {

enum EHttpMethod : int32_t {
    eHttpMethodGet = 0,
    eHttpMethodPost = 1,
    eHttpMethodPut = 2,
    eHttpMethodDelete = 3,
    eHttpMethodHead = 4,
    eHttpMethodPatch = 5,
    eHttpMethodOptions = 6
};

}  // namespace http
}  // namespace vantor
