// A host's own source of credentials, turned into an ICredentialsSource by
// vantor::auth::custom::createCustomCredentialsSourceAdapter. Not reference counted: the host owns it
// and keeps it alive as long as the adapter and every authoriser made with it. The operations follow
// the destructor in this order.
#pragma once

namespace vantor {
namespace auth {

class ICredentialsConsumer;

namespace custom {

class ICustomCredentialsSource {
public:
    virtual ~ICustomCredentialsSource() {}
    // As ICredentialsSource::requestCredentials.
    virtual void requestCredentials(const char* scope, ICredentialsConsumer* consumer) = 0;
};

}  // namespace custom
}  // namespace auth
}  // namespace vantor
