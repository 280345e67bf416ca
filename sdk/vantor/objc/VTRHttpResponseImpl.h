// The binding's response: VTRHttpResponse over one reference to a public response.
#pragma once

#include <vantor/http/IHttpResponse.h>
#include <vantor/objc/VTRHttpResponse.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <optional>
#include <string>

#include "qdrt/core/QDResult.h"

namespace vantor::objc {

class VTRHttpResponseImpl : public VTRHttpResponse {
public:
    // The fixed text of a missing response.
    static constexpr char kMissing[] = "The HTTP response is NULL";

    explicit VTRHttpResponseImpl(vantor::types::RefPtr<vantor::http::IHttpResponse> httpResponse);

    vantor::http::IHttpResponse* get() const override { return _httpResponse.get(); }
    uint16_t code() const override { return _httpResponse->code(); }
    std::optional<std::string> responseStatusLine() const override;
    std::shared_ptr<VTRHttpHeaders> getHeaders(std::shared_ptr<Error>* error) const override;

    // A new binding response over response, which it retains; null with the failure in result.
    static std::shared_ptr<VTRHttpResponse> wrap(vantor::http::IHttpResponse* response, QDResult& result);

private:
    const vantor::types::RefPtr<vantor::http::IHttpResponse> _httpResponse;  // never null
};

}  // namespace vantor::objc
