// A sent simple request: VTRHttpActiveRequest, retaining the send's VTRHttpSimpleResponseHandler.
#pragma once

#include <vantor/objc/VTRHttpActiveRequest.h>

namespace vantor {
namespace objc {

class VTRHttpSimpleActiveRequest : public VTRHttpActiveRequest {};

}  // namespace objc
}  // namespace vantor
