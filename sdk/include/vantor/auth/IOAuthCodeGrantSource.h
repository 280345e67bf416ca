// The browser side of the authorisation-code grant as the library asks for it: shows the service's
// sign-in page and reports the browser's navigations. Made from a host's own source by
// vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter. The operations follow IRef's.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {

class IOAuthCodeGrantConsumer;

class IOAuthCodeGrantSource : public types::IRef {
public:
    // Called synchronously on the thread that starts the sign-in: show authorizationUri and report
    // every navigation to consumer (see IOAuthCodeGrantConsumer for how long it lives).
    virtual void requestAuthorizationCode(const char* authorizationUri,
                                          IOAuthCodeGrantConsumer* consumer) = 0;
};

}  // namespace auth
}  // namespace vantor
