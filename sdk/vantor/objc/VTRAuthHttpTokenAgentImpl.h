// The binding's token agent: VTRAuthHttpTokenAgent over one reference to a public agent.
#pragma once

#include <vantor/auth/IHttpTokenAgent.h>
#include <vantor/objc/VTRAuthHttpTokenAgent.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor::objc {

class VTRAuthHttpTokenAgentImpl : public VTRAuthHttpTokenAgent {
public:
    // The fixed text of a missing agent.
    static constexpr char kMissing[] = "The HTTP token agent is NULL";

    explicit VTRAuthHttpTokenAgentImpl(vantor::types::RefPtr<vantor::auth::IHttpTokenAgent> httpTokenAgent);

    vantor::auth::IHttpTokenAgent* get() const override { return _httpTokenAgent.get(); }
    std::optional<std::string> generateAuthorizationHeader(int64_t method,
                                                           const std::optional<std::string>& absoluteUri,
                                                           std::shared_ptr<Error>* error) override;
    bool inspectResponse(const std::shared_ptr<VTRHttpResponse>& response,
                         std::shared_ptr<Error>* error) override;

private:
    const vantor::types::RefPtr<vantor::auth::IHttpTokenAgent> _httpTokenAgent;  // never null
};

}  // namespace vantor::objc
