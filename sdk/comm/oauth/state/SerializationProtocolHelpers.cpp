/*
 * Maps password and code-grant authorizer settings, with their access information, onto one
 * OAuthState protocol-buffers message and back, and wraps a bearer access token in a small message
 * of its own. Each public function builds a local message and guards it with StateWipe, so the
 * message's secret fields are overwritten on every return path. Writing goes through writeMessage
 * and reading through readMessage; both check the size first and skip the runtime's own
 * required-field handling. Parsers copy every field into locals and assign the caller's outputs
 * only after all copies succeed, so a failure leaves those outputs as they were. Scheme and
 * redirect-mode numbers are translated both ways, and unknown values fall back to bearer and
 * normal.
 */
#include "comm/oauth/state/SerializationProtocolHelpers.h"

#include <climits>
#include <string>

#include "comm/oauth/state/AuthPersistence.pb.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonSerializer.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace comm::http::auth {

namespace {

// The tests match these texts by their beginning.
constexpr const char* kStateUnreadable = "Failed to parse serialized authorizer";
constexpr const char* kTokenUnreadable = "Failed to parse serialized token";

// Overwrites the size() characters in place. The length is kept, so the string can still be used
// but no longer holds the secret.
void wipe(std::string& text) {
    qdSecureWipe(text.data(), text.size());
}

// Wipes the secrets of a state message before it goes. Copies that the protocol-buffers runtime
// makes on its own (while a string grows, for instance) are out of reach.
class StateWipe {
public:
    explicit StateWipe(OAuthState& state) : state_(state) {}
    // Each function declares the guard right after its message, so this runs before the message is
    // destroyed. Access info is touched only when present, because its mutable accessor would
    // otherwise add an empty one just to wipe it.
    ~StateWipe() {
        wipe(*state_.mutable_refreshtoken());
        if (state_.has_accessinfo()) {
            wipe(*state_.mutable_accessinfo()->mutable_tokeninfo());
            wipe(*state_.mutable_accessinfo()->mutable_authresponse());
        }
    }
    // A copy would wipe the same message a second time through the shared reference.
    StateWipe(const StateWipe&) = delete;
    StateWipe& operator=(const StateWipe&) = delete;

private:
    OAuthState& state_;
};

// Copies exactly getLength() bytes, so the result does not depend on a terminator.
void setText(std::string* field, const QDString& text) {
    field->assign(text.c_str(), text.getLength());
}

// An unknown scheme, 7 for instance, is stored as bearer and so reads back as the bearer value;
// the original number is not kept.
AccessInfo::AuthScheme persistedScheme(uint32_t scheme) {
    switch (scheme) {
        case AuthAccessInfo::kSchemeUser:
            return AccessInfo::eSchemeUser;
        case AuthAccessInfo::kSchemeMac:
            return AccessInfo::eSchemeMAC;
        default:
            return AccessInfo::eSchemeBearer;
    }
}

uint32_t schemeOf(AccessInfo::AuthScheme scheme) {
    switch (scheme) {
        case AccessInfo::eSchemeUser:
            return AuthAccessInfo::kSchemeUser;
        case AccessInfo::eSchemeMAC:
            return AuthAccessInfo::kSchemeMac;
        default:
            return AuthAccessInfo::kSchemeBearer;
    }
}

// Public 0, 1 and 2 map to the three stored values. Any other number is stored as normal, so 7
// reads back as 0.
OAuthState::RedirectMode persistedRedirectMode(uint32_t redirectMode) {
    switch (redirectMode) {
        case kRedirectModeOob:
            return OAuthState::eRedirectOob;
        case kRedirectModeOobAuto:
            return OAuthState::eRedirectOobAuto;
        default:
            return OAuthState::eRedirectNormal;
    }
}

// A state written without the field reads as normal, the same as one that stores normal.
uint32_t redirectModeOf(const OAuthState& state) {
    if (!state.has_redirectmode()) {
        return kRedirectModeNormal;
    }
    switch (state.redirectmode()) {
        case OAuthState::eRedirectOob:
            return kRedirectModeOob;
        case OAuthState::eRedirectOobAuto:
            return kRedirectModeOobAuto;
        default:
            return kRedirectModeNormal;
    }
}

// The fields every state carries, and the access information when it is valid.
void fillState(OAuthState& state, OAuthState::AuthType type, const QDString& tokenUri, const QDString& scope,
               const QDString& refreshToken, const AuthAccessInfo& accessInfo) {
    state.set_authtype(type);
    setText(state.mutable_tokenuri(), tokenUri);
    setText(state.mutable_authscope(), scope);
    // The refresh token is written even when empty, so the field is always present. A state that
    // lacks it is refused on reading.
    setText(state.mutable_refreshtoken(), refreshToken);
    // Without token bytes the required tokenInfo would be missing and the whole state unreadable,
    // refresh token included: such access information is left out.
    if (!accessInfo.isValid() || accessInfo.getTokenInfo().getSize() == 0) {
        return;
    }
    AccessInfo* info = state.mutable_accessinfo();
    info->set_authscheme(persistedScheme(accessInfo.getScheme()));
    info->set_expirationtime(accessInfo.getExpirationTime());
    info->mutable_tokeninfo()->assign(reinterpret_cast<const char*>(accessInfo.getTokenInfo().getData()),
                                      accessInfo.getTokenInfo().getSize());
    QDString response;
    response.setSecure(true);
    // If the serializer refuses the response, authresponse is left out and the reader later treats
    // the response as null while keeping the token. The text is secure so this copy of the
    // response sits in secure storage.
    if (!QDJsonSerializer::serialize(accessInfo.getAuthResponse(), response)._isQDResultError()) {
        setText(info->mutable_authresponse(), response);
    }
}

// The message's bytes into out (secure), only once they are all there.
QDResult writeMessage(const google::protobuf::MessageLite& message, QDMemBlock& out) {
    const size_t size = message.ByteSizeLong();
    // The runtime's array call takes an int length, so a larger size could not be passed to it.
    if (size > static_cast<size_t>(INT_MAX)) {
        return QD_ERROR_OCCURRED(QDError::eTooLong);
    }
    // Serializing into a separate secure block leaves out unchanged when allocation or
    // serialization fails.
    QDMemBlock bytes;
    bytes.setSecure(true);
    QD_RETURN_IF_ERROR(bytes.setSize(size));
    // Partial: the required fields are all set, and a check failure must never abort the process.
    if (!message.SerializePartialToArray(bytes.getData(), static_cast<int>(size))) {
        return QD_ERROR_OCCURRED(QDError::eSomeError);
    }
    out.setSecure(true);
    QD_RETURN_IF_ERROR(out.assign(bytes.getData(), size));
    return QDError::eNoError;
}

// Parses without the runtime's own checks, which would log or abort, and then requires every
// required field.
bool readMessage(const uint8_t* data, size_t size, google::protobuf::MessageLite& message) {
    // The size test has to come before the cast to int. A null pointer is accepted only with size
    // 0, and that input then fails IsInitialized because every required field is missing.
    if (size > static_cast<size_t>(INT_MAX) || (data == nullptr && size != 0)) {
        return false;
    }
    return message.ParsePartialFromArray(data, static_cast<int>(size)) && message.IsInitialized();
}

// Both failures use eBadFormat; only the text tells damaged bytes apart from the state of the
// other authorizer.
QDResult readState(const uint8_t* data, size_t size, OAuthState::AuthType type, OAuthState& state) {
    if (!readMessage(data, size, state)) {
        return QDResult(QDError::eBadFormat, kStateUnreadable, QD_LOCATION);
    }
    if (state.authtype() != type) {
        return QDResult(QDError::eBadFormat, "Incorrect authorizer type", QD_LOCATION);
    }
    return QDError::eNoError;
}

// Marks the text secure before the bytes go in. The text is built apart from out, so out is
// written only after assign succeeds.
QDResult copyText(const std::string& field, bool secure, QDString& out) {
    QDString text;
    text.setSecure(secure);
    QD_RETURN_IF_ERROR(text.assign(field.data(), field.size()));
    out = text;
    return QDError::eNoError;
}

QDResult copyAccessInfo(const OAuthState& state, AuthAccessInfo& accessInfo) {
    // With no access info in the state, the output is cleared rather than left holding an older
    // value.
    if (!state.has_accessinfo()) {
        accessInfo.clear();
        return QDError::eNoError;
    }
    const AccessInfo& info = state.accessinfo();
    QDJsonValue response;
    // A response that is not JSON costs the response only, never the token.
    if (info.has_authresponse() &&
        QDJsonParser::parse(info.authresponse().data(), info.authresponse().size(), response)
            ._isQDResultError()) {
        // Reset so the response is null, whatever the failed parse left in it.
        response = QDJsonValue();
    }
    // An error from set is passed up, and the caller's outputs then stay untouched.
    QD_RETURN_IF_ERROR(accessInfo.set(schemeOf(info.authscheme()), info.expirationtime(),
                                      reinterpret_cast<const uint8_t*>(info.tokeninfo().data()),
                                      info.tokeninfo().size(), response));
    return QDError::eNoError;
}

}  // namespace

