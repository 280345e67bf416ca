// The CDA phase of a single-address CDA run: proxy discovery (system settings, proxy scripts,
// browser settings) feeds every proxy it finds, through the phase's proxy collector, to the detect
// processor, which probes direct and proxied ways to the target; its successful probes become the
// candidates. Named after the sniffers ("(none)" without any). The proxies found are saved when
// discovery or detection ends. Made by create; always held by a shared pointer. Owns the
// processor, the discovery coordinator and the proxy collector, and stops discovery before the
// collector goes. Not owned: the configuration and the creator lists. Scheduler thread of the run
// only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/cda/JCdaPhaseCoordinatorBase.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/detect/IDetectProcessorListener.h"
#include "sockets/jinet/detect/JDetectProcessor.h"
#include "sockets/jinet/sniff/IProxyDiscoveryListener.h"
#include "sockets/jinet/sniff/IProxySnifferCreator.h"
#include "sockets/jinet/sniff/IScriptProcessorCreator.h"
#include "sockets/jinet/sniff/JProxyCollector.h"
#include "sockets/jinet/sniff/JProxyDiscoveryCoordinator.h"

namespace sockets::jinet {

class JCdaPhaseCoordinatorCDA : public JCdaPhaseCoordinatorBase,
                                private IProxyDiscoveryListener,
                                private IDetectProcessorListener {
    // Keeps construction to create.
    class CreateTag {
        friend class JCdaPhaseCoordinatorCDA;
        explicit CreateTag() = default;
    };

public:
    // 2000 with a new phase, its verify coordinator, detect processor and discovery coordinator; a
    // part's failure passed up, 2004 when the phase cannot be allocated.
    static QDResult create(std::shared_ptr<JCdaPhaseCoordinatorCDA>& out);
    JCdaPhaseCoordinatorCDA(CreateTag, std::shared_ptr<JVerifyCoordinator> verifyCoordinator,
                            JDetectProcessorPtr processor, JProxyDiscoveryCoordinatorPtr discovery);
    // Discovery's look-ups point at the proxy collector, so discovery stops first.
    ~JCdaPhaseCoordinatorCDA() override;

    // Not owned; null: no sniffer.
    void setSnifferCreators(const TProxySnifferCreatorList* creators);
    // Not owned.
    void setScriptProcessorCreators(const TScriptProcessorCreatorList* creators);
    // The address proxy scripts are asked about.
    void setTargetUrl(const QDString& url);
    void setPorts(const PortList& ports);

    void setConfig(JInetConfig* config) override;
    // The CDA phase reads nothing from the store.
    void setSpecStore(JConnectionSpecStore* store) override;
    void setTarget(const JAddressPtr& target, const std::shared_ptr<QDMemBlock>& groupData) override;
    void setProtocol(IJInetProtocol* protocol) override;
    // The sniffer creators' names joined by ";", or "(none)".
    QDString getName() const override;

private:
    void startDetection(jscheduler::IScheduler* scheduler, uint32_t ms) override;
    void stopDetection() override;
    void proxyDiscoveryCompleted() override;
    void detectCompleted() override;

    const JDetectProcessorPtr processor_;
    const JProxyDiscoveryCoordinatorPtr discovery_;
    JProxyCollector proxyCollector_;  // empty until discovery reports
};

}  // namespace sockets::jinet
