// The kind of authoriser a persisted authorisation state belongs to.
#pragma once

namespace vantor {
namespace auth {

enum EAuthType {
    // A credentials (password-grant) authoriser.
    eAuthTypeCredentials = 0,
    // A code-grant authoriser.
    eAuthTypeCodeGrant = 1
};

}  // namespace auth
}  // namespace vantor
