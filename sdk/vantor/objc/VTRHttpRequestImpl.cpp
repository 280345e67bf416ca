/*
 * Forwards a binding request's calls to its public request, each fallible one inside bindingCall
 * under its name. A missing optional or null shared argument is never forwarded: it is reported as
 * kRCodeInvalidParameter through succeeded, so it reads like a refusal of the public call. Headers
 * and body readers come back as new binding objects made over the public ones. Each stream body
 * gets a HttpContentStream wrapper kept in _streams, which body readers and, through streams(),
 * sends carry with them.
 */
#include "vantor/objc/VTRHttpRequestImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/BindingValues.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRHttpHeadersImpl.h"
#include "vantor/objc/VTRHttpRequestBodyReaderImpl.h"

namespace vantor::objc {

using vantor::types::RefPtr;

VTRHttpRequestImpl::VTRHttpRequestImpl(RefPtr<vantor::http::IHttpRequest> httpRequest)
    : _httpRequest(std::move(httpRequest)) {}

void VTRHttpRequestImpl::setMethod(int64_t method) {
    _httpRequest->setMethod(methodOf(method));
}

int64_t VTRHttpRequestImpl::method() const {
    // Any stored value above eHttpMethodOptions is answered as -1; every other value, negative
    // ones included, is passed through unchanged.
    const int64_t stored = _httpRequest->method();
    return stored <= vantor::http::eHttpMethodOptions ? stored : -1;
}

bool VTRHttpRequestImpl::setAbsoluteUri(const std::optional<std::string>& uri,
                                        std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequest::setAbsoluteUri", error, [&] {
        return uri.has_value() ? succeeded(_httpRequest->setAbsoluteUri(uri->c_str()), error)
                               : succeeded(kRCodeInvalidParameter, error);
    });
}

std::optional<std::string> VTRHttpRequestImpl::absoluteUri() const {
    return textOf(_httpRequest->absoluteUri());
}

bool VTRHttpRequestImpl::addHeader(const std::optional<std::string>& name,
                                   const std::optional<std::string>& value, std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequest::addHeader", error, [&] {
        // Both name and value must be present; either one missing refuses the whole header.
        return name.has_value() && value.has_value()
                   ? succeeded(_httpRequest->addHeader(name->c_str(), value->c_str()), error)
                   : succeeded(kRCodeInvalidParameter, error);
    });
}

bool VTRHttpRequestImpl::addHeaders(const std::shared_ptr<VTRHttpHeaders>& headers,
                                    std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequest::addHeaders", error, [&] {
        // The public list under the binding one goes to the request, whatever VTRHttpHeaders
        // implementation holds it.
        return headers != nullptr ? succeeded(_httpRequest->addHeaders(headers->get()), error)
                                  : succeeded(kRCodeInvalidParameter, error);
    });
}

std::shared_ptr<VTRHttpHeaders> VTRHttpRequestImpl::getHeaders(std::shared_ptr<Error>* error) {
    return bindingCall<std::shared_ptr<VTRHttpHeaders>>("VTRHttpRequest::getHeaders", error, [&] {
        RefPtr<vantor::http::IHttpHeaders> headers;
        // headers is filled through ref() by the public call; on failure null is answered, with
        // the code already stored in error.
        return succeeded(_httpRequest->getHeaders(headers.ref()), error)
                   ? VTRHttpHeadersImpl::wrap(std::move(headers), error)
                   : nullptr;
    });
}

bool VTRHttpRequestImpl::addBodyBlock(const std::optional<std::vector<uint8_t>>& data,
                                      std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequest::addBodyBlock", error, [&] {
        // An empty block counts as missing: a present but zero-length vector is refused with
        // kRCodeInvalidParameter and never forwarded.
        return data.has_value() && !data->empty()
                   ? succeeded(_httpRequest->addBodyBlock(data->data(), data->size()), error)
                   : succeeded(kRCodeInvalidParameter, error);
    });
}

bool VTRHttpRequestImpl::addBodyFile(const std::optional<std::string>& path, std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequest::addBodyFile", error, [&] {
        return path.has_value() ? succeeded(_httpRequest->addBodyFile(path->c_str()), error)
                                : succeeded(kRCodeInvalidParameter, error);
    });
}

bool VTRHttpRequestImpl::addBodyStream(const std::shared_ptr<VTRHttpContentStream>& stream,
                                       std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequest::addBodyStream", error, [&] {
        if (stream == nullptr) {
            return succeeded(kRCodeInvalidParameter, error);
        }
        std::shared_ptr<vantor::http::HttpContentStream> wrapper;
        // If no wrapper can be made, false is answered with makeOver's code in error, and the
        // request is left untouched.
        if (!succeeded(makeOver(wrapper, stream, vantor::http::HttpContentStream::kMissing), error)) {
            return false;
        }
        // Room first, so that a stream the request reads is never dropped for want of it.
        _streams.reserve(_streams.size() + 1);
        // If the request refuses the stream, the wrapper is dropped when this returns and _streams
        // keeps its old contents; only the reserved room remains.
        if (!succeeded(_httpRequest->addBodyStream(wrapper.get()), error)) {
            return false;
        }
        // The reserve above means this cannot reallocate, so a stream the request accepted is
        // always recorded.
        _streams.push_back(std::move(wrapper));
        return true;
    });
}

std::shared_ptr<VTRHttpRequestBodyReader> VTRHttpRequestImpl::getBodyReader(std::shared_ptr<Error>* error) {
    return bindingCall<std::shared_ptr<VTRHttpRequestBodyReader>>(
        "VTRHttpRequest::getBodyReader", error, [&] {
            RefPtr<vantor::http::IHttpRequestBodyReader> reader;
            std::shared_ptr<VTRHttpRequestBodyReaderImpl> made;
            // If either step fails, made stays null, so null is answered with the code in error. A
            // made reader keeps its own vector of the streams added so far; streams added after
            // this call are not in it.
            if (succeeded(_httpRequest->getBodyReader(reader.ref()), error)) {
                static_cast<void>(succeeded(
                    makeOver(made, std::move(reader), VTRHttpRequestBodyReaderImpl::kMissing, _streams),
                    error));
            }
            return std::shared_ptr<VTRHttpRequestBodyReader>(made);
        });
}

std::shared_ptr<VTRHttpRequest> VTRHttpRequestImpl::wrap(RefPtr<vantor::http::IHttpRequest> request,
                                                         std::shared_ptr<Error>* error) {
    std::shared_ptr<VTRHttpRequestImpl> made;
    // On failure made stays null and error holds the code, so null is what the caller sees.
    static_cast<void>(succeeded(makeOver(made, std::move(request), kMissing), error));
    return made;
}

}  // namespace vantor::objc
