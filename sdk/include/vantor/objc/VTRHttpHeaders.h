// An ordered list of HTTP header fields (vantor::http::IHttpHeaders) for hosts of the object binding.
// Made by VTRHttp::httpHeaders and handed out as copies by requests and responses; holds one reference
// to the public list. A failing call stores an error object in error when one is given (left untouched
// on success) and answers false, nothing or an empty list. One thread at a time changes it.
#pragma once

#include <vantor/http/IHttpHeaders.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpHeaderPair.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor {
namespace objc {

class VTRHttpHeaders {
public:
    virtual ~VTRHttpHeaders() = default;
    // The public list, without a reference of its own: valid while this object lives.
    virtual vantor::http::IHttpHeaders* get() const = 0;
    // Appends the pair; 2005 for a missing name or value.
    virtual bool addHeader(const std::optional<std::string>& name, const std::optional<std::string>& value,
                           std::shared_ptr<Error>* error) = 0;
    // Removes every pair of that name; 2008 when there is none, 2005 for a missing name.
    virtual bool removeNamedHeaders(const std::optional<std::string>& name,
                                    std::shared_ptr<Error>* error) = 0;
    // The value of the first pair of that name; 2008 when there is none, 2005 for a missing name.
    virtual std::optional<std::string> getFirstNamedHeader(const std::optional<std::string>& name,
                                                           std::shared_ptr<Error>* error) = 0;
    // Every value of that name in list order; 2008 when there is none, 2005 for a missing name.
    virtual std::vector<std::string> getAllNamedHeaders(const std::optional<std::string>& name,
                                                        std::shared_ptr<Error>* error) = 0;
    // One pair per name, holding the last value added under it, in byte order of the names.
    virtual std::vector<std::shared_ptr<VTRHttpHeaderPair>> getAllHeaders(std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