QDResult serializePasswordState(const QDString& tokenUri, const QDString& scope, const QDString& refreshToken,
                                const AuthAccessInfo& accessInfo, QDMemBlock& out) {
    OAuthState state;
    // Declared after state so it is destroyed first: the message is wiped on success and on each
    // early return.
    const StateWipe stateWipe(state);
    fillState(state, OAuthState::eAuthPassword, tokenUri, scope, refreshToken, accessInfo);
    QD_RETURN_IF_ERROR(writeMessage(state, out));
    return QDError::eNoError;
}

QDResult serializeCodeGrantState(const QDString& grantUri, const QDString& tokenUri,
                                 const QDString& redirectUri, uint32_t redirectMode, const QDString& scope,
                                 const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                                 QDMemBlock& out) {
    OAuthState state;
    const StateWipe stateWipe(state);
    fillState(state, OAuthState::eAuthCodeGrant, tokenUri, scope, refreshToken, accessInfo);
    setText(state.mutable_granturi(), grantUri);
    setText(state.mutable_redirecturi(), redirectUri);
    // The redirect mode goes through persistedRedirectMode, so out-of-range values are stored as
    // normal.
    state.set_redirectmode(persistedRedirectMode(redirectMode));
    QD_RETURN_IF_ERROR(writeMessage(state, out));
    return QDError::eNoError;
}

