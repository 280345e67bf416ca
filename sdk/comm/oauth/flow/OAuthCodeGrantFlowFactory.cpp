/*
 * Picks the redirect URI that each new code-grant flow sends and builds the flow from the
 * factory's fixed configuration. The two out-of-band modes replace the configured redirect URI
 * with a URN, and any other mode value, including 0 or an unknown one, keeps the configured URI.
 * Each call makes an independent flow that shares the same source adapter and request factory.
 */
#include "comm/oauth/flow/OAuthCodeGrantFlowFactory.h"

#include <utility>

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/flow/OAuthCodeGrantTokenFlow.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

namespace {

// The redirect modes of the public interface.
constexpr uint32_t kOutOfBand = 1;
constexpr uint32_t kOutOfBandAutomatic = 2;

}  // namespace

OAuthCodeGrantFlowFactory::OAuthCodeGrantFlowFactory(const QDString& grantUri, const QDString& clientId,
                                                     const QDString& redirectUri, uint32_t redirectMode,
                                                     IOAuthCodeGrantSourceAdapterPtr sourceAdapter,
                                                     IOAuthRequestFactoryPtr requestFactory,
                                                     const QDString& scope)
    : _grantUri(grantUri),
      _clientId(clientId),
      _redirectUri(redirectUri),
      _redirectMode(redirectMode),
      _sourceAdapter(std::move(sourceAdapter)),
      _requestFactory(std::move(requestFactory)),
      _scope(scope) {}

QDResult OAuthCodeGrantFlowFactory::createFlow(IAuthorizationFlowPtr& flow) {
    // Mode 2 gives the automatic URN and mode 1 the plain one; for example, mode 5 sends
    // _redirectUri unchanged.
    const QDString requestRedirectUri = _redirectMode == kOutOfBandAutomatic
                                            ? QDString("urn:ietf:wg:oauth:2.0:oob:auto")
                                        : _redirectMode == kOutOfBand ? QDString("urn:ietf:wg:oauth:2.0:oob")
                                                                      : _redirectUri;
    // A failure from authMakeShared returns at once. The flow gets the chosen URI, not necessarily
    // _redirectUri, as its redirect URI.
    QD_RETURN_IF_ERROR(authMakeShared<OAuthCodeGrantTokenFlow>(flow, _grantUri, _clientId, requestRedirectUri,
                                                               _sourceAdapter, _scope, _requestFactory));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
