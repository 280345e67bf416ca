/*
 * Wraps the NTLM message layer in a two-step exchange. initialize builds a QDNtlmProto once.
 * nextMessage then picks NEGOTIATE or AUTHENTICATE by whether input is empty, and reports through
 * *hasOutput whether output was written.
 */
#include "qdrt/crypto/QDNtlmClient.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/QDNtlmProto.h"
#include "qdrt/memory/QDMemBlock.h"

namespace kelcrypto {

QDResult QDNtlmClient::initialize(const QDString& user, const QDString& password, const QDString& domain,
                                  const std::shared_ptr<IEncryptorFactory>& encryptorFactory,
                                  const std::shared_ptr<IHash>& md4, const std::shared_ptr<IHash>& md5,
                                  const std::shared_ptr<ISignerFactory>& signerFactory,
                                  const std::shared_ptr<IRng>& rng) {
    // A second call is refused before the message layer is replaced, so the first call's
    // credentials and services stay in place.
    QD_CHECK_STATE(_initialized == false);
    QD_RETURN_IF_ERROR(
        QDNtlmProto::create(user, password, domain, encryptorFactory, md4, md5, signerFactory, rng, _proto));
    _initialized = true;
    return QDError::eNoError;
}

QDResult QDNtlmClient::nextMessage(const QDMemBlock& input, QDMemBlock& output, bool* hasOutput) {
    QD_CHECK_STATE(_initialized == true);
    QD_CHECK_PARAMETER(hasOutput != nullptr);
    // No state records which message came last. Every empty input yields NEGOTIATE again, and any
    // non-empty input is parsed as a CHALLENGE, even with no NEGOTIATE before it.
    if (input.getSize() == 0) {
        QDResult made = _proto->makeNegotiate(output);
        *hasOutput = !made._isQDResultError();
        if (made._isQDResultError()) {
            return QD_ERROR_RETURNED(made);
        }
        return QDStatus::eInProgress;
    }
    // A refused CHALLENGE returns here before *hasOutput is touched, and the values kept from an
    // earlier accepted CHALLENGE stay in the message layer.
    QD_RETURN_IF_ERROR(_proto->parseChallenge(input));
    QDResult made = _proto->makeAuthenticate(output);
    *hasOutput = !made._isQDResultError();
    if (made._isQDResultError()) {
        return QD_ERROR_RETURNED(made);
    }
    return QDError::eNoError;
}

QDResult QDNtlmClient::setUseNtlmV2(bool useNtlmV2) {
    QD_CHECK_STATE(_initialized == true);
    QD_RETURN_IF_ERROR(_proto->setUseNtlmV2(useNtlmV2));
    return QDError::eNoError;
}

QDResult QDNtlmClient::setKeepDomainCase(bool keepDomainCase) {
    QD_CHECK_STATE(_initialized == true);
    QD_RETURN_IF_ERROR(_proto->setKeepDomainCase(keepDomainCase));
    return QDError::eNoError;
}

}  // namespace kelcrypto
