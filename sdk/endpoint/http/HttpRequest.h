// The public request (vantor::http::IHttpRequest): the session layer's request value (method, the
// address as given, headers) and a body composer of the session layer that joins the body parts in the
// order added. The body operations reach the session layer through its provider and answer 2007 once
// the library's run the request was made in has ended. Made with count 0 (see RefCounted); takes no
// lock.
#pragma once

#include <cstdint>
#include <string>

#include "comm/http/IHttpSessionProvider.h"
#include "endpoint/http/IHttpRequestInternal.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpRequest : public sdk::api::types::RefCounted<IHttpRequestInternal> {
public:
    // GET, no address, no headers, an empty body over composer, in the library's run run.
    HttpRequest(comm::http::IHttpBodyComposerPtr composer, uint64_t run);

    void setMethod(vantor::http::EHttpMethod method) override;
    vantor::http::EHttpMethod method() const override;
    vantor::RCode setAbsoluteUri(const char* uri) override;
    const char* absoluteUri() const override { return absoluteUri_.c_str(); }
    vantor::RCode addHeader(const char* name, const char* value) override;
    vantor::RCode addHeaders(vantor::http::IHttpHeaders* headers) override;
    vantor::RCode getHeaders(vantor::http::IHttpHeaders*& headers) override;
    vantor::RCode addBodyBlock(const void* data, size_t size) override;
    vantor::RCode addBodyFile(const char* path) override;
    vantor::RCode addBodyStream(vantor::http::IHttpContentStream* stream) override;
    vantor::RCode getBodyReader(vantor::http::IHttpRequestBodyReader*& reader) override;
    comm::http::HttpRequest& getRequestValue() override { return value_; }
    comm::http::IHttpBodyComposerPtr getBodyComposer() override { return composer_; }

private:
    // The session layer's provider while the run lasts; empty (2007 for the caller) once it ended.
    comm::http::IHttpSessionProviderPtr providerOfRun() const;
    // Appends part to the body: 2000 or the composer's public code.
    vantor::RCode addPart(const comm::http::IHttpBodyUploadPtr& part);

    const comm::http::IHttpBodyComposerPtr composer_;
    const uint64_t run_;             // the library's run the request was made in
    comm::http::HttpRequest value_;  // host stays empty: the session layer takes it from the address
    std::string absoluteUri_;        // the address exactly as given
};

}  // namespace endpoint::http
