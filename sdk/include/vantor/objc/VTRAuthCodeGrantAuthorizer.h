// A authorisation-code authoriser, made over a VTRAuthCodeGrantSource (which it retains) or an authorisation
// code.
#pragma once

#include <vantor/objc/VTRAuthHttpAuthorizer.h>

namespace vantor {
namespace objc {

class VTRAuthCodeGrantAuthorizer : public VTRAuthHttpAuthorizer {};

}  // namespace objc
}  // namespace vantor
