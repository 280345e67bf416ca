// Adapters that let a host's own credentials and code-grant sources serve the library's authorisers.
// Answer 2018 (not implemented) in this build.
#pragma once

#include <vantor/Export.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace auth {

class ICredentialsSource;
class IOAuthCodeGrantSource;

namespace custom {

class ICustomCredentialsSource;
class ICustomOAuthCodeGrantSource;

// Wraps the host's credentials source; the host keeps it alive while the adapter is used.
VANTOR_EXPORT RCode createCustomCredentialsSourceAdapter(ICustomCredentialsSource* customSource,
                                                         ICredentialsSource*& source);

// Wraps the host's code-grant source; the host keeps it alive while the adapter is used.
VANTOR_EXPORT RCode createCustomOAuthCodeGrantSourceAdapter(ICustomOAuthCodeGrantSource* customSource,
                                                            IOAuthCodeGrantSource*& source);

}  // namespace custom
}  // namespace auth
}  // namespace vantor
