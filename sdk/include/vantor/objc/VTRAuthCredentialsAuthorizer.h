// A password-grant authoriser, made over a VTRAuthCredentialsSource, which it retains.
#pragma once

#include <vantor/objc/VTRAuthHttpAuthorizer.h>

namespace vantor {
namespace objc {

class VTRAuthCredentialsAuthorizer : public VTRAuthHttpAuthorizer {};

}  // namespace objc
}  // namespace vantor