QDResult parsePasswordState(const uint8_t* data, size_t size, QDString& tokenUri, QDString& scope,
                            QDString& refreshToken, AuthAccessInfo& accessInfo) {
    OAuthState state;
    const StateWipe stateWipe(state);
    QD_RETURN_IF_ERROR(readState(data, size, OAuthState::eAuthPassword, state));
    // The fields are read into locals so that a copy failing partway leaves none of the outputs
    // half written.
    QDString readTokenUri;
    QDString readScope;
    QDString readRefreshToken;
    AuthAccessInfo readAccessInfo;
    QD_RETURN_IF_ERROR(copyText(state.tokenuri(), false, readTokenUri));
    QD_RETURN_IF_ERROR(copyText(state.authscope(), false, readScope));
    QD_RETURN_IF_ERROR(copyText(state.refreshtoken(), true, readRefreshToken));
    QD_RETURN_IF_ERROR(copyAccessInfo(state, readAccessInfo));
    // The outputs are assigned only here, after every copy has succeeded.
    tokenUri = readTokenUri;
    scope = readScope;
    refreshToken = readRefreshToken;
    accessInfo = readAccessInfo;
    return QDError::eNoError;
}

QDResult parseCodeGrantState(const uint8_t* data, size_t size, QDString& grantUri, QDString& tokenUri,
                             QDString& redirectUri, uint32_t& redirectMode, QDString& scope,
                             QDString& refreshToken, AuthAccessInfo& accessInfo) {
    OAuthState state;
    const StateWipe stateWipe(state);
    QD_RETURN_IF_ERROR(readState(data, size, OAuthState::eAuthCodeGrant, state));
    QDString readGrantUri;
    QDString readTokenUri;
    QDString readRedirectUri;
    QDString readScope;
    QDString readRefreshToken;
    AuthAccessInfo readAccessInfo;
    QD_RETURN_IF_ERROR(copyText(state.granturi(), false, readGrantUri));
    QD_RETURN_IF_ERROR(copyText(state.tokenuri(), false, readTokenUri));
    QD_RETURN_IF_ERROR(copyText(state.redirecturi(), false, readRedirectUri));
    QD_RETURN_IF_ERROR(copyText(state.authscope(), false, readScope));
    QD_RETURN_IF_ERROR(copyText(state.refreshtoken(), true, readRefreshToken));
    QD_RETURN_IF_ERROR(copyAccessInfo(state, readAccessInfo));
    grantUri = readGrantUri;
    tokenUri = readTokenUri;
    redirectUri = readRedirectUri;
    // Turns the stored enum back into the public 0, 1 or 2, and gives 0 when the field is absent.
    redirectMode = redirectModeOf(state);
    scope = readScope;
    refreshToken = readRefreshToken;
    accessInfo = readAccessInfo;
    return QDError::eNoError;
}

bool isPasswordState(const uint8_t* data, size_t size) {
    OAuthState state;
    const StateWipe stateWipe(state);
    // A complete state is needed, not just a matching type field: a truncated password state
    // answers false.
    return readMessage(data, size, state) && state.authtype() == OAuthState::eAuthPassword;
}

bool isCodeGrantState(const uint8_t* data, size_t size) {
    OAuthState state;
    const StateWipe stateWipe(state);
    return readMessage(data, size, state) && state.authtype() == OAuthState::eAuthCodeGrant;
}

QDResult serializeBearerTokenInfo(const QDString& accessToken, QDMemBlock& out) {
    BearerTokenInfo token;
    setText(token.mutable_accesstoken(), accessToken);
    const QDResult result = writeMessage(token, out);
    // Runs before the result is checked, so the message's copy of the token is overwritten on both
    // paths. StateWipe covers only OAuthState.
    wipe(*token.mutable_accesstoken());
    QD_RETURN_IF_ERROR(result);
    return QDError::eNoError;
}

QDResult parseBearerTokenInfo(const QDMemBlock& tokenInfo, QDString& accessToken) {
    BearerTokenInfo token;
    QDResult result = QDError::eNoError;
    if (!readMessage(tokenInfo.getData(), tokenInfo.getSize(), token)) {
        result = QDResult(QDError::eBadFormat, kTokenUnreadable, QD_LOCATION);
    } else {
        // A secure copy; accessToken changes only when copyText succeeds.
        result = copyText(token.accesstoken(), true, accessToken);
    }
    wipe(*token.mutable_accesstoken());
    QD_RETURN_IF_ERROR(result);
    return QDError::eNoError;
}

}  // namespace comm::http::auth
