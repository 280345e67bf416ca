/*
 * Chooses and loads a certificate set. The policy overload turns the policy's answer into a mode.
 * The mode overload calls the derived loader's loadLive or loadTest, stores the mode only on
 * success and logs the outcome. reload calls the mode overload with the stored mode, so it fails
 * until one load has succeeded.
 */
#include "sockets/linksec/crypto/AbstractCertificateLoader.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace comm::crypto {

QDResult AbstractCertificateLoader::_load(const ICertificatePolicyPtr& policy) {
    QD_CHECK_PARAMETER(policy != nullptr);
    QDResult live = policy->useLiveCertificates();
    if (live._isQDResultError()) {
        return QD_ERROR_RETURNED(live);
    }
    // Only eYes picks the live set; eNo or any other answer that is not a failure picks the test
    // set. A failed load gets "Error returned" added here.
    QD_RETURN_IF_ERROR(_load(live.getCode() == QDStatus::eYes ? eLive : eTest));
    return QDError::eNoError;
}

QDResult AbstractCertificateLoader::reload() {
    return _load(mode_);
}

QDResult AbstractCertificateLoader::_load(uint32_t mode) {
    if (mode == eNothing) {
        return QD_ERROR_RETURNED(QDError::eBadStatus);
    }
    const char* const word = mode == eLive ? "live" : "test";
    QDResult loaded = mode == eLive ? loadLive() : loadTest();
    if (loaded._isQDResultError()) {
        loaded.logError("AbstractCertificateLoader::_load: failed to load %s certificates", word);
        return loaded.getCode();
    }
    // Any mode other than eLive and eNothing, say 7, loads the test set and is stored as eTest.
    mode_ = mode == eLive ? eLive : eTest;
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                  "AbstractCertificateLoader::_load: loaded %s certificates", word);
    return loaded.getCode();
}

}  // namespace comm::crypto
