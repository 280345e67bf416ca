// A sent request, as long as the host holds it: abort ends it without a further callback, unless its
// outcome was already on its way. Reference counted; any thread. The operation follows IRef's.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpActiveRequest : public types::IRef {
public:
    // No effect on a request that has ended.
    virtual void abort() = 0;
};

}  // namespace http
}  // namespace vantor
