/*
 * Forwards the binding reader's fallible calls to the held public reader inside bindingCall, under
 * the method's name, and turns each result code into a return value and an error through
 * succeeded.
 */
#include "vantor/objc/VTRHttpRequestBodyReaderImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"

namespace vantor::objc {

VTRHttpRequestBodyReaderImpl::VTRHttpRequestBodyReaderImpl(
    vantor::types::RefPtr<vantor::http::IHttpRequestBodyReader> httpRequestBodyReader,
    std::vector<std::shared_ptr<vantor::http::HttpContentStream>> streams)
    : _streams(std::move(streams)), _httpRequestBodyReader(std::move(httpRequestBodyReader)) {}

size_t VTRHttpRequestBodyReaderImpl::getBodyDataChunk(std::vector<uint8_t>& data,
                                                      std::shared_ptr<Error>* error) {
    // The vector's current size is the most asked for, and the bytes go into its front. For
    // example, a 4096-byte vector gets back the count the reader wrote; the vector is never
    // resized here. A failed call answers 0, whatever read holds.
    return bindingCall<size_t>("VTRHttpRequestBodyReader::getBodyDataChunk", error, [&] {
        size_t read = 0;
        return succeeded(_httpRequestBodyReader->getBodyDataChunk(data.size(), data.data(), read), error)
                   ? read
                   : 0;
    });
}

bool VTRHttpRequestBodyReaderImpl::rewind(std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpRequestBodyReader::rewind", error,
                             [&] { return succeeded(_httpRequestBodyReader->rewind(), error); });
}

}  // namespace vantor::objc
