// Test helper: a network instance of the entry points (JInetInterface) that reaches TLS servers the
// way the network service does: the test root trusted as the system's anchor, the crypto library
// started, a configuration, the address resolver and the TLS connector factory installed (or, for
// tests of what must not pass for TLS, only the imitation-TLS one). Tests add their socket provider
// creators, and installHttpsProviders the pair an HTTPS socket provider needs. Owns the instance from
// open to close (or destruction); for test programs and benchmarks only, one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JScriptedSpecProviderCreator.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet::testing {

class JTlsInetInstance {
public:
    // The connection-spec provider creator that installHttpsProviders installs (HTTPS, direct).
    static constexpr uint32_t kHttpsSpecCreatorId = 106;
    // The one for targets whose ports the shared provider of kHttpsSpecCreatorId does not serve.
    static constexpr uint32_t kHttpsDirectSpecCreatorId = 107;

    enum class Tls { eReal, eImitationOnly };

    JTlsInetInstance() = default;
    ~JTlsInetInstance() { close(); }
    JTlsInetInstance(const JTlsInetInstance&) = delete;
    JTlsInetInstance& operator=(const JTlsInetInstance&) = delete;

    // Brings the entry points up, makes the instance and installs its TLS services: 2000, or the
    // first failure (2001 when the test root cannot be the system's anchor, 2008 when the instance
    // cannot be found again).
    QDResult open(Tls tls = Tls::eReal) {
        // Once for the process: the system's store is built at the first question.
        static const bool trusted =
            qdtest::useAsSystemTrustStore({qdtest::TestCertificateSet::instance().root.get()});
        if (!trusted) {
            return QDResult(QDError::eSomeError, "The test root cannot be the system's trust anchor",
                            QD_LOCATION);
        }
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        JInetInterface::initialize();
        opened_ = true;
        JInetInterface::createInstanceWithNewId(id_);
        instance_ = std::dynamic_pointer_cast<JInetInstance>(JInetInterface::getInstance(id_));
        if (instance_ == nullptr) {
            return QD_ERROR_OCCURRED(QDError::eNotFound);
        }
        if (tls == Tls::eReal) {
            QD_RETURN_IF_ERROR(installTlsServices(*instance_, config_));
            return QDError::eNoError;
        }
        config_ = std::make_shared<JInetConfig>();
        for (const IJInetServicePtr& service :
             {IJInetServicePtr(config_), IJInetServicePtr(std::make_shared<JAddressResolverInstaller>()),
              JInetInterface::createFakeSslConnectorFactory()}) {
            QD_RETURN_IF_ERROR(instance_->installService(service));
        }
        return QDError::eNoError;
    }
    // Destroys the instance and takes the entry points down; repeats do nothing.
    void close() {
        if (!opened_) {
            return;
        }
        opened_ = false;
        instance_.reset();
        config_.reset();
        JInetInterface::destroyInstance(id_);
        JInetInterface::shutdown();
    }

    // Installs service through the entry points: their result.
    QDResult install(const IJInetServicePtr& service) { return JInetInterface::installService(id_, service); }
    // Installs a connection-spec provider creator answering a direct spec of protocol (an HTTPS
    // protocol object, which must outlive the instance) to port, and the HTTPS socket provider
    // creator: 2000, or the first failure. With port 0 each target is reached at the port it names,
    // also through the direct creator that serves targets on other ports than the first.
    QDResult installHttpsProviders(ISpecCompiler* protocol, uint16_t port) {
        auto spec = std::make_shared<JConnectionSpec>();
        spec->type = eConnectionDirect;
        spec->protocol = eProtocolHttps;
        spec->port = port;
        QD_RETURN_IF_ERROR(
            install(std::make_shared<JScriptedSpecProviderCreator>(kHttpsSpecCreatorId, protocol, spec)));
        if (port == 0) {
            QD_RETURN_IF_ERROR(install(
                std::make_shared<JScriptedSpecProviderCreator>(kHttpsDirectSpecCreatorId, protocol, spec)));
        }
        QD_RETURN_IF_ERROR(install(std::make_shared<JHttpsSocketProviderCreator>()));
        return QDError::eNoError;
    }

    int32_t id() const { return id_; }
    JInetInstance& instance() { return *instance_; }
    const std::shared_ptr<JInetConfig>& config() const { return config_; }

private:
    bool opened_ = false;  // from open to close
    int32_t id_ = 0;       // the entry points' identifier of the instance
    std::shared_ptr<JInetInstance> instance_;
    std::shared_ptr<JInetConfig> config_;  // made by open
};

}  // namespace sockets::jinet::testing
