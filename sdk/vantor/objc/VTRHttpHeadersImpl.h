// The binding's header list: VTRHttpHeaders over one reference to a public list.
#pragma once

#include <vantor/http/IHttpHeaders.h>
#include <vantor/objc/VTRHttpHeaders.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor::objc {

class VTRHttpHeadersImpl : public VTRHttpHeaders {
public:
    // The fixed text of a missing list.
    static constexpr char kMissing[] = "The HTTP headers pointer is NULL";

    explicit VTRHttpHeadersImpl(vantor::types::RefPtr<vantor::http::IHttpHeaders> httpHeaders);

    vantor::http::IHttpHeaders* get() const override { return _httpHeaders.get(); }
    bool addHeader(const std::optional<std::string>& name, const std::optional<std::string>& value,
                   std::shared_ptr<Error>* error) override;
    bool removeNamedHeaders(const std::optional<std::string>& name, std::shared_ptr<Error>* error) override;
    std::optional<std::string> getFirstNamedHeader(const std::optional<std::string>& name,
                                                   std::shared_ptr<Error>* error) override;
    std::vector<std::string> getAllNamedHeaders(const std::optional<std::string>& name,
                                                std::shared_ptr<Error>* error) override;
    std::vector<std::shared_ptr<VTRHttpHeaderPair>> getAllHeaders(std::shared_ptr<Error>* error) override;

    // A new binding list over headers, which a public call has just handed out.
    static std::shared_ptr<VTRHttpHeaders> wrap(vantor::types::RefPtr<vantor::http::IHttpHeaders> headers,
                                                std::shared_ptr<Error>* error);

private:
    const vantor::types::RefPtr<vantor::http::IHttpHeaders> _httpHeaders;  // never null
};

}  // namespace vantor::objc
