// Adapters that let a host's own credentials and code-grant sources serve the library's authorisers.
// They work also while the library is not initialised.
#pragma once

#include <vantor/Export.h>
#include <vantor/auth/ICredentialsConsumer.h>
#include <vantor/auth/ICredentialsSource.h>
#include <vantor/auth/IOAuthCodeGrantConsumer.h>
#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/auth/custom/ICustomCredentialsSource.h>
#include <vantor/auth/custom/ICustomOAuthCodeGrantSource.h>
#include <vantor/foundation/RCode.h>

namespace vantor {
namespace auth {
namespace custom {

// Wraps the host's credentials source: 2000 with one reference for the caller; 2005 for a null source.
// The host keeps its source alive as long as the adapter and every authoriser made with it.
VANTOR_EXPORT RCode createCustomCredentialsSourceAdapter(ICustomCredentialsSource* customSource,
                                                         ICredentialsSource*& source);

// Wraps the host's code-grant source: 2000 with one reference for the caller; 2005 for a null source.
// The host keeps its source alive as long as the adapter and every authoriser made with it.
VANTOR_EXPORT RCode createCustomOAuthCodeGrantSourceAdapter(ICustomOAuthCodeGrantSource* customSource,
                                                            IOAuthCodeGrantSource*& source);

}  // namespace custom
}  // namespace auth
}  // namespace vantor
