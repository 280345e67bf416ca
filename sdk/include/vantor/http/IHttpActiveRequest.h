// A sent request: abort ends it without a further callback, unless its outcome was already on its way.
// A request whose handle the host lets go of without an abort runs on, and its handler still hears the
// one outcome, so the host keeps the handler until then. Reference counted; any thread. The operation
// follows IRef's.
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
