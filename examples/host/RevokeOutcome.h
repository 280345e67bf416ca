// What became of a revoke: done.wait(), then revoked or the failure's code.
#pragma once

#include <vantor/vantor.h>

#include "Completion.h"

class RevokeOutcome : public vantor::auth::IOAuthRevokeHandler {
public:
    void onRevokeReceived() override {
        revoked = true;
        done.complete();
    }
    void onRevokeFailure(vantor::types::IResult* result) override {
        failure = result->code();
        done.complete();
    }

    Completion done;
    bool revoked = false;
    vantor::RCode failure = 0;
};
