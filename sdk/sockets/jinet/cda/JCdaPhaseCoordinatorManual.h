// The Manual phase of a single-address CDA run, named "Manual": the connection entries the user
// configured by hand (the connection-spec store's manual entries) become the candidates, through a manual
// detector. Stopping or timing out the phase also stops the detector, so no look-up of a finished
// phase runs on. Made by create; always held by a shared pointer. Not owned: the configuration and
// the connection-spec store. Scheduler thread of the run only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/cda/JCdaPhaseCoordinatorBase.h"
#include "sockets/jinet/detect/IManualDetectListener.h"
#include "sockets/jinet/detect/JManualDetector.h"

namespace sockets::jinet {

class JCdaPhaseCoordinatorManual : public JCdaPhaseCoordinatorBase, private IManualDetectListener {
    // Keeps construction to create.
    class CreateTag {
        friend class JCdaPhaseCoordinatorManual;
        explicit CreateTag() = default;
    };

public:
    // 2000 with a new phase, its verify coordinator and its manual detector; a part's failure passed
    // up, 2004 when the phase cannot be allocated.
    static QDResult create(std::shared_ptr<JCdaPhaseCoordinatorManual>& out);
    JCdaPhaseCoordinatorManual(CreateTag, std::shared_ptr<JVerifyCoordinator> verifyCoordinator,
                               JManualDetectorPtr detector);

    void setConfig(JInetConfig* config) override;
    void setSpecStore(JConnectionSpecStore* store) override;
    void setProtocol(IJInetProtocol* protocol) override;
    QDString getName() const override;

private:
    void startDetection(jscheduler::IScheduler* scheduler, uint32_t ms) override;
    void stopDetection() override;
    void manualDetectCompleted() override;

    const JManualDetectorPtr detector_;
};

}  // namespace sockets::jinet
