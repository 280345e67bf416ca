// The binding's session: VTRHttpSession over one reference to a public session.
#pragma once

#include <vantor/http/IHttpSession.h>
#include <vantor/objc/VTRHttpSession.h>
#include <vantor/types/RefPtr.h>

#include <memory>

namespace vantor::objc {

class VTRHttpSessionImpl : public VTRHttpSession {
public:
    // The fixed text of a missing session.
    static constexpr char kMissing[] = "The HTTP session is NULL";

    explicit VTRHttpSessionImpl(vantor::types::RefPtr<vantor::http::IHttpSession> httpSession);

    vantor::http::IHttpSession* get() const override { return _httpSession.get(); }
    std::shared_ptr<VTRHttpSimpleActiveRequest> sendSimpleRequest(
        const std::shared_ptr<VTRHttpRequest>& request, uint32_t timeoutMs,
        const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
        const std::shared_ptr<VTRHttpSimpleResponseHandler>& handler, std::shared_ptr<Error>* error) override;
    std::shared_ptr<VTRHttpStreamActiveRequest> sendStreamRequest(
        const std::shared_ptr<VTRHttpRequest>& request, uint32_t timeoutMs,
        const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
        const std::shared_ptr<VTRHttpStreamResponseHandler>& handler, std::shared_ptr<Error>* error) override;

    // A new binding session over session, which a public call has just handed out.
    static std::shared_ptr<VTRHttpSession> wrap(vantor::types::RefPtr<vantor::http::IHttpSession> session,
                                                std::shared_ptr<Error>* error);

private:
    const vantor::types::RefPtr<vantor::http::IHttpSession> _httpSession;  // never null
};

}  // namespace vantor::objc
