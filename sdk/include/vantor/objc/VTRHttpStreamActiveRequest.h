// A sent stream request: VTRHttpActiveRequest, retaining the send's VTRHttpStreamResponseHandler.
#pragma once

#include <vantor/objc/VTRHttpActiveRequest.h>

namespace vantor {
namespace objc {

class VTRHttpStreamActiveRequest : public VTRHttpActiveRequest {};

}  // namespace objc
}  // namespace vantor
