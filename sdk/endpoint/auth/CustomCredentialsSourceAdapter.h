// The public credentials source (ICredentialsSource) over a host's own source, which it only points
// at: the host keeps that alive as long as this adapter and every authoriser made with it. Made with
// count 0 (see RefCounted); called on the thread that starts a sign-in.
#pragma once

#include <vantor/auth/ICredentialsSource.h>
#include <vantor/auth/custom/ICustomCredentialsSource.h>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::auth {

class CustomCredentialsSourceAdapter : public sdk::api::types::RefCounted<vantor::auth::ICredentialsSource> {
public:
    explicit CustomCredentialsSourceAdapter(vantor::auth::custom::ICustomCredentialsSource* customSource)
        : customSource_(customSource) {}

    // Passes both arguments to the host's source.
    void requestCredentials(const char* scope, vantor::auth::ICredentialsConsumer* consumer) override {
        customSource_->requestCredentials(scope, consumer);
    }

private:
    vantor::auth::custom::ICustomCredentialsSource* const customSource_;  // the host's; never null
};

}  // namespace endpoint::auth
