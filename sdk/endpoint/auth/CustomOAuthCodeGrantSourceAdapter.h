// The public code-grant source (IOAuthCodeGrantSource) over a host's own source, which it only points
// at: the host keeps that alive as long as this adapter and every authoriser made with it. Made with
// count 0 (see RefCounted); called on the thread that starts a sign-in.
#pragma once

#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/auth/custom/ICustomOAuthCodeGrantSource.h>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::auth {

class CustomOAuthCodeGrantSourceAdapter
    : public sdk::api::types::RefCounted<vantor::auth::IOAuthCodeGrantSource> {
public:
    explicit CustomOAuthCodeGrantSourceAdapter(
        vantor::auth::custom::ICustomOAuthCodeGrantSource* customSource)
        : customSource_(customSource) {}

    // Passes both arguments to the host's source.
    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        customSource_->requestAuthorizationCode(authorizationUri, consumer);
    }

private:
    vantor::auth::custom::ICustomOAuthCodeGrantSource* const customSource_;  // the host's; never null
};

}  // namespace endpoint::auth
