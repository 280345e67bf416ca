// A request (vantor::http::IHttpRequest) as a host of the object binding builds it: method, absolute
// address, headers and a body of blocks, files and host streams. Made by VTRHttp::httpRequest; holds one
// reference to the public request and retains every content stream added, until it goes, so the host
// keeps it until every send of it has ended. A failing call stores an error object in error when one is
// given (left untouched on success). One thread at a time changes it.
#pragma once

#include <stdint.h>

#include <vantor/http/IHttpRequest.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpContentStream.h>
#include <vantor/objc/VTRHttpHeaders.h>
#include <vantor/objc/VTRHttpRequestBodyReader.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor {
namespace objc {

class VTRHttpRequest {
public:
    virtual ~VTRHttpRequest() = default;
    // The public request, without a reference of its own: valid while this object lives.
    virtual vantor::http::IHttpRequest* get() const = 0;
    // 0 GET to 6 OPTIONS as vantor::http::EHttpMethod; any other value stores GET.
    virtual void setMethod(int64_t method) = 0;
    virtual int64_t method() const = 0;
    // 2005 for a missing address.
    virtual bool setAbsoluteUri(const std::optional<std::string>& uri, std::shared_ptr<Error>* error) = 0;
    virtual std::optional<std::string> absoluteUri() const = 0;
    // 2005 for a missing name or value.
    virtual bool addHeader(const std::optional<std::string>& name, const std::optional<std::string>& value,
                           std::shared_ptr<Error>* error) = 0;
    // One pair per name of headers; 2005 for none.
    virtual bool addHeaders(const std::shared_ptr<VTRHttpHeaders>& headers,
                            std::shared_ptr<Error>* error) = 0;
    // A copy of the header list.
    virtual std::shared_ptr<VTRHttpHeaders> getHeaders(std::shared_ptr<Error>* error) = 0;
    // Appends a copy of the bytes; 2005 for no data or empty data, which adds nothing.
    virtual bool addBodyBlock(const std::optional<std::vector<uint8_t>>& data,
                              std::shared_ptr<Error>* error) = 0;
    // Appends the file's bytes, read when the request is sent; 2005 for a missing path.
    virtual bool addBodyFile(const std::optional<std::string>& path, std::shared_ptr<Error>* error) = 0;
    // Appends what the stream gives when the request is sent; retained while this object lives. 2005 for
    // none.
    virtual bool addBodyStream(const std::shared_ptr<VTRHttpContentStream>& stream,
                               std::shared_ptr<Error>* error) = 0;
    // A new reader of the body.
    virtual std::shared_ptr<VTRHttpRequestBodyReader> getBodyReader(std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
