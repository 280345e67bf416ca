// One CDA Verify run: checks whether the given connection spec (a copy of the published one) also
// reaches one other target address, by one spec verifier, and tells the CDA provider once. On
// success the connection spec and its extra go to the provider's collector before the listener hears the
// address; on failure or time-out the collector stays empty and the listener hears the empty
// address. The run also puts the registry's cursor on the address (clearing every tried mark) when
// the registry holds it, so that a FULL CDA that follows begins there.
//
// Calling order: create, setListener, setAddressRegistry, setConfig, setAuthProvider, setCollector,
// setSpecCompiler, setAddress, setSpec, then start; stop ends the run without a report. Owns its
// verifier; listener, registry, configuration, collector and compiler are not owned and must
// outlive the run. One coordinator serves one run; the provider's scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/address/JAddressRegistry.h"
#include "sockets/jinet/cda/ICdaVerifyListener.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/detect/ISpecCollector.h"
#include "sockets/jinet/detect/IVerifySpecListener.h"
#include "sockets/jinet/detect/JSpecVerifier.h"

namespace sockets::jinet {

class JAuthProvider;
class JInetConfig;
class ISpecCompiler;

class JCdaVerifyCoordinator : private IVerifySpecListener {
public:
    // Makes the verifier first (its failure passed up), then the coordinator: 2004 when memory
    // runs out.
    static QDResult create(std::shared_ptr<JCdaVerifyCoordinator>& out);

    // Not owned: the provider.
    void setListener(ICdaVerifyListener* listener) { listener_ = listener; }
    // Not owned: the provider's target addresses.
    void setAddressRegistry(JAddressRegistry* registry) { registry_ = registry; }
    // Not owned; handed to the verifier too.
    void setConfig(JInetConfig* config);
    // For the verifier only.
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider);
    // Not owned: the provider's collector, which receives the verified spec.
    void setCollector(ISpecCollector* collector) { collector_ = collector; }
    // Not owned; for the verifier only.
    void setSpecCompiler(ISpecCompiler* compiler);
    // The address to verify.
    void setAddress(const JAddressPtr& address) { address_ = address; }
    // The connection spec to verify and its extra record (the provider gives a new empty one).
    void setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra);

    // Verifies under allottedMs on the scheduler's clock (the verifier limits its own attempt
    // further); the report may come inside the call.
    void start(jscheduler::IScheduler* scheduler, uint32_t allottedMs);
    // Ends a running verification silently.
    void stop();

private:
    explicit JCdaVerifyCoordinator(std::shared_ptr<JSpecVerifier> verifier);

    void specVerified() override;
    void specFailed(const QDResult& failure) override;
    void specTimedOut() override;
    // Tells the listener the run ended on no address.
    void reportFailure();

    const std::shared_ptr<JSpecVerifier> verifier_;
    ICdaVerifyListener* listener_ = nullptr;  // not owned
    JAddressRegistry* registry_ = nullptr;    // not owned
    JInetConfig* config_ = nullptr;           // not owned
    ISpecCollector* collector_ = nullptr;     // not owned
    JAddressPtr address_;
    JConnectionSpecPtr spec_;
    JSpecExtraPtr extra_;
};

}  // namespace sockets::jinet
