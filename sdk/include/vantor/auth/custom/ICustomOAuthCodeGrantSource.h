// A host's own browser for the authorisation-code grant, turned into an IOAuthCodeGrantSource by
// vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter. Not reference counted: the host owns
// it and keeps it alive as long as the adapter and every authoriser made with it. The operations
// follow the destructor in this order.
#pragma once

namespace vantor {
namespace auth {

class IOAuthCodeGrantConsumer;

namespace custom {

class ICustomOAuthCodeGrantSource {
public:
    virtual ~ICustomOAuthCodeGrantSource() {}
    // As IOAuthCodeGrantSource::requestAuthorizationCode.
    virtual void requestAuthorizationCode(const char* authorizationUri,
                                          IOAuthCodeGrantConsumer* consumer) = 0;
};

}  // namespace custom
}  // namespace auth
}  // namespace vantor
