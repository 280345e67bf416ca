// The binding's request: VTRHttpRequest over one reference to a public request, and the content-stream
// wrappers added to it, which live as long as this object.
#pragma once

#include <vantor/http/IHttpRequest.h>
#include <vantor/objc/VTRHttpRequest.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <vector>

#include "vantor/http/HttpContentStream.h"

namespace vantor::objc {

class VTRHttpRequestImpl : public VTRHttpRequest {
public:
    // The fixed text of a missing request.
    static constexpr char kMissing[] = "The HTTP request is NULL";

    explicit VTRHttpRequestImpl(vantor::types::RefPtr<vantor::http::IHttpRequest> httpRequest);

    vantor::http::IHttpRequest* get() const override { return _httpRequest.get(); }
    void setMethod(int64_t method) override;
    int64_t method() const override;
    bool setAbsoluteUri(const std::optional<std::string>& uri, std::shared_ptr<Error>* error) override;
    std::optional<std::string> absoluteUri() const override;
    bool addHeader(const std::optional<std::string>& name, const std::optional<std::string>& value,
                   std::shared_ptr<Error>* error) override;
    bool addHeaders(const std::shared_ptr<VTRHttpHeaders>& headers, std::shared_ptr<Error>* error) override;
    std::shared_ptr<VTRHttpHeaders> getHeaders(std::shared_ptr<Error>* error) override;
    bool addBodyBlock(const std::optional<std::vector<uint8_t>>& data,
                      std::shared_ptr<Error>* error) override;
    bool addBodyFile(const std::optional<std::string>& path, std::shared_ptr<Error>* error) override;
    bool addBodyStream(const std::shared_ptr<VTRHttpContentStream>& stream,
                       std::shared_ptr<Error>* error) override;
    std::shared_ptr<VTRHttpRequestBodyReader> getBodyReader(std::shared_ptr<Error>* error) override;

    // The content-stream wrappers added so far, for the objects that read the body after this one went.
    const std::vector<std::shared_ptr<vantor::http::HttpContentStream>>& streams() const { return _streams; }

    // A new binding request over request, which a public call has just handed out.
    static std::shared_ptr<VTRHttpRequest> wrap(vantor::types::RefPtr<vantor::http::IHttpRequest> request,
                                                std::shared_ptr<Error>* error);

private:
    // Declared before the request, so that the request, which reads them, goes first.
    std::vector<std::shared_ptr<vantor::http::HttpContentStream>> _streams;  // in the order added
    const vantor::types::RefPtr<vantor::http::IHttpRequest> _httpRequest;    // never null
};

}  // namespace vantor::objc
